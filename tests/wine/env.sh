# Sourced by the rig's scripts: the Wine settings every run uses.
# Chinese Windows is what the users have: code page 936 for ANSI and OEM.
# (Passed through env, not exported here: bash itself would complain that
# the locale is not generated, which Wine does not need.)
KESTRUNE_WINE_LOCALE=zh_CN.UTF-8
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="

# copy_prefix TEMPLATE DEST: a cheap copy; the registry files are rewritten
# in place by Wine, so they must be real copies or the template changes.
copy_prefix() {
  rm -rf "$2"
  mkdir -p "$(dirname "$2")"
  cp -al "$1" "$2"
  for f in system.reg user.reg userdef.reg; do
    [ -e "$1/$f" ] && cp --remove-destination "$1/$f" "$2/$f"
  done
  return 0
}

# start_xvfb: starts a private X server and exports DISPLAY; XVFB_PID is set.
start_xvfb() {
  local f; f=$(mktemp)
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$f" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 200); do [ -s "$f" ] && break; sleep 0.05; done
  export DISPLAY=":$(tr -d '\n' <"$f")"
  rm -f "$f"
}

# kwine ARGS...: wine with the rig's locale.
kwine() { env LC_ALL="$KESTRUNE_WINE_LOCALE" wine "$@"; }
kwineboot() { env LC_ALL="$KESTRUNE_WINE_LOCALE" wineboot "$@"; }

# end_prefix_stragglers PREFIX: ends (by pid) every process still running in
# PREFIX after its wineserver has gone, and says how many. A Wine process
# whose start is cut short (a stop that ends a script's whole process tree
# can catch a child just being made) never reaches the server: `wineserver
# -k` does not end it, and it blocks for good, holding the test's output
# open. Reads /proc with builtins only, so none of its own children match.
end_prefix_stragglers() {
  local p e x n=0
  for p in /proc/[0-9]*; do
    # The rig's own: this script and its X server.
    case "${p#/proc/}" in "$$" | "${XVFB_PID:-}") continue ;; esac
    { mapfile -d '' e <"$p/environ"; } 2>/dev/null || continue
    for x in "${e[@]}"; do
      if [ "$x" = "WINEPREFIX=$1" ]; then
        kill -KILL "${p#/proc/}" 2>/dev/null && n=$((n + 1))
        break
      fi
    done
  done
  [ "$n" -eq 0 ] || echo "wine-run: ended $n process(es) of $1 left blocked at their start" >&2
  return 0
}
