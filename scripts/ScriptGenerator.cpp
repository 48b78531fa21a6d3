#include "scripts/ScriptGenerator.h"

#include <cstdint>

#include "base/Text.h"
#include "regeditex/Operands.h"

namespace {

// The component folders in the order the compile template copies their
// resource files and the install template adds their browsing paths; the
// last two have no form files to copy.
const wchar_t* const kCopyOrder[] = {
    L"ExpressBars",           L"ExpressCommon Library",  L"ExpressCore Library",    L"ExpressDataController",
    L"ExpressDBTree Suite",   L"ExpressDocking Library", L"ExpressEditors Library", L"ExpressExport Library",
    L"ExpressFlowChart",      L"ExpressGDI+ Library",    L"ExpressLayout Control",  L"ExpressLibrary",
    L"ExpressMemData",        L"ExpressNavBar",          L"ExpressOrgChart",        L"ExpressPageControl",
    L"ExpressPivotGrid",      L"ExpressPrinting System", L"ExpressQuantumGrid",     L"ExpressQuantumTreeList",
    L"ExpressScheduler",      L"ExpressSkins Library",   L"ExpressSpellChecker",    L"ExpressSpreadSheet",
    L"ExpressVerticalGrid",   L"XP Theme Manager",       L"ExpressTile Control",    L"ExpressWizard Control",
};
constexpr size_t kFormCopyFolders = 26;

const wchar_t kRule[] = L"echo ==================================================";
const wchar_t kNamespaces[] = L"-NSWinApi;System;System.Win;Vcl;Vcl.Imaging;Data;Data.Win;Bde;Xml;Vcl.Shell;VclTee";

// A value inside a quoted script argument: "%" doubled so that nothing of it
// expands; quotes and control characters, which would end or break the
// argument, are dropped (ArgumentText).
std::wstring Quoted(const std::wstring& value) {
    std::wstring out = L"\"";
    for (wchar_t c : ArgumentText(value)) {
        if (c == L'%') out += L'%';
        out += c;
    }
    return out + L"\"";
}

// A value as one argument of a program started directly: quoted, without
// the quotes and control characters that would end or break it.
std::wstring Argument(const std::wstring& value) {
    std::wstring out = L"\"";
    for (wchar_t c : value)
        if (c != L'"' && c >= L' ') out += c;
    return out + L"\"";
}

class Lines {
public:
    void Add(const std::wstring& line) { text_ += line + L"\r\n"; }
    // "Position:" markers only ever move forward.
    void Position(int value) {
        if (value <= last_) return;
        last_ = value;
        Add(L"echo Position:" + std::to_wstring(value));
    }
    const std::wstring& Text() const { return text_; }

private:
    std::wstring text_;
    int last_ = 0;
};

void Header(Lines& s) {
    s.Add(L"@echo off");
    // Paths may hold "!"; the scripts expand nothing but their own variables.
    s.Add(L"setlocal DisableDelayedExpansion");
    s.Add(L"rem 本脚本由Kestrune根据Dev源代码目录中的包文件生成，请勿修改！");
}

struct Platform {
    const wchar_t* name;      // "Win32", "Win64"
    const wchar_t* tag;       // variable name ending: "" or "64"
    std::wstring compiler;
};

void PlatformVariables(Lines& s, const Platform& p, const std::wstring& suffix, const std::wstring& suite) {
    const std::wstring t = p.tag;
    const OutputFolders f = OutputFoldersFor(suite, suffix, p.name);
    s.Add(L"set " + Quoted(L"dcc" + std::wstring(p.tag[0] ? L"64" : L"32") + L"=" + p.compiler));
    s.Add(L"set " + Quoted(L"SearchPath" + t + L"=" + f.dcu));
    s.Add(L"set " + Quoted(L"LibOutPath" + t + L"=" + f.dcp));
    s.Add(L"set " + Quoted(L"BplOutPath" + t + L"=" + f.bpl));
    for (const wchar_t* v : {L"SearchPath", L"LibOutPath", L"BplOutPath"}) {
        const std::wstring ref = L"\"%" + std::wstring(v) + t + L"%\"";
        s.Add(L"if not exist " + ref + L" md " + ref);
    }
    auto q = [&](const wchar_t* v) { return L"\"%" + std::wstring(v) + t + L"%\""; };
    s.Add(L"set CompilerOptions" + t + L"=-$L+ -$D+ -$C+ -$Y+ -U" + q(L"SearchPath") + L" -R" + q(L"SearchPath") +
          L" -N0" + q(L"LibOutPath") + L" -NH" + q(L"LibOutPath") + L" -NO" + q(L"LibOutPath") + L" -NB" +
          q(L"LibOutPath") + L" -LE" + q(L"BplOutPath") + L" -LN" + q(L"LibOutPath") + L" " + kNamespaces);
}

void Banner(Lines& s, const std::wstring& title) {
    s.Add(L"echo/");
    s.Add(L"echo\\ ");
    s.Add(kRule);
    s.Add(L"echo" + std::wstring(13, L' ') + L"编译" + title);
    s.Add(kRule);
}

void Copies(Lines& s, const std::wstring& suite, const Platform& p, int formsDone, int resourcesDone) {
    const std::wstring to = L" \"%SearchPath" + std::wstring(p.tag) + L"%\"";
    s.Add(L"xcopy /y /e " + Quoted(suite + L"\\cxVer.inc") + to);
    for (size_t i = 0; i < kFormCopyFolders; ++i)
        s.Add(L"xcopy /y /e " + Quoted(suite + L"\\" + kCopyOrder[i] + L"\\Sources\\*.dfm") + to);
    s.Position(formsDone);
    for (const wchar_t* folder : kCopyOrder)
        s.Add(L"xcopy /y /e " + Quoted(suite + L"\\" + folder + L"\\Sources\\*.res") + to);
    s.Position(resourcesDone);
}

std::vector<Platform> Platforms(const ScriptRequest& r) {
    std::vector<Platform> out;
    if (r.win32) out.push_back({L"Win32", L"", r.dcc32});
    if (r.win64) out.push_back({L"Win64", L"64", r.dcc64});
    return out;
}

std::wstring BrowsingItem(const wchar_t* folder) { return L"$(OrnDev)\\" + std::wstring(folder) + L"\\Sources\\"; }

// One registry line per call.
std::wstring RegistryScript(const SuiteRelease& release, const BuildPlan& plan, const ScriptRequest& r,
                            bool uninstall) {
    const std::vector<reg::RegistryCall> calls = RegistryCalls(release, plan, r, uninstall);
    auto flag = [](const reg::RegistryCall& c) -> std::wstring {
        switch (c.form) {
        case reg::RegistryCall::Delete: return L"-ud ";
        case reg::RegistryCall::RemoveItem: return L"-uc ";
        case reg::RegistryCall::Add: break;
        }
        return L"";
    };
    Lines s;
    Header(s);
    s.Add(L"");
    // Text the quoting or the code page would change goes in escaped.
    auto carried = [&](const std::wstring& text) {
        for (wchar_t ch : text)
            if (ch == L'"' || ch < L' ') return false;
        return tk::FitsCodePage(text, r.codePage);
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        const reg::RegistryCall& c = calls[i];
        if (carried(c.keyPath) && carried(c.name) && carried(c.data))
            s.Add(L"RegeditEx " + flag(c) + Quoted(c.keyPath) + L" " + Quoted(c.name) + L" " + Quoted(c.data));
        else
            s.Add(L"RegeditEx -x " + flag(c) + L"\"" + regeditex::EscapeOperand(c.keyPath) + L"\" \"" +
                  regeditex::EscapeOperand(c.name) + L"\" \"" + regeditex::EscapeOperand(c.data) + L"\"");
        s.Position((int)((i + 1) * 9 / calls.size()) * 10);
    }
    s.Position(100);
    s.Add(uninstall ? L"echo 卸载完毕！。" : L"echo 安装完毕，享受吧！。");
    return s.Text();
}

}  // namespace

std::wstring ArgumentText(const std::wstring& value) {
    std::wstring out;
    for (wchar_t c : value)
        if (c != L'"' && c >= L' ') out += c;
    return out;
}

std::vector<reg::RegistryCall> RegistryCalls(const SuiteRelease& release, const BuildPlan& plan,
                                             const ScriptRequest& r, bool uninstall) {
    using Call = reg::RegistryCall;
    // Install adds every entry; uninstall deletes the values it added and
    // takes its items out of the lists.
    const Call::Form valueForm = uninstall ? Call::Delete : Call::Add;
    const Call::Form itemForm = uninstall ? Call::RemoveItem : Call::Add;
    std::vector<Call> calls;
    const std::wstring root = L"HKEY_CURRENT_USER\\" + r.ideKey;
    if (r.win32) {
        for (const KnownPackage& k : KnownPackages(release, plan, r))
            calls.push_back({valueForm, root + L"\\Known Packages", k.bpl, k.description});
        calls.push_back({valueForm, root + L"\\Environment Variables", L"OrnDEV", r.suiteFolder});
    }
    for (const auto& a : InstallPathAdditions(r))
        for (const auto& item : a.items) calls.push_back({itemForm, L"HKEY_CURRENT_USER\\" + a.key, a.valueName, item});
    // The script hands each over whole: as a quoted argument, or escaped
    // where quoting or its code page would change it (RegistryScript).
    return calls;
}

OutputFolders OutputFoldersFor(const std::wstring& suiteFolder, const std::wstring& suffix,
                               const std::wstring& platform) {
    const std::wstring root = suiteFolder + L"\\Library\\" + suffix + L"\\" + platform;
    return {root + L"\\BPL", root + L"\\DCP", root + L"\\DCU"};
}

std::vector<KnownPackage> KnownPackages(const SuiteRelease& release, const BuildPlan& plan, const ScriptRequest& r) {
    std::vector<KnownPackage> out;
    if (!r.win32) return out;
    const OutputFolders f = OutputFoldersFor(r.suiteFolder, r.suffix, L"Win32");
    for (size_t i : plan.order) {
        const PackageFile& p = release.packages[i];
        if (!p.IsRegistered()) continue;
        out.push_back({f.bpl + L"\\" + p.BplFileName(r.packageVersion),
                       p.source.description.empty() ? p.name : p.source.description});
    }
    return out;
}

std::vector<PathAddition> InstallPathAdditions(const ScriptRequest& r) {
    std::vector<PathAddition> out;
    for (const Platform& p : Platforms(r)) {
        const OutputFolders f = OutputFoldersFor(r.suiteFolder, r.suffix, p.name);
        const std::wstring library = r.ideKey + L"\\Library\\" + p.name;
        // The IDE is a 32-bit program: only its own packages' folder goes on its Path.
        if (p.tag[0] == 0) out.push_back({r.ideKey + L"\\Environment Variables", L"Path", {f.bpl}});
        out.push_back({library, L"Search Path", {f.bpl, f.dcp, f.dcu}});
        PathAddition browsing{library, L"Browsing Path", {}};
        for (const wchar_t* folder : kCopyOrder) browsing.items.push_back(BrowsingItem(folder));
        out.push_back(browsing);
    }
    return out;
}

std::wstring PathLimitMessage(const std::wstring& version, const PathLimitBreach& b) {
    return L"Dev的" + version + L"版本安装后，" + b.key + L"中的\"" + b.valueName + L"\"将有" +
           std::to_wstring(b.length) + L"个字符，超出了32000个字符的限制，此版本未安装！！";
}

std::wstring GenerateCompileScript(const SuiteRelease& release, const BuildPlan& plan, const ScriptRequest& r) {
    const std::vector<Platform> platforms = Platforms(r);
    size_t total = 0;
    for (const Platform& p : platforms)
        for (size_t i : plan.order) total += p.tag[0] == 0 || plan.win64[i];

    Lines s;
    Header(s);
    s.Add(L"rem -$L+表示添加Local symbols，-$D+表示添加Debug information，这两项的目的是使Browsing path生效");
    s.Add(L"set " + Quoted(L"DevPath=" + r.suiteFolder));
    for (const Platform& p : platforms) PlatformVariables(s, p, r.suffix, r.suiteFolder);

    // Compiling takes the bar to 80, the copies to 99.
    size_t done = 0;
    for (const Platform& p : platforms) {
        const bool is64 = p.tag[0] != 0;
        const std::wstring t = p.tag;
        std::wstring folder;
        for (size_t i : plan.order) {
            if (is64 && !plan.win64[i]) continue;
            const PackageFile& pkg = release.packages[i];
            if (pkg.folder != folder) {
                folder = pkg.folder;
                s.Add(L"");
                Banner(s, folder + (is64 ? L" Win64" : L""));
            }
            const std::wstring sources = L"\"%DevPath%\\" + folder + L"\\Sources\"";
            s.Add(L"\"%dcc" + std::wstring(is64 ? L"64" : L"32") + L"%\" \"%DevPath%\\" + folder + L"\\Packages\\" +
                  pkg.name + L".dpk\" -B -U" + sources + L" -R" + sources + L" %CompilerOptions" + t + L"%");
            s.Position(3 + (int)(++done * 77 / total));
        }
    }
    s.Add(L"");
    for (size_t n = 0; n < platforms.size(); ++n) {
        const int base = 80 + (int)(n * 19 / platforms.size()), span = (int)(19 / platforms.size());
        Copies(s, r.suiteFolder, platforms[n], base + span / 2, base + span);
    }
    s.Position(100);
    s.Add(L"echo 编译完成！感谢使用！--Kestrune");
    return s.Text();
}

std::vector<std::wstring> CompileOutputFolders(const ScriptRequest& r) {
    std::vector<std::wstring> folders;
    for (const Platform& p : Platforms(r)) {
        const OutputFolders f = OutputFoldersFor(r.suiteFolder, r.suffix, p.name);
        folders.insert(folders.end(), {f.bpl, f.dcp, f.dcu});
    }
    return folders;
}

std::vector<BuildStep> GenerateCompileSteps(const SuiteRelease& release, const BuildPlan& plan,
                                            const ScriptRequest& r) {
    std::vector<BuildStep> steps;
    for (const Platform& p : Platforms(r)) {
        const bool is64 = p.tag[0] != 0;
        const OutputFolders f = OutputFoldersFor(r.suiteFolder, r.suffix, p.name);
        // The same switches as the compile script's CompilerOptions.
        const std::wstring options = L" -$L+ -$D+ -$C+ -$Y+ -U" + Argument(f.dcu) + L" -R" + Argument(f.dcu) +
                                     L" -N0" + Argument(f.dcp) + L" -NH" + Argument(f.dcp) + L" -NO" +
                                     Argument(f.dcp) + L" -NB" + Argument(f.dcp) + L" -LE" + Argument(f.bpl) +
                                     L" -LN" + Argument(f.dcp) + L" " + kNamespaces;
        // The copies first: they need nothing and run beside the whole build.
        Lines s;
        Header(s);
        Copies(s, r.suiteFolder, p, 0, 0);
        // The copies name their target through the platform's variable.
        steps.push_back({p.name, kCopyStepName, {},
                         tk::ReplaceAll(s.Text(), L"\"%SearchPath" + std::wstring(p.tag) + L"%\"", Quoted(f.dcu)), {}, {},
                         10});
        std::vector<size_t> stepOf(release.packages.size(), SIZE_MAX);
        for (size_t i : plan.order) {
            if (is64 && !plan.win64[i]) continue;
            const PackageFile& pkg = release.packages[i];
            const std::wstring folder = r.suiteFolder + L"\\" + pkg.folder;
            const std::wstring sources = Argument(folder + L"\\Sources");
            BuildStep step{p.name, pkg.name,
                           Argument(p.compiler) + L" " + Argument(folder + L"\\Packages\\" + pkg.name + L".dpk") +
                               L" -B -U" + sources + L" -R" + sources + options,
                           {}, {}, {}};
            step.outputs = {f.bpl + L"\\" + pkg.BplFileName(r.packageVersion), f.dcp + L"\\" + pkg.name + L".dcp",
                            f.dcp + L"\\" + pkg.name + L".bpi"};
            for (size_t need : plan.needs[i])
                if (stepOf[need] != SIZE_MAX) step.needs.push_back(stepOf[need]);
            stepOf[i] = steps.size();
            steps.push_back(std::move(step));
        }
    }
    return steps;
}

std::wstring GenerateInstallScript(const SuiteRelease& release, const BuildPlan& plan, const ScriptRequest& r) {
    return RegistryScript(release, plan, r, false);
}

std::wstring GenerateUnInstallScript(const SuiteRelease& release, const BuildPlan& plan, const ScriptRequest& r) {
    return RegistryScript(release, plan, r, true);
}
