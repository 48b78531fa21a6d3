/*
 * Turns the argument list into a filled Arguments or a single error line, driven by two tables:
 * one of verbs, one of options with the verbs they belong to. ParseArguments settles help and
 * version first, then walks the arguments once, splitting each option, finding its row and storing
 * its value, while other words are kept as positional. Only after the walk is the verb known, so
 * whether the options fit it is checked last, from the rows remembered on the way. The first
 * problem found ends the parse, and nothing gathered until then is returned. The remaining
 * functions answer questions from the same tables, so a new verb or option starts with a row
 * there.
 */
#include "console/Arguments.h"

#include <algorithm>
#include <initializer_list>

#include "base/Text.h"

namespace kc {

namespace {

struct VerbRow {
    const wchar_t* name;
    Verb verb;
};
// None, Help and Version have no row: VerbNamed cannot return Help or Version, and VerbName gives
// an empty string for all three.
const VerbRow kVerbs[] = {
    {L"list", Verb::List},           {L"check", Verb::Check},         {L"compile", Verb::Compile},
    {L"install", Verb::Install},     {L"uninstall", Verb::Uninstall}, {L"update", Verb::Update},
    {L"restore", Verb::Restore},     {L"verify", Verb::Verify},
};

enum class Opt { Ide, Suite, StopOnError, DeleteOutput, Win64, Cpp, DebugDcu, Jobs, DryRun, Json, Log, Yes, KillIde, Utf8, Quiet, Verbose };

// An initializer_list only refers to its values and does not own them. They last here because the
// table is at namespace scope; a row built inside a function must not outlive it.
struct OptionRow {
    const wchar_t* name;
    Opt opt;
    bool takesValue;
    // The verbs it belongs to; empty: every verb.
    std::initializer_list<Verb> verbs;
    // A one-letter form ("-q", "/q"); none when empty.
    const wchar_t* letter = L"";
};
// Rows are also identities: FindOption hands out pointers into this table, and the parser compares
// them to spot a repeated option. Two names for one Opt, such as delete-output and rebuild, are
// therefore two different options to that check.
const OptionRow kOptions[] = {
    {L"ide", Opt::Ide, true, {Verb::Compile, Verb::Install, Verb::Uninstall, Verb::Update, Verb::Verify}},
    {L"suite", Opt::Suite, true, {Verb::Check, Verb::Compile, Verb::Install, Verb::Uninstall, Verb::Update}},
    {L"stop-on-error", Opt::StopOnError, false, {Verb::Compile, Verb::Install, Verb::Uninstall, Verb::Update}},
    {L"delete-output", Opt::DeleteOutput, false, {Verb::Compile, Verb::Update}},
    // The same: the output tree goes, and with it the build record.
    {L"rebuild", Opt::DeleteOutput, false, {Verb::Compile, Verb::Update}},
    {L"win64", Opt::Win64, false, {Verb::Compile, Verb::Install, Verb::Uninstall, Verb::Update}},
    {L"cpp", Opt::Cpp, false, {Verb::Compile, Verb::Install, Verb::Uninstall, Verb::Update}},
    {L"debug-dcu", Opt::DebugDcu, false, {Verb::Compile, Verb::Install, Verb::Uninstall, Verb::Update}},
    {L"jobs", Opt::Jobs, true, {Verb::Compile, Verb::Install, Verb::Uninstall, Verb::Update}},
    {L"dry-run", Opt::DryRun, false, {Verb::Install, Verb::Uninstall, Verb::Update, Verb::Restore}},
    {L"json", Opt::Json, false,
     {Verb::List, Verb::Check, Verb::Compile, Verb::Install, Verb::Uninstall, Verb::Update, Verb::Restore, Verb::Verify}},
    {L"log", Opt::Log, true, {}},
    {L"yes", Opt::Yes, false, {}},
    {L"kill-ide", Opt::KillIde, false, {}},
    {L"utf8", Opt::Utf8, false, {}},
    {L"quiet", Opt::Quiet, false, {}, L"q"},
    {L"verbose", Opt::Verbose, false, {Verb::Compile, Verb::Install, Verb::Uninstall, Verb::Update}, L"v"},
};

// Compares the whole argument, so "--help=x" is not a request for help and ends as an unknown
// option.
bool IsHelp(const std::wstring& arg) {
    std::wstring a = base::LowerAscii(arg);
    return a == L"--help" || a == L"-h" || a == L"/?" || a == L"-?" || a == L"/h" || a == L"/help";
}

bool IsVersion(const std::wstring& arg) {
    std::wstring a = base::LowerAscii(arg);
    return a == L"--version" || a == L"/version";
}

Verb VerbNamed(const std::wstring& text) {
    const std::wstring lower = base::LowerAscii(text);
    for (const auto& row : kVerbs)
        if (lower == row.name) return row.verb;
    return Verb::None;
}

// Puts the line together for reading, not for parsing again: quotes inside an argument are not
// escaped. An empty argument shows as "" so that it does not vanish: compile, --log, "a b" gives
// compile --log "a b".
std::wstring Typed(const std::vector<std::wstring>& args) {
    std::wstring line;
    for (const auto& a : args) {
        if (!line.empty()) line += L' ';
        line += a.empty() || a.find_first_of(L" \t") != std::wstring::npos ? L"\"" + a + L"\"" : a;
    }
    return line;
}

// A lone "-" or "/" passes this test too; callers that take it for a plain word check the size
// themselves.
bool LooksLikeOption(const std::wstring& arg) {
    return !arg.empty() && (arg[0] == L'-' || arg[0] == L'/');
}

// "-1" after an option that takes a value is its value (and a wrong one),
// not the next option.
bool IsNegativeNumber(const std::wstring& arg) {
    return arg.size() > 1 && arg[0] == L'-' && std::all_of(arg.begin() + 1, arg.end(), [](wchar_t c) {
               return (c >= L'0' && c <= L'9') || c == L'.';
           });
}

// The Chinese half of a message takes curly quotes, the English half straight ones.
std::wstring Quoted(const std::wstring& s) { return L"\u201c" + s + L"\u201d"; }
std::wstring English(const std::wstring& s) { return L"\"" + s + L"\""; }

// `ok` keeps its default of false, and the arguments stay at their defaults, so no half-filled
// result reaches the caller.
ParseResult Fail(std::wstring line) {
    ParseResult r;
    r.error = std::move(line);
    return r;
}

// Splits "--name=value", "/name:value" into name (lower case) and value.
struct OptionToken {
    std::wstring name;
    std::wstring value;
    // Tells "--json=" from "--json": both have an empty value, but the first was given one and is
    // refused for a flag.
    bool joined = false;
};
// `arg` must not be empty, as its first character is read. Only the first separator splits, so
// "--log=a=b" has the value "a=b". A colon separates after "/" alone: "--ide:d7" is one long name
// that no row has.
OptionToken SplitOption(const std::wstring& arg) {
    OptionToken t;
    // For "--ide=d7" start is 2 and sep is 5, which gives the three letters "ide"; for "/ide:d7"
    // they are 1 and 4.
    size_t start = arg.rfind(L"--", 0) == 0 ? 2 : 1;
    size_t sep = arg.find_first_of(arg[0] == L'/' ? L":=" : L"=", start);
    t.name = base::LowerAscii(arg.substr(start, sep == std::wstring::npos ? std::wstring::npos : sep - start));
    if (sep != std::wstring::npos) {
        t.value = arg.substr(sep + 1);
        t.joined = true;
    }
    return t;
}

const OptionRow* FindOption(const std::wstring& arg, const OptionToken& t) {
    const bool oneDash = arg.rfind(L"--", 0) != 0 && arg[0] == L'-';
    for (const auto& row : kOptions) {
        // "-ide" (one dash) is no form of ours: only "--" and "/"; a
        // letter ("-q") takes one dash or "/".
        if (!oneDash && t.name == row.name) return &row;
        // The test for an empty letter matters: "/=x" splits into an empty name, which would
        // otherwise equal the empty letter of the first row and pass for --ide.
        if (arg.rfind(L"--", 0) != 0 && *row.letter && t.name == row.letter) return &row;
    }
    return nullptr;
}

// Reads a list such as "D7, d12,d7" into d7 and d12. An empty piece makes it false, so "d7,,d12"
// and a trailing comma are both refused. `out` may be partly filled by then; the caller drops it.
bool SetIdes(const std::wstring& value, Arguments& out) {
    size_t pos = 0;
    for (;;) {
        size_t comma = value.find(L',', pos);
        std::wstring name = base::LowerAscii(base::Trim(value.substr(pos, comma == std::wstring::npos ? comma : comma - pos)));
        if (name.empty()) return false;
        if (name == L"all")
            out.allIdes = true;
        else if (std::find(out.ides.begin(), out.ides.end(), name) == out.ides.end())
            out.ides.push_back(name);
        if (comma == std::wstring::npos) break;
        pos = comma + 1;
    }
    // Done after the loop so that "all" wins wherever it stands, while empty pieces around it are
    // still caught.
    if (out.allIdes) out.ides.clear();
    return true;
}

}  // namespace

namespace {

// A flag option given alone (not joined to a value), wherever it stands.
bool HasFlag(const std::vector<std::wstring>& args, Opt opt) {
    // Works on arguments that may be wrong: an unknown option is passed over rather than reported,
    // since the caller needs an answer even when the parse will fail.
    for (const auto& arg : args) {
        if (!LooksLikeOption(arg) || arg.size() == 1) continue;
        const OptionToken t = SplitOption(arg);
        const OptionRow* row = FindOption(arg, t);
        if (row && row->opt == opt && !t.joined) return true;
    }
    return false;
}

}  // namespace

bool AsksForUtf8(const std::vector<std::wstring>& args) { return HasFlag(args, Opt::Utf8); }

bool AsksForJson(const std::vector<std::wstring>& args) { return HasFlag(args, Opt::Json); }

std::wstring VerbName(Verb verb) {
    for (const auto& row : kVerbs)
        if (row.verb == verb) return row.name;
    return {};
}

// Keeps the order of the table and gives one entry per name, so compile gets both delete-output
// and rebuild. For None, only the options open to every verb come back.
std::vector<OptionInfo> OptionsOf(Verb verb) {
    std::vector<OptionInfo> out;
    for (const auto& row : kOptions)
        if (row.verbs.size() == 0 || std::find(row.verbs.begin(), row.verbs.end(), verb) != row.verbs.end())
            out.push_back({row.name, row.takesValue, row.letter});
    return out;
}

// The position does not matter, which lets "help compile" and "compile --help" both lead to
// compile.
Verb FindVerb(const std::vector<std::wstring>& args) {
    for (const auto& a : args)
        if (Verb v = VerbNamed(a); v != Verb::None) return v;
    return Verb::None;
}

// Compares exactly: the name must be in lower case, without dashes, and not the one-letter form.
// An unknown name gives false.
bool OptionApplies(const std::wstring& name, Verb verb) {
    for (const auto& row : kOptions)
        if (name == row.name)
            return row.verbs.size() == 0 || std::find(row.verbs.begin(), row.verbs.end(), verb) != row.verbs.end();
    return false;
}

// Begins with a blank because it is appended to an error line. Without a verb that has a name it
// points to the general help.
std::wstring HelpHint(Verb verb) {
    const std::wstring help = L"Kestrune help" + (VerbName(verb).empty() ? L"" : L" " + VerbName(verb));
    return L" 用法见“" + help + L"”。See \"" + help + L"\" for usage.";
}

ParseResult ParseArguments(const std::vector<std::wstring>& args) {
    // Any help option wins, then --version; "help VERB" is help for the verb.
    // Both take no option but --json and --utf8.
    auto only = [&](Verb verb) {
        // Help and version skip the option loop, so "compile --bogus --help" shows help instead of
        // complaining about the unknown option.
        ParseResult r;
        r.ok = true;
        r.args.verb = verb;
        r.args.json = AsksForJson(args);
        r.args.utf8 = AsksForUtf8(args);
        r.args.commandLine = Typed(args);
        return r;
    };
    // The bare word counts as help only in first place; the dashed and slashed forms count
    // anywhere.
    const bool helpVerb = !args.empty() && base::LowerAscii(args[0]) == L"help";
    if (helpVerb || std::any_of(args.begin(), args.end(), IsHelp)) {
        ParseResult r = only(Verb::Help);
        r.args.helpVerb = FindVerb(args);
        // "help --json compile": the first word after help that is no option.
        auto named = std::find_if(args.begin() + (helpVerb ? 1 : 0), args.end(),
                                  [](const std::wstring& a) { return !LooksLikeOption(a) || a.size() == 1; });
        // Only the "help VERB" form refuses an unknown word: "help foo" is an error, while "foo
        // --help" gives the general help.
        if (helpVerb && named != args.end() && VerbNamed(*named) == Verb::None && !IsHelp(*named))
            return Fail(L"错误：未知的命令" + Quoted(*named) + L"。error: unknown command " + English(*named) + L".");
        return r;
    }
    if (std::any_of(args.begin(), args.end(), IsVersion)) return only(Verb::Version);

    Arguments out;
    out.commandLine = Typed(args);
    std::vector<std::wstring> positional;
    // Options are checked against the verb once it is known, wherever they stand.
    std::vector<std::pair<std::wstring, const OptionRow*>> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& arg = args[i];
        // A lone "-" or "/" holds no option name, so it goes with the plain words.
        if (!LooksLikeOption(arg) || arg.size() == 1) {
            positional.push_back(arg);
            continue;
        }
        OptionToken t = SplitOption(arg);
        const OptionRow* row = FindOption(arg, t);
        if (!row)
            return Fail(L"错误：未知的选项" + Quoted(arg) + L"。error: unknown option " + English(arg) + L".");
        // The option as typed, less its joined value and the separator: "--jobs=99" has 9
        // characters, less 2 + 1 leaves "--jobs".
        std::wstring shown = arg.substr(0, arg.size() - (t.joined ? t.value.size() + 1 : 0));
        // Compares rows, not spellings, so "/ide d7 --ide=d12" is caught. A repeated flag is let
        // through, as it merely sets the same field again.
        for (const auto& [prev, prevRow] : seen)
            if (prevRow == row && row->takesValue)
                return Fail(L"错误：选项" + Quoted(shown) + L"重复。error: option " + English(shown) +
                            L" given twice.");
        if (row->takesValue) {
            if (!t.joined) {
                // "--jobs -1" goes on to the range check and gets its clearer message, whereas
                // "--jobs --yes" is reported as lacking a value.
                if (i + 1 >= args.size() || (LooksLikeOption(args[i + 1]) && !IsNegativeNumber(args[i + 1])))
                    return Fail(L"错误：选项" + Quoted(shown) + L"缺少值。error: option " + English(shown) +
                                L" needs a value.");
                // Moves i past the value, or the next round would read it as a command word.
                t.value = args[++i];
            }
            // Covers both forms: "--suite=" and a separate argument that is empty or blank.
            if (base::Trim(t.value).empty())
                return Fail(L"错误：选项" + Quoted(shown) + L"的值为空。error: option " + English(shown) +
                            L" has an empty value.");
        } else if (t.joined) {
            return Fail(L"错误：选项" + Quoted(shown) + L"不带值。error: option " + English(shown) +
                        L" takes no value.");
        }
        // Fields are stored before the verb is known. That does no harm, as `out` is handed over
        // only once every check below has passed.
        switch (row->opt) {
            case Opt::Ide:
                if (!SetIdes(t.value, out))
                    return Fail(L"错误：" + Quoted(t.value) + L"中有空的 IDE 名称。error: empty IDE name in " +
                                English(t.value) + L".");
                break;
            case Opt::Suite: out.suite = t.value; break;
            case Opt::Log: out.logFile = t.value; break;
            case Opt::StopOnError: out.stopOnError = true; break;
            case Opt::DeleteOutput: out.deleteBeforeCompile = true; break;
            case Opt::Win64: out.win64 = true; break;
            case Opt::Cpp: out.cppBuilder = true; break;
            case Opt::DebugDcu: out.debugDcu = true; break;
            case Opt::Jobs: {
                const std::wstring n = base::Trim(t.value);
                unsigned value = 0;
                // Three characters at most keep the value at 999 or less, so it cannot overflow.
                // "064" is accepted as 64; "0", "65" and "+4" are refused.
                bool digits = !n.empty() && n.size() <= 3;
                for (wchar_t c : n) {
                    // Once false it stays false, and the value stops growing at the first
                    // character that is not a digit.
                    digits = digits && c >= L'0' && c <= L'9';
                    if (digits) value = value * 10 + (c - L'0');
                }
                if (!digits || value < 1 || value > 64)
                    return Fail(L"错误：选项" + Quoted(shown) + L"的值" + Quoted(t.value) +
                                L"不是1到64之间的整数。error: option " + English(shown) + L" takes a whole number from 1 to 64, not " +
                                English(t.value) + L".");
                out.jobs = value;
                break;
            }
            case Opt::DryRun: out.dryRun = true; break;
            case Opt::Json: out.json = true; break;
            case Opt::Yes: out.yes = true; break;
            case Opt::KillIde: out.killIde = true; break;
            case Opt::Utf8: out.utf8 = true; break;
            case Opt::Quiet: out.quiet = true; break;
            case Opt::Verbose: out.verbose = true; break;
        }
        seen.emplace_back(shown, row);
    }

    if (positional.empty())
        return Fail(L"错误：缺少命令（list、check、compile、install、uninstall、update、restore 或 verify）。"
                    L"error: no command given (list, check, compile, install, uninstall, update, restore or verify).");
    // Only the first plain word can be the command; a verb further along does not make up for a
    // wrong first word.
    out.verb = VerbNamed(positional[0]);
    if (out.verb == Verb::None)
        return Fail(L"错误：未知的命令" + Quoted(positional[0]) + L"。error: unknown command " +
                    English(positional[0]) + L".");
    const std::wstring verb = VerbName(out.verb);

    // Counts the verb itself: restore needs its file as a second word, the others stand alone.
    size_t wanted = out.verb == Verb::Restore ? 2 : 1;
    // At least one word is certain by now, so this can be true for restore alone, which is why the
    // message may name it.
    if (positional.size() < wanted)
        return Fail(L"错误：命令“restore”缺少备份文件。error: restore needs a backup file.");
    if (positional.size() > wanted)
        return Fail(L"错误：多余的参数" + Quoted(positional[wanted]) + L"。error: unexpected argument " +
                    English(positional[wanted]) + L".");
    if (out.verb == Verb::Restore) out.backupFile = positional[1];

    // Goes through the options in the order typed and reports the first that does not fit, spelled
    // as the user wrote it.
    for (const auto& [shown, row] : seen) {
        bool fits = row->verbs.size() == 0 ||
                    std::find(row->verbs.begin(), row->verbs.end(), out.verb) != row->verbs.end();
        if (!fits)
            return Fail(L"错误：选项" + Quoted(shown) + L"不适用于命令" + Quoted(verb) + L"。error: option " +
                        English(shown) + L" does not apply to " + English(verb) + L".");
    }
    // Comes after the check above, so "list -q -v" is told that -v does not apply to list, not
    // that the two clash.
    if (out.quiet && out.verbose)
        return Fail(L"错误：-q（--quiet）和 -v（--verbose）不能同时使用。error: -q (--quiet) and -v (--verbose) "
                    L"cannot be used together.");
    // These must be verbs that the --ide row lists as well; one missing there would be asked for
    // an option that is then refused.
    bool needsIde = out.verb == Verb::Compile || out.verb == Verb::Install || out.verb == Verb::Uninstall ||
                    out.verb == Verb::Update || out.verb == Verb::Verify;
    if (needsIde && !out.allIdes && out.ides.empty())
        return Fail(L"错误：命令" + Quoted(verb) + L"需要 --ide（IDE 名称或 all）。error: " + English(verb) +
                    L" needs --ide (IDE names or all).");

    ParseResult r;
    r.ok = true;
    r.args = std::move(out);
    return r;
}

// Kept apart from the parse because the known names come from the caller. They must be in lower
// case, as the stored ones are. Only the first unknown name is reported, and with "all" the list
// is empty, so nothing is.
std::wstring CheckIdeNames(const Arguments& args, const std::vector<std::wstring>& known) {
    for (const auto& name : args.ides) {
        if (std::find(known.begin(), known.end(), name) != known.end()) continue;
        std::wstring list;
        for (const auto& k : known) list += (list.empty() ? L"" : L", ") + k;
        return L"错误：未知的 IDE" + Quoted(name) + L"（可用：" + list + L"）。error: unknown IDE " + English(name) +
               L" (known: " + list + L").";
    }
    return {};
}

}  // namespace kc
