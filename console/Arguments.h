#pragma once
// The command line of the console front end, parsed without touching the
// machine: verbs and options as data, or one line saying what is wrong.
//
//   Kestrune VERB [options]      Kestrune help [VERB]      Kestrune --version
//   verbs:   list | check | compile | install | uninstall | update | restore BACKUP.reg | verify
//   options: --ide LIST|all  --suite FOLDER  --stop-on-error  --delete-output
//            --win64  --cpp  --debug-dcu  --jobs N  --dry-run  --json  --log FILE
//            --yes  --kill-ide  --utf8  -q/--quiet  -v/--verbose  --help (-h, /?)
//
// Verbs and option names ignore letter case. A value follows its option
// ("--ide d7") or is joined to it ("--ide=d7"); the Windows forms "/ide d7",
// "/ide:d7" and "/yes" mean the same. A separate value may not begin with
// "-" or "/" (that is taken for a forgotten value); the joined form carries
// any value.
#include <string>
#include <vector>

#include "keptstate/RunOptions.h"

namespace kc {

enum class Verb { None, Help, Version, List, Check, Compile, Install, Uninstall, Update, Restore, Verify };

// The options an operation follows are RunOptions (--stop-on-error,
// --delete-output, --win64, --cpp, --debug-dcu, --jobs N, --dry-run), the
// rest is the command line's own.
struct Arguments : RunOptions {
    Verb verb = Verb::None;
    // Help: the verb whose help is asked for ("help compile", "compile --help"); None for all.
    Verb helpVerb = Verb::None;
    // --ide: lower-case names in the order given, each once; empty with allIdes.
    std::vector<std::wstring> ides;
    bool allIdes = false;
    std::wstring suite;       // --suite as given; empty: the current folder
    std::wstring backupFile;  // restore's file, as given
    std::wstring logFile;     // --log, as given
    bool json = false;    // the result as one JSON document on standard output
    bool yes = false;
    bool killIde = false;
    bool quiet = false;    // -q: errors and the summary only
    bool verbose = false;  // -v: every line the compiler writes too
    // The arguments as typed, one blank between them (quoted where they hold one).
    std::wstring commandLine;
    bool utf8 = false;  // redirected output as UTF-8, not the console's code page
};

struct ParseResult {
    bool ok = false;
    Arguments args;
    std::wstring error;  // one line, Chinese and English, when !ok
};

// `args` without the program name. Any help option wins over everything else.
ParseResult ParseArguments(const std::vector<std::wstring>& args);

// Whether --utf8 is among the arguments, read before they are parsed: the
// line that says what is wrong with them is written in it too.
bool AsksForUtf8(const std::vector<std::wstring>& args);
// --json among the arguments, looked for before they are parsed: a refused run still gives its document.
bool AsksForJson(const std::vector<std::wstring>& args);

// An option a verb takes, as the table of options has it.
struct OptionInfo {
    std::wstring name;  // "jobs"
    bool takesValue = false;
    std::wstring letter;  // "q", empty when none
};
std::vector<OptionInfo> OptionsOf(Verb verb);

// The verb's name as typed in lower case ("compile"); empty for None, Help and Version.
std::wstring VerbName(Verb verb);
// The verb among the arguments (the first that names one), None when none does.
Verb FindVerb(const std::vector<std::wstring>& args);
// True when the option (its long name, "ide") belongs to the verb.
bool OptionApplies(const std::wstring& name, Verb verb);
// What an error line about the arguments ends with: how to get help (for
// the verb, when it is known).
std::wstring HelpHint(Verb verb);

// The one line for an IDE name that is not in `known` (names in lower case),
// or empty when every name of the arguments is known.
std::wstring CheckIdeNames(const Arguments& args, const std::vector<std::wstring>& known);

}  // namespace kc
