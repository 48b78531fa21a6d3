# Front door: `make run` and `make test` set up a fresh Debian 12 machine and do the rest.
BUILD_DIR ?= build/win32
JOBS      ?= $(shell nproc)
CTEST_ARGS ?=

# Everything a fresh machine needs, in one place.
# fonts-wine: the caption buttons' symbol font for the rig's pictures;
# pandoc: the guide as a web page in the release.
DEPS_PKGS := cmake make g++-mingw-w64-i686 wine wine32:i386 wine64 xvfb xauth \
             fonts-wqy-microhei fonts-wine imagemagick googletest x11-utils locales unzip python3 pandoc

.PHONY: all deps configure build test run bench dist clean

all: build

deps:
	@missing=""; for p in $(DEPS_PKGS); do \
	  dpkg-query -W -f='$${Status}' "$$p" 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -ne 0 ] && SUDO=sudo; \
	  $$SUDO dpkg --add-architecture i386 && \
	  $$SUDO apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y --no-install-recommends $$missing; \
	fi
	@# Wine names files through the Unix locale: without a generated Chinese
	@# UTF-8 locale, non-ASCII file names fail under it.
	@if ! locale -a 2>/dev/null | grep -qiE '^zh_CN\.utf-?8$$'; then \
	  SUDO=""; [ "$$(id -u)" -ne 0 ] && SUDO=sudo; \
	  echo "Generating the zh_CN.UTF-8 locale"; \
	  $$SUDO localedef -i zh_CN -f UTF-8 zh_CN.UTF-8; \
	fi

configure:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: deps
	$(MAKE) build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

run: deps
	$(MAKE) build
	tests/wine/demo $(BUILD_DIR)

# The release: $(BUILD_DIR)/dist/Kestrune-<version>-win32.zip.
dist: deps
	$(MAKE) build
	cmake --build $(BUILD_DIR) --target dist

bench: deps
	$(MAKE) build
	@for r in bench/*/run; do echo "== $$r"; "$$r" $(BUILD_DIR) || exit 1; done

clean:
	rm -rf $(BUILD_DIR)
