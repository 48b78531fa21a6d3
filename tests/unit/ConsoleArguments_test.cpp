#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/Text.h"
#include "console/Arguments.h"
#include "console/ConsoleOutput.h"
#include "console/HelpText.h"

using kc::Arguments;
using kc::ParseArguments;
using kc::Verb;

namespace {

// A command line and what must come out of it. A case may list fewer than seven flags; the rest
// are false, so {} means that none is set.
struct Good {
    std::vector<std::wstring> args;
    Verb verb;
    std::vector<std::wstring> ides;
    // With "all" in the list this is true and ides stays empty, even when other names stand beside
    // it, as in "d7,all".
    bool allIdes;
    std::wstring suite;
    std::wstring log;
    std::wstring backup;
    // stop-on-error, delete-output, win64, yes, kill-ide, cpp, debug-dcu
    bool flags[7];
};

TEST(ConsoleArguments, AcceptedForms) {
    const Good cases[] = {
        {{L"list"}, Verb::List, {}, false, L"", L"", L"", {}},
        {{L"LIST"}, Verb::List, {}, false, L"", L"", L"", {}},
        {{L"compile", L"--ide", L"d7,xe2"}, Verb::Compile, {L"d7", L"xe2"}, false, L"", L"", L"", {}},
        // Letter case, blanks and repeats in the list; the order given is kept.
        {{L"Compile", L"--IDE=XE2, d7 ,xe2"}, Verb::Compile, {L"xe2", L"d7"}, false, L"", L"", L"", {}},
        {{L"install", L"/ide:all", L"/YES"}, Verb::Install, {}, true, L"", L"", L"", {false, false, false, true, false}},
        {{L"uninstall", L"/ide", L"d7,all"}, Verb::Uninstall, {}, true, L"", L"", L"", {}},
        // Options before the verb; a joined value may start with "-".
        {{L"--suite=-odd folder", L"--log", L"b.log", L"check"}, Verb::Check, {}, false, L"-odd folder", L"b.log", L"", {}},
        {{L"compile", L"--ide", L"xe", L"--stop-on-error", L"--delete-output", L"--win64", L"--kill-ide",
          L"--stop-on-error"},
         Verb::Compile, {L"xe"}, false, L"", L"", L"", {true, true, true, false, true}},
        // --rebuild is --delete-output by another name.
        {{L"update", L"--ide", L"d12", L"--Rebuild"}, Verb::Update, {L"d12"}, false, L"", L"", L"", {false, true}},
        {{L"install", L"--ide", L"d12", L"--CPP", L"/debug-dcu"}, Verb::Install, {L"d12"}, false, L"", L"", L"",
         {false, false, false, false, false, true, true}},
        {{L"uninstall", L"--ide", L"d12", L"--debug-dcu"}, Verb::Uninstall, {L"d12"}, false, L"", L"", L"",
         {false, false, false, false, false, false, true}},
        {{L"compile", L"--suite", L"C:\\DevExpress VCL", L"--ide", L"d7"}, Verb::Compile, {L"d7"}, false,
         L"C:\\DevExpress VCL", L"", L"", {}},
        // A folder value keeps its colon in the "/opt:value" form.
        {{L"check", L"/suite:C:\\src"}, Verb::Check, {}, false, L"C:\\src", L"", L"", {}},
        {{L"restore", L"C:\\backup\\xe2.reg", L"--kill-ide"}, Verb::Restore, {}, false, L"", L"", L"C:\\backup\\xe2.reg",
         {false, false, false, false, true}},
        // Help wins over everything, errors included.
        {{L"--help"}, Verb::Help, {}, false, L"", L"", L"", {}},
        {{L"compile", L"--bogus", L"/?"}, Verb::Help, {}, false, L"", L"", L"", {}},
        {{L"-H"}, Verb::Help, {}, false, L"", L"", L"", {}},
        {{L"frobnicate", L"-?"}, Verb::Help, {}, false, L"", L"", L"", {}},
    };
    for (const auto& c : cases) {
        std::wstring shown;
        for (const auto& a : c.args) shown += L"[" + a + L"]";
        SCOPED_TRACE(std::string(shown.begin(), shown.end()));
        auto r = ParseArguments(c.args);
        ASSERT_TRUE(r.ok) << std::string(r.error.begin(), r.error.end());
        const Arguments& a = r.args;
        EXPECT_EQ(a.verb, c.verb);
        EXPECT_EQ(a.ides, c.ides);
        EXPECT_EQ(a.allIdes, c.allIdes);
        EXPECT_EQ(a.suite, c.suite);
        EXPECT_EQ(a.logFile, c.log);
        EXPECT_EQ(a.backupFile, c.backup);
        const bool got[7] = {a.stopOnError, a.deleteBeforeCompile, a.win64, a.yes, a.killIde, a.cppBuilder, a.debugDcu};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], c.flags[i]) << "flag " << i;
    }
}

TEST(ConsoleArguments, HelpForAVerbVersionQuietAndVerbose) {
    struct Case {
        std::vector<std::wstring> args;
        // helpVerb is the command the help is about. It is None for help in general and for lines
        // that do not ask for help, so "list /VERSION" gives None although a verb was typed.
        Verb verb, helpVerb;
        bool quiet, verbose;
    };
    // Letter case is ignored for short options too: -V means verbose like -v, and the version has
    // only its long name here. When help and version are both asked for, help wins.
    const Case cases[] = {
        {{L"help"}, Verb::Help, Verb::None, false, false},
        {{L"HELP", L"Compile"}, Verb::Help, Verb::Compile, false, false},
        {{L"install", L"--ide", L"d7", L"--help"}, Verb::Help, Verb::Install, false, false},
        {{L"restore", L"/?"}, Verb::Help, Verb::Restore, false, false},
        {{L"--version"}, Verb::Version, Verb::None, false, false},
        {{L"list", L"/VERSION"}, Verb::Version, Verb::None, false, false},
        {{L"--help", L"--version"}, Verb::Help, Verb::None, false, false},
        {{L"compile", L"--ide", L"d7", L"-q"}, Verb::Compile, Verb::None, true, false},
        {{L"check", L"--quiet"}, Verb::Check, Verb::None, true, false},
        {{L"install", L"--ide", L"d7", L"/q"}, Verb::Install, Verb::None, true, false},
        {{L"compile", L"-V", L"--ide", L"d7"}, Verb::Compile, Verb::None, false, true},
        {{L"uninstall", L"--verbose", L"--ide", L"all"}, Verb::Uninstall, Verb::None, false, true},
    };
    for (const auto& c : cases) {
        std::wstring shown;
        for (const auto& a : c.args) shown += L"[" + a + L"]";
        SCOPED_TRACE(std::string(shown.begin(), shown.end()));
        auto r = ParseArguments(c.args);
        ASSERT_TRUE(r.ok) << std::string(r.error.begin(), r.error.end());
        EXPECT_EQ(r.args.verb, c.verb);
        EXPECT_EQ(r.args.helpVerb, c.helpVerb);
        EXPECT_EQ(r.args.quiet, c.quiet);
        EXPECT_EQ(r.args.verbose, c.verbose);
    }
    // Words are joined by single blanks, and only the one that holds a blank itself gets quotes.
    EXPECT_EQ(ParseArguments({L"compile", L"--ide", L"d7", L"--suite", L"D:\\Dev Source"}).args.commandLine,
              L"compile --ide d7 --suite \"D:\\Dev Source\"");
    // The hint an argument error ends with names the verb when there is one.
    EXPECT_EQ(kc::FindVerb({L"--ide", L"d7", L"Install"}), Verb::Install);
    EXPECT_NE(kc::HelpHint(Verb::Install).find(L"\"Kestrune help install\""), std::wstring::npos);
    EXPECT_NE(kc::HelpHint(Verb::None).find(L"\"Kestrune help\""), std::wstring::npos);
}

// A command line that must be refused. The message is searched for the piece and not compared as a
// whole, so a case fixes only the words that matter to it.
struct Bad {
    std::vector<std::wstring> args;
    // A piece of the English half of the line.
    const wchar_t* says;
};

TEST(ConsoleArguments, RefusedWithOneLine) {
    const Bad cases[] = {
        {{}, L"no command given"},
        {{L"--yes"}, L"no command given"},
        {{L"build"}, L"unknown command \"build\""},
        {{L"compile", L"--ide", L"d7", L"--fast"}, L"unknown option \"--fast\""},
        {{L"list", L"-yes"}, L"unknown option \"-yes\""},
        {{L"list", L"--"}, L"unknown option \"--\""},
        {{L"compile", L"--ide"}, L"option \"--ide\" needs a value"},
        {{L"compile", L"--ide", L"--yes"}, L"option \"--ide\" needs a value"},
        {{L"check", L"/suite", L"/yes"}, L"option \"/suite\" needs a value"},
        {{L"compile", L"--ide="}, L"option \"--ide\" has an empty value"},
        {{L"compile", L"--ide", L"d7,,xe2"}, L"empty IDE name in \"d7,,xe2\""},
        {{L"compile", L"--ide", L"d7,"}, L"empty IDE name"},
        {{L"compile", L"--ide", L"d7", L"--ide", L"xe2"}, L"option \"--ide\" given twice"},
        {{L"list", L"--yes=1"}, L"option \"--yes\" takes no value"},
        {{L"compile"}, L"\"compile\" needs --ide"},
        {{L"uninstall", L"--yes"}, L"\"uninstall\" needs --ide"},
        {{L"list", L"--ide", L"d7"}, L"option \"--ide\" does not apply to \"list\""},
        {{L"list", L"--suite", L"C:\\x"}, L"option \"--suite\" does not apply to \"list\""},
        {{L"install", L"--ide", L"d7", L"--delete-output"}, L"option \"--delete-output\" does not apply to \"install\""},
        {{L"uninstall", L"--ide", L"d7", L"--rebuild"}, L"option \"--rebuild\" does not apply to \"uninstall\""},
        {{L"restore", L"x.reg", L"/win64"}, L"option \"/win64\" does not apply to \"restore\""},
        {{L"check", L"--cpp"}, L"option \"--cpp\" does not apply to \"check\""},
        {{L"compile", L"--ide", L"d12", L"--debug-dcu=1"}, L"option \"--debug-dcu\" takes no value"},
        {{L"restore"}, L"restore needs a backup file"},
        {{L"restore", L"a.reg", L"b.reg"}, L"unexpected argument \"b.reg\""},
        {{L"list", L"compile"}, L"unexpected argument \"compile\""},
        {{L"compile", L"--ide", L"d7", L"--jobs", L"0"}, L"option \"--jobs\" takes a whole number from 1 to 64"},
        {{L"compile", L"--ide", L"d7", L"--jobs=65"}, L"from 1 to 64, not \"65\""},
        {{L"compile", L"--ide", L"d7", L"--jobs", L"four"}, L"from 1 to 64, not \"four\""},
        {{L"compile", L"--ide", L"d7", L"--jobs=2.5"}, L"from 1 to 64"},
        // A negative number is a value, not the next option.
        {{L"compile", L"--ide", L"d7", L"--jobs", L"-1"}, L"from 1 to 64, not \"-1\""},
        {{L"compile", L"--ide", L"d7", L"--jobs=-1"}, L"from 1 to 64, not \"-1\""},
        {{L"compile", L"--ide", L"d7", L"--jobs", L"-3", L"--yes"}, L"from 1 to 64, not \"-3\""},
        {{L"list", L"--jobs", L"2"}, L"option \"--jobs\" does not apply to \"list\""},
        {{L"help", L"build"}, L"unknown command \"build\""},
        {{L"compile", L"--ide", L"d7", L"-q", L"--verbose"}, L"cannot be used together"},
        {{L"check", L"-v"}, L"option \"-v\" does not apply to \"check\""},
        {{L"list", L"-quiet"}, L"unknown option \"-quiet\""},
    };
    for (const auto& c : cases) {
        std::wstring shown;
        for (const auto& a : c.args) shown += L"[" + a + L"]";
        SCOPED_TRACE(std::string(shown.begin(), shown.end()));
        auto r = ParseArguments(c.args);
        ASSERT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.says), std::wstring::npos) << std::string(r.error.begin(), r.error.end());
        EXPECT_EQ(r.error.find_first_of(L"\r\n"), std::wstring::npos) << "one line";
        EXPECT_EQ(r.error.rfind(L"错误：", 0), 0u) << "Chinese first";
    }
}

TEST(ConsoleArguments, JobsTakesTheNumberOfCompilers) {
    const struct {
        std::vector<std::wstring> args;
        // 0 can stand for "none given" because --jobs itself refuses 0.
        unsigned jobs;
    } cases[] = {
        {{L"compile", L"--ide", L"d12"}, 0},  // none given: as the machine allows
        {{L"compile", L"--ide", L"d12", L"--jobs", L"4"}, 4},
        {{L"install", L"/jobs:1", L"--ide=d12"}, 1},
        {{L"uninstall", L"--ide", L"d12", L"--JOBS=64"}, 64},
    };
    for (const auto& c : cases) {
        auto r = ParseArguments(c.args);
        ASSERT_TRUE(r.ok) << std::string(r.error.begin(), r.error.end());
        EXPECT_EQ(r.args.jobs, c.jobs);
    }
}

TEST(ConsoleArguments, IdeNamesAgainstTheTable) {
    const std::vector<std::wstring> known = {L"d7", L"xe2", L"d10.1"};
    // Builds the record without the parser, so the check gets the names exactly as written here.
    auto names = [](std::vector<std::wstring> ides) {
        Arguments a;
        a.ides = std::move(ides);
        return a;
    };
    // An empty line means that there is nothing to object to.
    EXPECT_EQ(kc::CheckIdeNames(names({L"d7", L"d10.1"}), known), L"");
    Arguments all;
    // ides is empty in this case, so there is no name to look up.
    all.allIdes = true;
    EXPECT_EQ(kc::CheckIdeNames(all, known), L"");
    std::wstring line = kc::CheckIdeNames(names({L"xe2", L"d8", L"xe9"}), known);
    // The first unknown name, and the names there are.
    EXPECT_NE(line.find(L"unknown IDE \"d8\" (known: d7, xe2, d10.1)"), std::wstring::npos);
    // The check stops at d8, so the second unknown name is not reported.
    EXPECT_EQ(line.find(L"xe9"), std::wstring::npos);
}

}  // namespace

// A verb's help as a console shows it: each option's text begins in one
// column (a Chinese character takes two), and the English half is English.
TEST(ConsoleArguments, VerbHelpLinesUpOnTheScreen) {
    for (Verb verb : {Verb::List, Verb::Check, Verb::Compile, Verb::Install, Verb::Uninstall, Verb::Update, Verb::Restore}) {
        const std::wstring text = kc::VerbHelpText(verb);
        SCOPED_TRACE(testing::PrintToString(base::FromWide(text.substr(0, text.find(L'\n')), CP_UTF8)));
        const size_t english = text.find(L"\nUsage: ");
        ASSERT_NE(english, std::wstring::npos);
        const std::wstring tail = text.substr(english, text.find(L"\n全部命令") - english);
        EXPECT_EQ(std::count_if(tail.begin(), tail.end(), [](wchar_t c) { return c >= 0x2E80; }), 0);
        std::set<int> columns;
        for (const auto& line : base::SplitLines(text)) {
            if (line.rfind(L"  -", 0) != 0) continue;
            size_t gap = line.find(L"  ", 2);
            while (gap != std::wstring::npos && line[gap] == L' ') ++gap;
            columns.insert(kc::DisplayWidth(std::wstring_view(line).substr(0, gap)));
        }
        EXPECT_EQ(columns.size(), 1u) << base::FromWide(text, CP_UTF8);
    }
}

TEST(ConsoleArguments, EveryOptionAVerbTakesIsInItsHelp) {
    for (Verb verb : {Verb::List, Verb::Check, Verb::Compile, Verb::Install, Verb::Uninstall, Verb::Update, Verb::Restore}) {
        const std::wstring help = kc::VerbHelpText(verb);
        const std::wstring json = kc::HelpJson(verb);
        for (const kc::OptionInfo& o : kc::OptionsOf(verb)) {
            EXPECT_NE(help.find(L"--" + o.name), std::wstring::npos) << base::FromWide(kc::VerbName(verb) + L" --" + o.name, CP_UTF8);
            EXPECT_NE(json.find(L"\"--" + o.name + L"\""), std::wstring::npos) << base::FromWide(o.name, CP_UTF8);
        }
    }
    // help and --version take --json, wherever it stands.
    for (const std::vector<std::wstring>& args :
         {std::vector<std::wstring>{L"help", L"--json"}, {L"help", L"--json", L"compile"}, {L"--version", L"--json"}}) {
        const kc::ParseResult r = ParseArguments(args);
        ASSERT_TRUE(r.ok) << base::FromWide(r.error, CP_UTF8);
        EXPECT_TRUE(r.args.json);
    }
    EXPECT_EQ(ParseArguments({L"help", L"--json", L"compile"}).args.helpVerb, Verb::Compile);
    EXPECT_FALSE(ParseArguments({L"help", L"--json", L"frobnicate"}).ok);
}
