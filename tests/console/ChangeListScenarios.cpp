// The registry changes of install and uninstall as the command line shows
// them before a run (--dry-run --json), held against what the real run then
// changes in the IDE's keys; a second install that changes nothing; update.
// Each scenario has a fresh prefix.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures/lib/Fixtures.h"
#include "fixtures/lib/Json.h"
#include "files/Folders.h"
#include "tests/console/ConsoleRun.h"
#include "base/Text.h"

using namespace cl;

namespace {

using Lines = std::vector<std::wstring>;

const std::wstring kSuite = L"C:\\kt\\suite";

struct Case {
    const wchar_t* version;
    bool win64;
};

std::wstring Options(const Case& c) { return std::wstring(L" --ide ") + c.version + (c.win64 ? L" --win64" : L""); }

// What a compile leaves, which is all install looks at: the packages it
// registers and the folders it puts on the lists (Win64: its folders).
void MarkCompiled(const Case& c) {
    const fx::OutputTree tree = fx::OutputTreeFor(kSuite, c.version);
    if (c.win64)
        for (const wchar_t* folder : {L"BPL", L"DCP", L"DCU"})
            fx::CreateFolders(base::FolderOf(tree.root) + L"Win64\\" + folder);
    fx::MakeCompiledOutput(kSuite, c.version);
}

// A user's own entries beside which the suite goes.
void PutUserState(const std::wstring& v) {
    const std::wstring base = fx::Version(v).baseKey;
    const std::wstring library = base + (fx::Version(v).platformLevel ? L"\\Library\\Win32" : L"\\Library");
    ASSERT_TRUE(fx::PutRegText(base + L"\\Environment Variables", L"Path", L"C:\\kt\\tools", REG_EXPAND_SZ));
    ASSERT_TRUE(fx::PutRegText(library, L"Search Path", L"$(BDS)\\lib"));
    fx::PutUserPackage(v, L"C:\\kt\\mine\\MyComponents.bpl");
}

fx::Json ParsedJson(const ConsoleRun& run) { return JsonOf(run); }

// A value of the document as the export line shows it.
std::wstring ExportData(const fx::Json& value) {
    static const std::map<std::wstring, int> kTypes = {{L"REG_SZ", REG_SZ},       {L"REG_EXPAND_SZ", REG_EXPAND_SZ},
                                                      {L"REG_MULTI_SZ", REG_MULTI_SZ}, {L"REG_DWORD", REG_DWORD},
                                                      {L"REG_BINARY", REG_BINARY}};
    std::wstring shown = std::to_wstring(kTypes.at(value[L"type"].text)) + L":";
    if (value[L"data"].kind == fx::Json::String) return shown + value[L"data"].text;
    if (value[L"data"].kind == fx::Json::Number) {
        const DWORD d = (DWORD)value[L"data"].number;
        for (int i = 0; i < 4; ++i) {
            shown += L"0123456789abcdef"[(d >> (8 * i + 4)) & 15];
            shown += L"0123456789abcdef"[(d >> (8 * i)) & 15];
        }
        return shown;
    }
    return shown + value[L"hex"].text;
}

// The changes of the version's one entry in the document, as the lines of
// the export that go and come.
std::wstring ChangesAsExportLines(const fx::Json& doc, const std::wstring& version, std::wstring* state = nullptr) {
    const fx::Json& versions = doc[L"operations"][0][L"versions"];
    EXPECT_EQ(versions.items.size(), 1u);
    EXPECT_EQ(versions[0][L"version"].text, version);
    if (state) *state = versions[0][L"state"].text;
    fx::RegistryExport gone, come;
    const std::wstring root = L"HKEY_CURRENT_USER\\";
    for (const fx::Json& key : versions[0][L"changes"].items) {
        std::wstring path = key[L"key"].text;
        EXPECT_EQ(path.rfind(root, 0), 0u);
        path = base::UpperAscii(path.substr(root.size()));
        if (key[L"key change"].text == L"created") come.insert(L"[" + path + L"]");
        if (key[L"key change"].text == L"removed") gone.insert(L"[" + path + L"]");
        for (const fx::Json& value : key[L"values"].items) {
            const std::wstring line = path + L" | " + value[L"name"].text + L" = ";
            if (value[L"before"].kind != fx::Json::Null) gone.insert(line + ExportData(value[L"before"]));
            if (value[L"after"].kind != fx::Json::Null) come.insert(line + ExportData(value[L"after"]));
        }
    }
    return fx::RegistryChanges(gone, come);
}

// Everything a dry run must leave as it is: the IDE's keys, Kestrune's own
// (ledger, install notes), the backups, the job files.
struct Untouched {
    fx::RegistryExport ide, own;
    Lines backups, temp;
};
Untouched Now(const std::wstring& v) {
    std::wstring local(MAX_PATH, L'\0');
    local.resize(::GetEnvironmentVariableW(L"LOCALAPPDATA", local.data(), MAX_PATH));
    return {fx::ExportVersion(v), fx::ExportKey(L"Software\\Kestrune"),
            fx::ListFiles(local + L"\\Kestrune\\Backups"), fx::ListFiles(Folders::TempFolder(), false)};
}
void ExpectSame(const Untouched& a, const Untouched& b) {
    EXPECT_TRUE(fx::Unchanged(a.ide, b.ide));
    EXPECT_TRUE(fx::Unchanged(a.own, b.own));
    EXPECT_EQ(a.backups, b.backups);
    EXPECT_EQ(a.temp, b.temp);
}

// The dry run of `verb`, then the real run: the list shown is what the run
// changes in the IDE's keys.
void ExpectDryRunIsTheRun(const std::wstring& verb, const Case& c) {
    SCOPED_TRACE(Narrow(verb));
    const Untouched before = Now(c.version);
    ConsoleRun dry = RunKestrune(verb + Options(c) + L" --dry-run --json", kSuite, 120000);
    EXPECT_EQ(dry.exitCode, 0u) << dry.err;
    ExpectSame(before, Now(c.version));
    const fx::Json doc = ParsedJson(dry);
    EXPECT_EQ(doc[L"command"].text, verb);
    EXPECT_TRUE(doc[L"dryRun"].boolean);
    std::wstring state;
    const std::wstring shown = ChangesAsExportLines(doc, c.version, &state);
    EXPECT_EQ(state, L"not done") << "a dry run does nothing";
    EXPECT_NE(shown, L"");

    ConsoleRun run = RunKestrune(verb + Options(c) + L" --yes", kSuite, 120000);
    EXPECT_EQ(run.exitCode, 0u) << run.err << base::FromWide(base::ToWide(run.out, 936), CP_UTF8);
    EXPECT_EQ(fx::RegistryChanges(before.ide, fx::ExportVersion(c.version)), shown);
}

void ExpectListsHold(const Case& c) {
    SCOPED_TRACE(Narrow(Options(c)));
    fx::RegisterFakeIde(c.version);
    PutUserState(c.version);
    MarkCompiled(c);
    const auto first = fx::ExportVersion(c.version);
    ExpectDryRunIsTheRun(L"install", c);

    // Installed the same way again: nothing to change, nothing written.
    const Untouched installed = Now(c.version);
    ConsoleRun again = RunKestrune(L"install" + Options(c), kSuite, 120000);
    EXPECT_EQ(again.exitCode, 0u) << again.err;
    EXPECT_NE(base::ToWide(again.out, 936).find(L"无需修改"), std::wstring::npos) << again.out;
    ExpectSame(installed, Now(c.version));

    ExpectDryRunIsTheRun(L"uninstall", c);
    EXPECT_TRUE(fx::Unchanged(first, fx::ExportVersion(c.version)));
}

}  // namespace

TEST(ChangeList, TemplateVersionsShowWhatTheirScriptsDo) {
    fx::MakeSuiteTree(kSuite);
    for (const Case& c : {Case{L"d7", false}, Case{L"d2010", false}, Case{L"xe2", false}, Case{L"xe2", true}})
        ExpectListsHold(c);

    // list and check as documents too; the log lines go to standard error.
    fx::MarkSuiteInstalled(L"xe2");
    ConsoleRun list = RunKestrune(L"list --json");
    EXPECT_EQ(list.exitCode, 0u);
    const fx::Json ides = ParsedJson(list)[L"ides"];
    ASSERT_EQ(ides.items.size(), 3u) << list.out;
    EXPECT_EQ(ides[0][L"version"].text, L"d7");
    EXPECT_FALSE(ides[0][L"installed"].boolean);
    EXPECT_EQ(ides[2][L"version"].text, L"xe2");
    EXPECT_TRUE(ides[2][L"installed"].boolean);
    EXPECT_NE(list.err.find("xe2\t"), std::string::npos) << list.err;
    ConsoleRun check = RunKestrune(L"check --json", kSuite);
    EXPECT_EQ(check.exitCode, 0u);
    const fx::Json checked = ParsedJson(check);
    EXPECT_TRUE(checked[L"check"][L"complete"].boolean);
    EXPECT_FALSE(checked[L"check"][L"lines"].items.empty());
}

TEST(ChangeList, GeneratedVersionsShowWhatTheirScriptsDo) {
    fx::SuiteOptions options;
    options.currentSuffixes = {L"RS29"};
    fx::MakeSuiteTree(kSuite, options);
    for (const Case& c : {Case{L"d12", false}, Case{L"d12", true}}) ExpectListsHold(c);
}

TEST(ChangeList, UpdateBuildsAgainAndLeavesTheKeysOfAFreshInstall) {
    fx::SuiteOptions options;
    options.currentSuffixes = {L"RS29"};
    fx::MakeSuiteTree(kSuite, options);
    fx::RegisterFakeIde(L"d12");
    PutUserState(L"d12");
    const auto untouched = fx::ExportVersion(L"d12");

    // The build script of the README and the guide, run as a build machine
    // runs it: every time the suite's source changed.
    const std::wstring work = fx::NewTempFolder(L"script");
    fx::WriteFile936(work + L"build.bat", L"@echo off\r\n"
                                          L"set PATH=" + fx::FixtureBinDir() + L";%PATH%\r\n"
                                          L"cd /d \"" + kSuite + L"\"\r\n"
                                          L"Kestrune update --ide d12 --stop-on-error --yes --log \"%TEMP%\\update.log\" || exit /b\r\n");
    auto build = [&] {
        fx::RunResult r = fx::Run(L"cmd.exe /c build.bat", 300000, work);
        EXPECT_EQ(r.exitCode, 0u) << base::FromWide(r.text, CP_UTF8);
        return r;
    };
    build();
    const auto first = fx::ExportVersion(L"d12");
    EXPECT_FALSE(fx::Unchanged(untouched, first));

    // A new source: a package described anew. The second run builds it all
    // again and leaves what a fresh install of the new source leaves.
    std::wstring changed;
    for (const auto& file : fx::ListFiles(kSuite))
        if (fx::Lower(file).ends_with(L"\\dcldxtilecontrolrs29.dpk")) changed = kSuite + L"\\" + file;
    const std::wstring text = fx::ReadFile936(changed);
    ASSERT_NE(text.find(L"dcldxTileControl by"), std::wstring::npos) << Narrow(changed);
    fx::WriteFile936(changed, base::ReplaceAll(text, L"dcldxTileControl by", L"Tile Control by"));
    fx::RemoveTree(kSuite + L"\\Library");
    const fx::RunResult second = build();
    EXPECT_TRUE(base::FileExists(fx::OutputTreeFor(kSuite, L"d12").bplDir + L"\\dcldxTileControlRS29.bpl"))
        << base::FromWide(second.text, CP_UTF8);
    const auto updated = fx::ExportVersion(L"d12");
    EXPECT_NE(fx::RegistryChanges(first, updated).find(L"Tile Control by"), std::wstring::npos)
        << base::FromWide(fx::RegistryChanges(first, updated), CP_UTF8);

    ConsoleRun uninstall = RunKestrune(L"uninstall --ide d12 --yes", kSuite, 120000);
    EXPECT_EQ(uninstall.exitCode, 0u) << uninstall.err;
    EXPECT_TRUE(fx::Unchanged(untouched, fx::ExportVersion(L"d12")));
    ConsoleRun install = RunKestrune(L"install --ide d12 --yes", kSuite, 120000);
    EXPECT_EQ(install.exitCode, 0u) << install.err;
    EXPECT_TRUE(fx::Unchanged(updated, fx::ExportVersion(L"d12")));
    fx::RemoveTree(work);
}
