/*
 * Predicts which registered packages an IDE would fail to load, and why, without loading any of
 * them. Check builds a Checker, which reads the IDE's registry lists, expands their macros,
 * rebuilds the module search order and then follows each listed package through its imports and
 * required packages. The files found are parsed as PE images and tested for platform, package
 * information, exports and duplicate units. Modules, folder listings and faults are cached across
 * the whole run, since the packages share one simulated process. The resulting findings are turned
 * into text by FindingLine and CountLine.
 */
#include "environment/PackageLoad.h"

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <set>

#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "environment/DelphiVersion.h"
#include "environment/IdePlatforms.h"
#include "files/PeImage.h"
#include "registry/ListValue.h"

namespace load {

namespace {

// The form in which paths, module names, unit names and variable names are stored and compared; a
// map lookup that skips it misses entries written in another case.
std::wstring Key(const std::wstring& s) { return base::LowerAscii(s); }

// Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
// returned.
std::wstring FileNameOf(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

// Folders carry their closing backslash from here on, since file names are appended directly. An
// empty folder stays empty and does not become the root.
std::wstring WithSlash(std::wstring p) {
    if (!p.empty() && p.back() != L'\\') p += L'\\';
    return p;
}

std::wstring Wide(const std::string& s) {
    // Names: UTF-8, else the ANSI code page.
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), (int)s.size(), nullptr, 0);
    // Invalid UTF-8 makes the conversion return 0, but so does an empty string, hence the separate
    // test for it.
    return base::ToWide(s, n > 0 || s.empty() ? CP_UTF8 : CP_ACP);
}

bool IsFile(const std::wstring& path) {
    const DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// ---- The registry, read only -------------------------------------------------

using Values = std::vector<std::pair<std::wstring, std::wstring>>;  // name, text (in the key's order)

// No value means the key did not open; an empty list means it opened but gave nothing. ReadList
// depends on that difference. The 32-bit view is read for both kinds of IDE.
std::optional<Values> ReadKey(HKEY root, const std::wstring& path) {
    base::UniqueKey key;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, key.put()) != ERROR_SUCCESS)
        return std::nullopt;
    Values values;
    DWORD count = 0, maxName = 0, maxData = 0;
    if (::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName,
                           &maxData, nullptr, nullptr) != ERROR_SUCCESS)
        return values;
    for (DWORD i = 0; i < count; ++i) {
        // The name length reported by the registry leaves out the terminator, so one character is
        // added. A value that has outgrown these sizes since the query fails to enumerate and is
        // skipped.
        std::wstring name(maxName + 1, L'\0');
        std::vector<BYTE> data(maxData + 2);
        DWORD nameLen = maxName + 1, size = maxData, type = 0;
        if (::RegEnumValueW(key.get(), i, name.data(), &nameLen, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            continue;
        name.resize(nameLen);
        std::wstring text;
        // Values of other types keep their name with an empty text, because for some lists the
        // name is what counts.
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            text.assign(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
            // Registry text may or may not be stored with its terminator: 8 bytes holding "abc"
            // and a null give 4 characters, cut here to 3.
            text.resize(wcsnlen(text.c_str(), text.size()));
        }
        values.emplace_back(std::move(name), std::move(text));
    }
    return values;
}

// The current user's key, else the machine's (the IDE copies it over at its first start).
Values ReadList(const std::wstring& path) {
    // A user key that opens wins even if it holds no values; the two lists are not merged.
    if (auto v = ReadKey(HKEY_CURRENT_USER, path)) return *v;
    if (auto v = ReadKey(HKEY_LOCAL_MACHINE, path)) return *v;
    return {};
}

std::wstring ReadText(const std::wstring& key, const std::wstring& name) {
    for (const auto& [n, text] : ReadList(key))
        if (Key(n) == Key(name)) return text;
    return {};
}

// ---- Macros and the search order ---------------------------------------------------

using Variables = std::map<std::wstring, std::wstring>;  // lower-case name: value

// One pass from left to right; inserted values are not scanned again. An undefined macro stays as
// written, so that Unexpanded can find it later: with bds = C:\S, "$(BDS)\Bin\$(X)" becomes
// "C:\S\Bin\$(X)".
std::wstring Expand(const std::wstring& text, const Variables& vars) {
    std::wstring out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find(L"$(", i);
        if (open == std::wstring::npos) break;
        const size_t close = text.find(L')', open + 2);
        if (close == std::wstring::npos) break;
        out += text.substr(i, open - i);
        const auto it = vars.find(Key(text.substr(open + 2, close - open - 2)));
        out += it == vars.end() ? text.substr(open, close - open + 1) : it->second;
        i = close + 1;
    }
    return out + text.substr(i);
}

// The first macro Expand left behind, for the message; if its bracket is never closed, the rest of
// the text. Empty means that the path is fully expanded.
std::wstring Unexpanded(const std::wstring& expanded) {
    const size_t open = expanded.find(L"$(");
    if (open == std::wstring::npos) return {};
    const size_t close = expanded.find(L')', open);
    return expanded.substr(open, close == std::wstring::npos ? std::wstring::npos : close - open + 1);
}

std::vector<std::wstring> SplitPath(const std::wstring& list) {
    std::vector<std::wstring> items;
    for (const std::wstring& part : listvalue::SplitList(list)) {
        std::wstring item = base::Trim(part);
        if (item.size() > 1 && item.front() == L'"' && item.back() == L'"') item = item.substr(1, item.size() - 2);
        // An item with a macro left in it names no real folder and is dropped, as are empty items
        // from doubled semicolons.
        if (!item.empty() && item.find(L"$(") == std::wstring::npos) items.push_back(WithSlash(item));
    }
    return items;
}

std::wstring SystemFolder(bool ide64) {
    wchar_t buf[MAX_PATH];
    if (ide64) {
        // A 32-bit program sees System32 as SysWOW64; the 64-bit IDE's is the real one.
        BOOL wow = FALSE;
        const UINT n = ::GetWindowsDirectoryW(buf, MAX_PATH);
        const std::wstring native = WithSlash(std::wstring(buf, n)) + L"Sysnative\\";
        // Sysnative is visible only to a 32-bit process on 64-bit Windows; otherwise the plain
        // system directory below is used.
        if (::IsWow64Process(::GetCurrentProcess(), &wow) && wow &&
            ::GetFileAttributesW(native.c_str()) != INVALID_FILE_ATTRIBUTES)
            return native;
    }
    const UINT n = ::GetSystemDirectoryW(buf, MAX_PATH);
    return WithSlash(std::wstring(buf, n));
}

std::wstring WindowsFolder() {
    wchar_t buf[MAX_PATH];
    return WithSlash(std::wstring(buf, ::GetWindowsDirectoryW(buf, MAX_PATH)));
}

// The file names are in the values' data, not in the values' names, so the text is what gets
// collected.
std::set<std::wstring> KnownDlls() {
    std::set<std::wstring> names;
    if (auto v = ReadKey(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\KnownDLLs"))
        for (const auto& [name, text] : *v)
            if (!text.empty()) names.insert(Key(text));
    return names;
}

// ---- The check -----------------------------------------------------------------------

struct Module {
    std::wstring path;  // empty: not found
    // While this is false, `problem` tells why and the contents of `image` are not used.
    bool read = false;
    pe::Image image;
    std::string problem;
};

// Simulates one IDE process for one run. The lists are worked through in order, and loaded_,
// units_ and moduleFaults_ carry what earlier packages brought in over to later ones. Run moves
// the findings out at its end, so an object serves one call. It keeps a reference to the Ide,
// which must outlive it.
class Checker {
public:
    explicit Checker(const Ide& ide) : ide_(ide), name_(IdeName(ide)) {}

    Result Run() {
        const std::wstring base = DelphiVersion::RegistryBaseKey(ide_.version);
        const std::wstring suffix = ide_.ide64 ? Ide64ListSuffix : L"";
        root_ = ReadText(base, L"RootDir");
        // Cuts the four characters of "bin\": "C:\S\bin\" gives "C:\S\". It is used when the
        // registry names no RootDir.
        const std::wstring fromExe = ide_.exeFolder.size() > 4 ? ide_.exeFolder.substr(0, ide_.exeFolder.size() - 4) : L"";
        if (root_.empty()) root_ = fromExe;
        root_ = WithSlash(root_);
        bin_ = ide_.ide64 ? root_ + L"bin64\\" : WithSlash(ide_.exeFolder);
        // The order matters: SetVariables needs root_ with its closing backslash, SetSearchOrder
        // needs the variables, and the lists below need both.
        SetVariables(base);
        SetSearchOrder();
        machine_ = ide_.ide64 ? pe::kMachineAmd64 : pe::kMachineI386;

        std::set<std::wstring> disabled;
        // Disabled names are expanded like the listed ones, so that "$(BDS)\Bin\a.bpl" here also
        // matches an entry written as a full path.
        for (const auto& [name, text] : ReadList(base + L"\\" + DisabledPackagesKey + suffix))
            disabled.insert(Key(Expand(name, vars_)));
        const bool underscore = ide_.version != L"d7";
        Result result;
        // The IDE's own packages go first. This order decides which file a module name is bound to
        // and which of two packages holding the same unit is reported as the second.
        for (const std::wstring& list : {KnownIdePackagesKey, KnownPackagesKey}) {
            for (const auto& [name, description] : ReadList(base + L"\\" + list + suffix)) {
                const std::wstring path = Expand(name, vars_);
                if (disabled.count(Key(path)) || (underscore && description.rfind(kUnloadedMark, 0) == 0)) continue;
                // Counted after the filter, so disabled and marked packages are not part of the
                // total.
                ++result.listed;
                std::set<size_t> faults;
                // The set holds indexes into findings_. A package that meets the same fault by
                // several routes therefore counts once for it, and once in notLoaded however many
                // faults it has.
                sink_ = &faults;
                LoadListed(path);
                sink_ = nullptr;
                for (size_t i : faults) ++findings_[i].packages;
                if (!faults.empty()) ++result.notLoaded;
            }
        }
        result.findings = std::move(findings_);
        return result;
    }

private:
    void SetVariables(const std::wstring& base) {
        for (const auto& [name, value] : ProcessEnvironment()) vars_[Key(name)] = value;
        // Drops the closing backslash. For an empty root the length wraps to the largest value and
        // substr still returns an empty text.
        std::wstring rootNoSlash = root_.substr(0, root_.size() - 1);
        vars_[ide_.version == L"d7" ? L"delphi" : L"bds"] = rootNoSlash;
        vars_[L"bdsbin"] = rootNoSlash + L"\\bin";
        vars_[L"bdslib"] = rootNoSlash + L"\\lib";
        const std::wstring documents = IdePlatforms::PublicDocumentsFolder();
        if (!documents.empty() && ide_.version != L"d7")
            vars_[L"bdscommondir"] = IdePlatforms::StudioFolder(documents, ide_.version);
        // The user's overrides come last and win; they may name the others.
        std::vector<std::wstring> keys = {base + L"\\" + EnvironmentKey};
        if (ide_.ide64 && kIde64ReadsOwnEnvironment) keys.push_back(base + L"\\" + EnvironmentKey + Ide64ListSuffix);
        for (const auto& key : keys)
            for (const auto& [name, value] : ReadList(key)) {
                // Kept unexpanded, because SetSearchOrder must still see whether the user's Path
                // refers to $(PATH).
                if (Key(name) == L"path") pathOverride_ = value;
                // Each value is expanded with what is known so far, so an override can use the
                // variables set above and those listed before it, but not later ones.
                vars_[Key(name)] = Expand(value, vars_);
            }
    }

    static Values ProcessEnvironment() {
        Values env;
        wchar_t* block = ::GetEnvironmentStringsW();
        if (!block) return env;
        // The block is a run of zero-terminated strings closed by an empty one.
        for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
            const std::wstring entry = p;
            // The search starts at 1 because Windows keeps entries such as "=C:=C:\X", whose name
            // itself begins with an equals sign; the name becomes "=C:".
            const size_t eq = entry.find(L'=', 1);
            if (eq != std::wstring::npos) env.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
        }
        ::FreeEnvironmentStringsW(block);
        return env;
    }

    void SetSearchOrder() {
        // bin_ must stay the first entry: Find inserts the importing module's folder right behind
        // it.
        order_ = {bin_, SystemFolder(ide_.ide64), WindowsFolder()};
        const auto common = vars_.find(L"bdscommondir");
        if (kIdeBplFolderOnPath && common != vars_.end())
            order_.push_back(WithSlash(common->second) + (ide_.ide64 ? Ide64PackageFolder : IdeBplFolder32) + L"\\");
        // The override first, then the user's and the system's Path (the
        // process environment), unless the override names it itself.
        const std::wstring processPath = ProcessPath();
        std::wstring path = pathOverride_.empty() ? processPath : Expand(pathOverride_, vars_);
        if (!pathOverride_.empty() && Key(pathOverride_).find(L"$(path)") == std::wstring::npos)
            path += L";" + processPath;
        for (auto& item : SplitPath(path)) order_.push_back(std::move(item));
        knownDlls_ = KnownDlls();
    }

    static std::wstring ProcessPath() {
        // This length includes the terminator, while the second call returns the length without
        // it, which trims the text. An unset PATH gives 0 and an empty result.
        const DWORD n = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
        std::wstring v(n, L'\0');
        v.resize(::GetEnvironmentVariableW(L"PATH", v.data(), n));
        return v;
    }

    bool Ours(const std::wstring& path) const {
        // The closing backslash keeps a folder "C:\K" from claiming "C:\K2\a.bpl".
        for (const auto& f : ide_.ourFolders)
            if (Key(path).rfind(Key(WithSlash(f)), 0) == 0) return true;
        for (const auto& f : ide_.ourFiles)
            if (Key(f) == Key(path)) return true;
        return false;
    }
    const std::wstring* OurFileNamed(const std::wstring& name) {
        // Filled at first use. If two of our files share a name, emplace keeps the first. The
        // returned pointer stays valid, since map nodes do not move.
        if (ourByName_.empty())
            for (const auto& f : ide_.ourFiles) ourByName_.emplace(Key(FileNameOf(f)), f);
        const auto it = ourByName_.find(Key(name));
        return it == ourByName_.end() ? nullptr : &it->second;
    }

    // Whether the folder holds a file of that name: each folder of the order
    // is listed once, not asked once per module.
    bool InFolder(const std::wstring& folder, const std::wstring& name) {
        auto [it, added] = listings_.try_emplace(Key(folder));
        if (added) {
            WIN32_FIND_DATAW fd;
            HANDLE find = ::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                             nullptr, FIND_FIRST_EX_LARGE_FETCH);
            // A folder that cannot be listed keeps its empty set, so it counts as holding nothing
            // and is not tried again. `folder` must end in a backslash for the pattern to be
            // right.
            if (find != INVALID_HANDLE_VALUE) {
                do {
                    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) it->second.insert(Key(fd.cFileName));
                } while (::FindNextFileW(find, &fd));
                ::FindClose(find);
            }
        }
        return it->second.count(Key(name)) != 0;
    }

    // Parses a file once and remembers failures too. The modules live on the heap, so the
    // reference a caller holds survives the entries that deeper imports add.
    Module& Read(const std::wstring& path) {
        auto& m = files_[Key(path)];
        if (!m) {
            m = std::make_unique<Module>();
            m->path = path;
            m->read = pe::ReadFile(path, pe::Depth::Everything, m->image, m->problem);
        }
        return *m;
    }

    // A fault of a shared module is told once, with the listed package
    // that first meets it; every listed package it stops counts it.
    void Add(Kind kind, const std::wstring& path, const std::wstring& found, const std::wstring& ideSays,
             const std::wstring& cause, const std::wstring& advice) {
        // The identity of a fault leaves out the package that met it. Two packages needing the
        // same missing x.dll yield one finding, whose package count Run raises to 2.
        const std::wstring id = std::to_wstring((int)kind) + L"|" + Key(path) + L"|" + Key(found);
        auto [it, added] = told_.try_emplace(id, findings_.size());
        // The index stored just above was taken before this push, so it is that of the new entry.
        // Later meetings keep the first texts and only add the index to the sink.
        if (added) findings_.push_back({name_, kind, listed_, !Ours(listed_), path, found, ideSays, cause, advice, 0});
        if (sink_) sink_->insert(it->second);
    }

    std::wstring CantLoad() const { return L"Can't load package " + listed_ + L". "; }
    std::wstring Platform(uint16_t machine) const {
        return machine == pe::kMachineAmd64 ? L"64位" : machine == pe::kMachineI386 ? L"32位" : L"其他平台";
    }
    std::wstring CompileAdvice() const {
        return L"运行 Kestrune compile --ide " + ide_.version + (ide_.ide64 ? L" --win64" : L"") +
               L"，再运行 Kestrune install --ide " + ide_.version + (ide_.ide64 ? L" --win64" : L"");
    }
    std::wstring UserAdvice() const { return L"这是用户自己的包，Kestrune不会改动它；请在IDE的Component > Install Packages中处理"; }

    void LoadListed(const std::wstring& path) {
        listed_ = path;
        const bool ours = Ours(path);
        // Tested before the file, because a path with a macro left in it cannot exist and would be
        // reported as merely missing.
        if (const std::wstring macro = Unexpanded(path); !macro.empty()) {
            Add(Kind::UnexpandedMacro, path, L"", CantLoad() + L"The specified module could not be found.",
                L"路径中的" + macro + L"没有定义（IDE的Environment Variables与系统环境中都没有）",
                L"在IDE的Tools > Options > Environment Variables中定义" + macro + L"，或改正该包的路径");
            return;
        }
        if (!IsFile(path)) {
            Add(Kind::MissingFile, path, L"", CantLoad() + L"The specified module could not be found.",
                L"已登记的包文件不存在", ours ? CompileAdvice() : UserAdvice());
            return;
        }
        // Entered before the package's imports are followed, so a module that needs this name gets
        // this file. A later listed package of the same file name replaces the entry.
        loaded_[Key(FileNameOf(path))] = path;
        LoadModule(Read(path), true);
    }

    // The module and, first, everything it imports and requires; once per
    // process, as the loader does: a later need of it meets its faults again.
    void LoadModule(Module& m, bool listed) {
        const std::wstring key = Key(m.path);
        if (auto it = moduleFaults_.find(key); it != moduleFaults_.end()) {
            if (sink_) sink_->insert(it->second.begin(), it->second.end());
            return;
        }
        // For A importing B importing A, the inner visit of A finds this entry, still empty, and
        // returns at once.
        moduleFaults_[key];  // a cycle of imports ends here
        std::set<size_t> faults;
        // Visits nest, so the outer sink is put aside. Faults are gathered in a set of their own
        // first, then passed up to the importer and cached for later needs of this module.
        std::set<size_t>* outer = sink_;
        sink_ = &faults;
        Visit(m, listed);
        sink_ = outer;
        if (sink_) sink_->insert(faults.begin(), faults.end());
        moduleFaults_[key] = std::move(faults);
    }

    // The tests run in order and the first failure ends the visit, so imports are followed only
    // for a module that is itself acceptable.
    void Visit(Module& m, bool listed) {
        const std::wstring shown = m.path;
        if (!m.read) {
            Add(Kind::NotAPackage, shown, L"", CantLoad() + L"Invalid package file '" + shown + L"'",
                L"该文件不是可加载的模块（" + Wide(m.problem) + L"）",
                Ours(shown) ? CompileAdvice() : L"删除或替换该文件");
            return;
        }
        if (m.image.machine != machine_) {
            const bool wantWin64 = machine_ == pe::kMachineAmd64;
            // The same mismatch has two kinds: a listed package must be exchanged, while for a
            // dependency the wrong copy was found first and the search order is at issue.
            Add(listed ? Kind::WrongPlatform : Kind::ModuleWrongPlatform, shown, listed ? L"" : shown,
                CantLoad() + L"%1 is not a valid Win32 application.",
                L"此文件是" + Platform(m.image.machine) + L"的，" + name_ + L"需要" + Platform(machine_) + L"的文件",
                listed ? (Ours(shown) ? CompileAdvice() + (wantWin64 ? L"" : L"（32位IDE只能加载32位的包；也可去掉“同时编译64位”后重新安装）")
                                      : L"换成" + Platform(machine_) + L"的同名包，或从IDE的包列表中移除它")
                       : L"删除或重命名" + shown + L"，或把" + Platform(machine_) + L"文件所在的文件夹放到Path中它的前面");
            return;
        }
        // This test and the next apply to listed packages only; a dependency may be an ordinary
        // DLL.
        if (listed && !m.image.hasPackageInfo) {
            Add(Kind::NotAPackage, shown, L"",
                CantLoad() + L"Cannot access package information for package '" + shown + L"'",
                L"该文件没有包信息（PACKAGEINFO），不是Delphi包", Ours(shown) ? CompileAdvice() : L"从IDE的包列表中移除它");
            return;
        }
        if (listed && !m.image.Exports("Initialize")) {
            Add(Kind::NotAPackage, shown, L"", CantLoad() + L"Invalid package file '" + shown + L"'",
                L"该文件不导出Initialize，不是Delphi包", Ours(shown) ? CompileAdvice() : L"从IDE的包列表中移除它");
            return;
        }
        // What it imports, then what it required and imports nothing from.
        std::vector<std::pair<std::wstring, const std::vector<std::string>*>> needs;
        std::set<std::wstring> named;
        for (const pe::Import& imp : m.image.imports) {
            // Only a pointer to the function list is kept; it stays good because the parsed image
            // is held in files_ for the whole run.
            needs.push_back({Wide(imp.module), &imp.functions});
            named.insert(Key(Wide(imp.module)));
        }
        static const std::vector<std::string> none;
        // `named` already holds the imports, so a required package that is also imported is not
        // followed twice. The others have no functions to check and share the empty list.
        if (m.image.hasPackageInfo)
            for (const std::string& r : m.image.package.required)
                if (named.insert(Key(Wide(r))).second) needs.push_back({Wide(r), &none});
        for (const auto& [module, functions] : needs) Import(m, module, *functions);
        // Done after the imports, so the units of required packages are recorded first and a clash
        // is reported against the package that depends on them.
        if (m.image.hasPackageInfo) Units(m);
    }

    bool Virtual(const std::wstring& module) const {
        // Only the module name is lower-cased, so the prefixes themselves must be in lower case.
        for (const auto& prefix : VirtualModulePrefixes)
            if (Key(module).rfind(prefix, 0) == 0) return true;
        return false;
    }

    // Where the process finds a module of that name; for one of the suite's
    // files, the other copies met before it on the way.
    std::wstring Find(const std::wstring& module, const std::wstring& from, const std::wstring* ours,
                      std::vector<std::wstring>& earlier) {
        const std::wstring name = Key(module);
        // A name already loaded in the process wins over any folder. If that file is not our copy,
        // it is reported as an earlier one.
        if (auto it = loaded_.find(name); it != loaded_.end()) {
            if (ours && Key(it->second) != Key(*ours)) earlier.push_back(it->second);
            return it->second;
        }
        // Known DLLs come from the system folder whatever the search order says, and are not
        // looked up on disk.
        if (knownDlls_.count(name)) return SystemFolder(ide_.ide64) + module;
        std::vector<std::wstring> folders = order_;
        // The importer's folder goes second, behind the executable's.
        if (kSearchesPackageFolder) folders.insert(folders.begin() + 1, from.substr(0, from.find_last_of(L'\\') + 1));
        std::wstring found;
        for (const auto& folder : folders) {
            if (!InFolder(folder, module)) continue;
            const std::wstring candidate = folder + module;
            if (found.empty()) found = candidate;
            // For a foreign module the first hit ends the search. For one of ours it goes on until
            // our copy: with copies in A and B and ours in C, `found` is the one in A and
            // `earlier` holds A and B.
            if (!ours || Key(candidate) == Key(*ours)) break;
            earlier.push_back(candidate);
        }
        return found;
    }

    void Import(Module& importer, const std::wstring& module, const std::vector<std::string>& functions) {
        if (Virtual(module)) return;
        const std::wstring* ours = OurFileNamed(module);
        std::vector<std::wstring> earlier;
        const std::wstring found = Find(module, importer.path, ours, earlier);
        // Reported without returning, since the copy that would really be loaded must still be
        // checked for platform and exports.
        if (ours && !earlier.empty()) {
            std::wstring copies;
            for (const auto& e : earlier) copies += (copies.empty() ? L"" : L"、") + e;
            Add(Kind::OtherCopyFirst, *ours, found, CantLoad() + L"（IDE加载的是" + found + L"，不是Kestrune登记的那个）",
                L"在搜索顺序上" + *ours + L"之前找到了同名的另一份：" + copies,
                L"删除或重命名较早的副本：" + copies);
        }
        if (found.empty()) {
            Add(Kind::MissingModule, module, L"", CantLoad() + L"The specified module could not be found.",
                FileNameOf(importer.path) + L"需要的" + module + L"不在" + name_ + L"的搜索路径上（bin、系统目录、Windows目录、Path）",
                ours || Ours(importer.path) ? CompileAdvice()
                                            : L"把" + module + L"所在的文件夹加入IDE的Environment Variables中的Path");
            return;
        }
        // Bound before the dependency is visited, so that its own imports of this name resolve to
        // the same file.
        loaded_.emplace(Key(module), found);
        Module& dep = Read(found);
        // With an unreadable or foreign-platform file the exports say nothing; LoadModule below
        // reports the real cause.
        if (dep.read && dep.image.machine == machine_)
            for (const std::string& f : functions) {
                if (f.empty() || f[0] == '#' || dep.image.Exports(f)) continue;
                // The function's name is not part of the fault's identity, so importers that miss
                // different functions in the same copy share one finding. One missing function
                // already stops an importer, hence the break.
                Add(Kind::MissingExport, module, found,
                    L"Entry Point Not Found: The procedure entry point " + Wide(f) +
                        L" could not be located in the dynamic link library " + module + L".",
                    L"找到的" + found + L"不导出" + FileNameOf(importer.path) + L"所需的" + Wide(f) +
                        L"（较旧或另一版本的副本）",
                    (ours ? L"" : L"删除或重命名旧副本" + found + L"，或") + CompileAdvice());
                break;
            }
        LoadModule(dep, false);
    }

    void Units(const Module& m) {
        // The flag silences the report for this package, but its units are still recorded, so a
        // later package without the flag is compared with them.
        const bool skip = (m.image.package.flags & pe::kPackageSkipDuplicateCheck) != 0;
        for (const pe::PackageUnit& u : m.image.package.contains) {
            if (u.flags & (pe::kUnitPackage | pe::kUnitWeak)) continue;
            const std::wstring unit = Wide(u.name);
            // Delphi links a SysInit into every package, so its repetition is no conflict.
            if (Key(unit) == Key(kSysInitUnit)) continue;
            // The first holder stays recorded, so a third package with the same unit is compared
            // with the first, not with the second.
            auto [it, added] = units_.emplace(Key(unit), m.path);
            if (added || skip || Key(it->second) == Key(m.path)) continue;
            const std::wstring x = FileNameOf(m.path), z = FileNameOf(it->second);
            auto stem = [](const std::wstring& f) { return f.substr(0, f.rfind(L'.')); };
            Add(Kind::DuplicateUnit, m.path, it->second,
                L"Cannot load package '" + stem(x) + L".'  It contains unit '" + unit +
                    (ide_.version == L"d7" ? L",'which" : L"', which") + L" is also contained in package '" +
                    stem(z) + L"'",
                L"单元" + unit + L"同时在" + m.path + L"和" + it->second + L"中，两个包一起加载",
                L"从IDE中移除其中一个包（Component > Install Packages），或只登记其一");
        }
    }

    const Ide& ide_;
    // listed_ is the package from the registry being followed. It stays the same through the
    // nested imports, so that messages about a deep dependency still name the package the IDE was
    // asked to load.
    std::wstring name_, root_, bin_, pathOverride_, listed_;
    uint16_t machine_ = 0;
    Variables vars_;
    std::vector<std::wstring> order_;
    std::set<std::wstring> knownDlls_;
    std::map<std::wstring, std::unique_ptr<Module>> files_;
    std::map<std::wstring, std::wstring> ourByName_;            // file name: our file
    std::map<std::wstring, std::set<std::wstring>> listings_;  // folder: its files' names
    std::map<std::wstring, std::wstring> loaded_;  // module name: its file
    std::map<std::wstring, std::wstring> units_;   // unit: the package that holds it
    std::map<std::wstring, std::set<size_t>> moduleFaults_;  // a module's faults and those of all it needs
    // Null between packages, when Add still records a finding but counts it for no package.
    std::set<size_t>* sink_ = nullptr;                       // where the faults met now are gathered
    std::vector<Finding> findings_;
    // The identity built in Add, mapped to the index in findings_; entries there must not be
    // removed or reordered during a run.
    std::map<std::wstring, size_t> told_;
};

}  // namespace

std::wstring IdeName(const Ide& ide) { return ide.version + (ide.ide64 ? L" 64位" : L""); }

std::wstring KindName(Kind kind) {
    // There is no default case, so a compiler can warn about a Kind left out; a value outside the
    // enumeration gives an empty name.
    switch (kind) {
    case Kind::MissingFile: return L"missing-file";
    case Kind::UnexpandedMacro: return L"unexpanded-macro";
    case Kind::NotAPackage: return L"not-a-package";
    case Kind::WrongPlatform: return L"wrong-platform";
    case Kind::MissingModule: return L"missing-module";
    case Kind::ModuleWrongPlatform: return L"module-wrong-platform";
    case Kind::OtherCopyFirst: return L"other-copy-first";
    case Kind::MissingExport: return L"missing-export";
    case Kind::DuplicateUnit: return L"duplicate-unit";
    case Kind::Drift: return L"drift";
    }
    return L"";
}

// A fresh Checker per call, so nothing loaded for one IDE influences the next.
Result Check(const Ide& ide) { return Checker(ide).Run(); }

std::wstring FindingLine(const Finding& f) {
    // Drift uses the fields differently: `path` is the value present now and `found` the one
    // install wrote, each empty when there is none.
    if (f.kind == Kind::Drift) {
        // A long list value is named well enough by its start.
        auto cut = [](const std::wstring& v) { return v.size() > 160 ? v.substr(0, 160) + L"…" : v; };
        return f.ide + L"：" + f.package + L"——现在：" + (f.path.empty() ? L"值不存在" : L"“" + cut(f.path) + L"”") +
               L"，安装写入的是：" + (f.found.empty() ? L"无此值" : L"“" + cut(f.found) + L"”") + L"；原因：" + f.cause +
               L"；处理：" + f.advice + L"。";
    }
    return f.ide + L"：" + f.package + (f.users ? L"（用户的包）" : L"") + L"——IDE会说：“" + f.ideSays + L"”；原因：" +
           f.cause + L"；处理：" + f.advice + L"。";
}

std::wstring CountLine(const std::wstring& ide, const Result& r) {
    if (r.findings.empty())
        return ide + L"：" + std::to_wstring(r.listed) + L"个包都能加载，没有发现问题。";
    // Findings and packages are counted apart: one missing DLL needed by two packages reads as 1
    // problem and 2 packages not loaded.
    return ide + L"：发现" + std::to_wstring(r.findings.size()) + L"个问题，IDE将无法加载" +
           std::to_wstring(r.notLoaded) + L"个包（共" + std::to_wstring(r.listed) + L"个）。";
}

}  // namespace load
