#include "environment/SuiteRegistration.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <cstdio>

#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "environment/DelphiVersion.h"
#include "environment/IdePlatforms.h"
#include "registry/Registry.h"

namespace {

const wchar_t kEnvironment[] = L"Environment Variables";
const wchar_t kOrnDev[] = L"OrnDEV";
// Names inside the note.
const wchar_t kAbsentKeys[] = L"Absent Keys";
const wchar_t kAbsentValues[] = L"Absent Values";
const wchar_t kSuite[] = L"Suite";
const wchar_t kWin64[] = L"Win64";
const wchar_t kCpp[] = L"Cpp";
const wchar_t kDebugDcu[] = L"DebugDcu";
const wchar_t kKnown[] = L"Known Packages";
const wchar_t kKnown64[] = L"Known Packages x64";
const wchar_t kItems[] = L"Items";
const wchar_t kCopies[] = L"Copies";
// Between the parts of an entry of Items and Copies: no path or value name holds it.
const wchar_t kSeparator = L'|';

using Raw = reg::RegValue;

bool ReadRaw(const std::wstring& key, const std::wstring& name, Raw& out) {
    return reg::LiveRegistry().Read(key, name, out);
}

LONG WriteRaw(const std::wstring& key, const std::wstring& name, const Raw& value) {
    return reg::LiveRegistry().Write(key, name, value);
}

Raw TextValue(DWORD type, const std::wstring& text) { return reg::TextValue(text, type); }

Raw ListValue(const std::vector<std::wstring>& items) {
    std::wstring chars;
    for (const auto& i : items) chars += i + L'\0';
    chars += L'\0';
    Raw r{REG_MULTI_SZ, {}};
    const BYTE* p = reinterpret_cast<const BYTE*>(chars.data());
    r.data.assign(p, p + chars.size() * sizeof(wchar_t));
    return r;
}

std::wstring Text(const Raw& r) {
    std::wstring s(reinterpret_cast<const wchar_t*>(r.data.data()), r.data.size() / sizeof(wchar_t));
    while (!s.empty() && s.back() == L'\0') s.pop_back();
    return s;
}

std::vector<std::wstring> Items(const Raw& r) {
    std::vector<std::wstring> items;
    std::wstring all(reinterpret_cast<const wchar_t*>(r.data.data()), r.data.size() / sizeof(wchar_t));
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(L'\0', start);
        if (end == std::wstring::npos) end = all.size();
        if (end > start) items.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

bool KeyExists(const std::wstring& key) { return reg::LiveRegistry().KeyExists(key); }

// The keys and values the scripts touch, relative to the version's base key.
struct Watched {
    std::vector<std::wstring> keys;                              // parents before children
    std::vector<std::pair<std::wstring, std::wstring>> values;  // key, value name
};

Watched WatchedFor(const std::wstring& version) {
    const bool platform = DelphiVersion::HasPlatformLevel(version);
    const std::wstring library = platform ? L"Library\\Win32" : L"Library";
    Watched w;
    w.keys = {L"Known Packages", kEnvironment, L"Library"};
    if (platform) w.keys.push_back(library);
    w.values = {{kEnvironment, L"Path"}, {library, L"Search Path"}, {library, L"Browsing Path"}};
    // The Win64 option fills Library\Win64 as the Win32 one fills Library\Win32.
    if (DelphiVersion::HasWin64(version)) {
        w.keys.push_back(L"Library\\Win64");
        w.values.push_back({L"Library\\Win64", L"Search Path"});
        w.values.push_back({L"Library\\Win64", L"Browsing Path"});
    }
    // The debug units and the C++Builder files, which only the scripts
    // written from the release build.
    if (!DelphiVersion::UsesTemplates(version)) {
        w.values.push_back({library, DebugDcuPathValue});
        if (DelphiVersion::HasWin64(version)) w.values.push_back({L"Library\\Win64", DebugDcuPathValue});
        w.keys.push_back(L"C++");
        w.keys.push_back(CppPathsKey);
        for (const CppPathValues& v : CppPathValueRows) {
            const std::wstring key = CppPathsKey + L"\\" + v.platform;
            if (v.platform != PlatformName && !DelphiVersion::HasWin64(version)) continue;
            if (std::find(w.keys.begin(), w.keys.end(), key) == w.keys.end()) w.keys.push_back(key);
            w.values.push_back({key, v.includePath});
            w.values.push_back({key, v.libraryPath});
        }
    }
    if (IdePlatforms::CanHaveIde64(version)) w.keys.push_back(KnownPackages64Key);
    return w;
}

std::wstring Base(const std::wstring& version) { return DelphiVersion::RegistryBaseKey(version) + L"\\"; }

std::wstring Folder(std::wstring suite) {
    if (!suite.empty() && suite.back() == L'\\') suite.pop_back();
    return suite;
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() &&
           (a.empty() || ::CompareStringOrdinal(a.data(), (int)a.size(), b.data(), (int)b.size(), TRUE) == CSTR_EQUAL);
}

bool Failed(LONG rc, const std::wstring& what, std::wstring& error) {
    if (rc == ERROR_SUCCESS) return false;
    error = what + L"：" + base::SystemErrorText((DWORD)rc);
    return true;
}

// Text that holds no item: empty, or nothing but separators and blanks.
bool HoldsNothing(const Raw& r) {
    if (r.type != REG_SZ && r.type != REG_EXPAND_SZ) return false;
    for (wchar_t c : Text(r))
        if (c != L';' && c != L' ') return false;
    return true;
}

bool IsList(const Raw& r) {
    if (r.type != REG_MULTI_SZ || r.data.size() % 2) return false;
    const std::wstring all(reinterpret_cast<const wchar_t*>(r.data.data()), r.data.size() / sizeof(wchar_t));
    return all.empty() || all.back() == L'\0';
}

// Key and value names as the registry compares them: letter case aside.
bool SameName(const std::wstring& a, const std::wstring& b) { return SameFolder(a, b); }

bool IsFlag(const Raw& r) {
    return r.type == REG_DWORD && r.data.size() == 4 && r.data[0] <= 1 && !r.data[1] && !r.data[2] && !r.data[3];
}

Raw Flag(bool on) { return Raw{REG_DWORD, {BYTE(on ? 1 : 0), 0, 0, 0}}; }

std::vector<std::wstring> Parts(const std::wstring& entry) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (size_t bar; (bar = entry.find(kSeparator, start)) != std::wstring::npos; start = bar + 1)
        parts.push_back(entry.substr(start, bar - start));
    parts.push_back(entry.substr(start));
    return parts;
}

// The 64-bit IDE's package folder of the version, with a trailing backslash.
std::wstring Ide64Folder(const std::wstring& version) {
    const std::wstring documents = IdePlatforms::PublicDocumentsFolder();
    if (documents.empty()) return {};
    return IdePlatforms::StudioFolder(documents, version) + L"\\" + Ide64PackageFolder + L"\\";
}

// A file right in `folder` (which ends in a backslash), no deeper.
bool InFolder(const std::wstring& path, const std::wstring& folder) {
    if (path.size() <= folder.size() || !SameName(path.substr(0, folder.size()), folder)) return false;
    const std::wstring name = path.substr(folder.size());
    return name.find_first_of(L"\\/:") == std::wstring::npos && name != L"." && name != L"..";
}

bool IsDigest(const std::wstring& d) {
    const size_t dash = d.find(L'-');
    if (dash != 16 || dash + 1 >= d.size()) return false;
    for (size_t i = 0; i < d.size(); ++i)
        if (i != dash && !iswxdigit(d[i])) return false;
    return true;
}

// Why the note is not as Record writes it; empty when it is.
std::wstring NoteProblem(const std::wstring& version, reg::RegistryTarget& t) {
    const std::wstring record = SuiteRegistration::RecordKey(version);
    const Watched w = WatchedFor(version);
    Raw r;
    if (t.Read(record, kSuite, r) && (r.type != REG_SZ || !reg::IsExactText(r) || Text(r).empty()))
        return L"Suite 不是目录文本";
    if (t.Read(record, kOrnDev, r) && ((r.type != REG_SZ && r.type != REG_EXPAND_SZ) || !reg::IsExactText(r)))
        return L"OrnDEV 不是文本（类型 " + std::to_wstring(r.type) + L"）";
    if (t.Read(record, kWin64, r) && !IsFlag(r)) return L"Win64 不是 0 或 1";
    for (const wchar_t* flag : {kCpp, kDebugDcu})
        if (t.Read(record, flag, r) && !IsFlag(r)) return std::wstring(flag) + L" 不是 0 或 1";
    for (const wchar_t* name : {kKnown, kKnown64, kItems, kCopies})
        if (t.Read(record, name, r) && !IsList(r)) return std::wstring(name) + L" 不是列表";
    if (t.Read(record, kItems, r))
        for (const auto& entry : Items(r)) {
            const std::vector<std::wstring> parts = Parts(entry);
            if (parts.size() != 3 || parts[2].empty() ||
                std::none_of(w.values.begin(), w.values.end(), [&](const auto& kv) {
                    return SameName(kv.first, parts[0]) && SameName(kv.second, parts[1]);
                }))
                return std::wstring(kItems) + L" 中的 " + entry + L" 不是安装会改动的值";
        }
    if (t.Read(record, kCopies, r)) {
        // Only files of the 64-bit IDE's package folder: a note names
        // nothing else that an uninstall would delete.
        const std::wstring folder = Ide64Folder(version);
        for (const auto& entry : Items(r)) {
            const std::vector<std::wstring> parts = Parts(entry);
            if (parts.size() != 2 || folder.empty() || !InFolder(parts[0], folder) || !IsDigest(parts[1]))
                return std::wstring(kCopies) + L" 中的 " + entry + L" 不是64位IDE包目录中的文件";
        }
    }
    if (!t.Read(record, kAbsentKeys, r) || !IsList(r)) return std::wstring(kAbsentKeys) + L" 缺少或不是列表";
    for (const auto& item : Items(r))
        if (std::none_of(w.keys.begin(), w.keys.end(), [&](const std::wstring& k) { return SameName(k, item); }))
            return std::wstring(kAbsentKeys) + L" 中的 " + item + L" 不是安装会改动的键";
    if (!t.Read(record, kAbsentValues, r) || !IsList(r)) return std::wstring(kAbsentValues) + L" 缺少或不是列表";
    for (const auto& item : Items(r))
        if (std::none_of(w.values.begin(), w.values.end(),
                         [&](const auto& kv) { return SameName(kv.first + L"|" + kv.second, item); }))
            return std::wstring(kAbsentValues) + L" 中的 " + item + L" 不是安装会改动的值";
    return {};
}

SuiteRegistration::NoteState NoteStateIn(const std::wstring& version, reg::RegistryTarget& t, std::wstring& problem) {
    problem.clear();
    if (!t.KeyExists(SuiteRegistration::RecordKey(version))) return SuiteRegistration::NoteState::None;
    problem = NoteProblem(version, t);
    return problem.empty() ? SuiteRegistration::NoteState::Valid : SuiteRegistration::NoteState::Invalid;
}

}  // namespace

std::vector<std::wstring> SuiteRegistration::BackedUpKeys(const std::wstring& version) {
    std::vector<std::wstring> keys = TouchedKeys(version);
    keys.push_back(RecordKey(version));
    return keys;
}

SuiteRegistration::NoteState SuiteRegistration::CheckNote(const std::wstring& version, std::wstring& problem) {
    return NoteStateIn(version, reg::LiveRegistry(), problem);
}

std::optional<bool> SuiteRegistration::NotedWin64(const std::wstring& version) {
    std::wstring problem;
    Raw r;
    if (CheckNote(version, problem) != NoteState::Valid || !ReadRaw(RecordKey(version), kWin64, r)) return std::nullopt;
    return r.data[0] == 1;
}

std::optional<std::wstring> SuiteRegistration::NotedSuite(const std::wstring& version) {
    std::wstring problem;
    Raw r;
    if (CheckNote(version, problem) != NoteState::Valid || !ReadRaw(RecordKey(version), kSuite, r) || Text(r).empty())
        return std::nullopt;
    return Text(r);
}

void SuiteRegistration::DiscardNote(const std::wstring& version) { reg::LiveRegistry().DeleteTree(RecordKey(version)); }

std::wstring SuiteRegistration::RecordKey(const std::wstring& version) {
    return L"Software\\Kestrune\\Installed\\" + version;
}

std::vector<std::wstring> SuiteRegistration::TouchedKeys(const std::wstring& version) {
    const std::wstring base = Base(version);
    std::vector<std::wstring> keys = {base + L"Known Packages", base + kEnvironment, base + L"Library"};
    if (!DelphiVersion::UsesTemplates(version)) keys.push_back(base + CppPathsKey);
    if (IdePlatforms::CanHaveIde64(version)) keys.push_back(base + KnownPackages64Key);
    return keys;
}

bool SuiteRegistration::Record(const std::wstring& version, std::wstring& error) {
    error.clear();
    const std::wstring record = RecordKey(version), base = Base(version);
    Raw suite, ornDev;
    std::wstring problem;
    if (CheckNote(version, problem) == NoteState::Valid && ReadRaw(record, kSuite, suite) &&
        ReadRaw(base + kEnvironment, kOrnDev, ornDev) && (ornDev.type == REG_SZ || ornDev.type == REG_EXPAND_SZ) &&
        SameFolder(Text(ornDev), Text(suite)))
        return true;  // our install is still in place: its note holds the user's state
    // A value that no note could give back as a text: the uninstall would
    // have to leave the IDE without it.
    if (ReadRaw(base + kEnvironment, kOrnDev, ornDev) &&
        ((ornDev.type != REG_SZ && ornDev.type != REG_EXPAND_SZ) || !reg::IsExactText(ornDev))) {
        error = L"IDE 的 OrnDEV 不是文本（类型 " + std::to_wstring(ornDev.type) + L"），请先改正或删除它";
        return false;
    }

    DiscardNote(version);
    const Watched w = WatchedFor(version);
    std::vector<std::wstring> absentKeys, absentValues;
    for (const auto& k : w.keys)
        if (!KeyExists(base + k)) absentKeys.push_back(k);
    for (const auto& [k, name] : w.values) {
        Raw r;
        if (!ReadRaw(base + k, name, r)) absentValues.push_back(k + L"|" + name);
    }
    if (Failed(WriteRaw(record, kAbsentKeys, ListValue(absentKeys)), L"无法记录安装前的注册表状态", error) ||
        Failed(WriteRaw(record, kAbsentValues, ListValue(absentValues)), L"无法记录安装前的注册表状态", error))
        return false;
    if (ReadRaw(base + kEnvironment, kOrnDev, ornDev) &&
        Failed(WriteRaw(record, kOrnDev, ornDev), L"无法记录安装前的 OrnDEV", error))
        return false;
    return true;
}

namespace {

// The note's entries read from `t`: its lists, empty where it has none.
NotedInstall NoteIn(const std::wstring& version, reg::RegistryTarget& t) {
    const std::wstring record = SuiteRegistration::RecordKey(version);
    NotedInstall n;
    Raw r;
    if (t.Read(record, kSuite, r)) n.suite = Text(r);
    if (t.Read(record, kWin64, r)) n.win64 = r.data[0] == 1;
    if (t.Read(record, kCpp, r)) n.cpp = r.data[0] == 1;
    if (t.Read(record, kDebugDcu, r)) n.debugDcu = r.data[0] == 1;
    n.listed = t.Read(record, kKnown, r);
    if (n.listed) n.known = Items(r);
    if (t.Read(record, kKnown64, r)) n.known64 = Items(r);
    if (t.Read(record, kItems, r))
        for (const auto& entry : Items(r)) {
            const std::vector<std::wstring> parts = Parts(entry);
            n.items.push_back({parts[0], parts[1], parts[2]});
        }
    if (t.Read(record, kCopies, r))
        for (const auto& entry : Items(r)) {
            const std::vector<std::wstring> parts = Parts(entry);
            n.copies.push_back({parts[0], parts[1]});
        }
    return n;
}

// `more` after `list`, each text once (letter case aside).
void AddOnce(std::vector<std::wstring>& list, const std::vector<std::wstring>& more) {
    for (const auto& m : more)
        if (std::none_of(list.begin(), list.end(), [&](const std::wstring& l) { return SameName(l, m); }))
            list.push_back(m);
}

}  // namespace

std::optional<NotedInstall> SuiteRegistration::ReadNote(const std::wstring& version) {
    std::wstring problem;
    if (CheckNote(version, problem) != NoteState::Valid) return std::nullopt;
    return NoteIn(version, reg::LiveRegistry());
}

std::wstring SuiteRegistration::FileDigest(const std::wstring& path) {
    std::string bytes;
    if (!base::ReadFileBytes(path, bytes)) return {};
    // FNV-1a: a copy replaced with other bytes is told from ours.
    unsigned long long h = 14695981039346656037ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    wchar_t text[40];
    swprintf(text, 40, L"%016llx-%llx", h, (unsigned long long)bytes.size());
    return text;
}

bool SuiteRegistration::AfterInstall(const std::wstring& version, const NotedInstall& registered, std::wstring& error,
                                     reg::RegistryTarget& t) {
    error.clear();
    const std::wstring folder = Folder(registered.suite), record = RecordKey(version);
    if (Failed(t.Write(Base(version) + kEnvironment, kOrnDev, TextValue(REG_SZ, folder)), L"无法设置 OrnDEV", error))
        return false;
    // An install again over a noted one leaves what that one registered in place.
    std::wstring problem;
    const bool noted = NoteStateIn(version, t, problem) == NoteState::Valid;
    NotedInstall n = noted ? NoteIn(version, t) : NotedInstall{};
    if (noted && !SameFolder(n.suite, folder)) n = NotedInstall{};
    n.win64 = n.win64 || registered.win64;
    n.cpp = n.cpp || registered.cpp;
    n.debugDcu = n.debugDcu || registered.debugDcu;
    AddOnce(n.known, registered.known);
    AddOnce(n.known64, registered.known64);
    std::vector<std::wstring> items, copies;
    for (const auto& i : n.items) items.push_back(i.key + kSeparator + i.valueName + kSeparator + i.item);
    for (const auto& i : registered.items) AddOnce(items, {i.key + kSeparator + i.valueName + kSeparator + i.item});
    // A copy written again: its new digest.
    for (const auto& c : registered.copies) copies.push_back(c.path + kSeparator + c.digest);
    for (const auto& c : n.copies)
        if (std::none_of(registered.copies.begin(), registered.copies.end(),
                         [&](const NotedInstall::Copy& r) { return SameName(r.path, c.path); }))
            copies.push_back(c.path + kSeparator + c.digest);
    const std::wstring what = L"无法记录安装的内容";
    if (Failed(t.Write(record, kSuite, TextValue(REG_SZ, folder)), L"无法记录安装的目录", error) ||
        Failed(t.Write(record, kWin64, Flag(n.win64)), what, error) ||
        Failed(t.Write(record, kCpp, Flag(n.cpp)), what, error) ||
        Failed(t.Write(record, kDebugDcu, Flag(n.debugDcu)), what, error))
        return false;
    if (!registered.listed) return true;
    return !Failed(t.Write(record, kKnown, ListValue(n.known)), what, error) &&
           !Failed(t.Write(record, kKnown64, ListValue(n.known64)), what, error) &&
           !Failed(t.Write(record, kItems, ListValue(items)), what, error) &&
           !Failed(t.Write(record, kCopies, ListValue(copies)), what, error);
}

bool SuiteRegistration::AfterUninstall(const std::wstring& version, const std::wstring& suiteFolder, Given& given,
                                       std::wstring& error, reg::RegistryTarget& t) {
    error.clear();
    given = Given::NoRecord;
    const std::wstring record = RecordKey(version), base = Base(version);
    std::wstring problem;
    const NoteState state = NoteStateIn(version, t, problem);
    if (state == NoteState::None) return true;
    if (state == NoteState::Invalid) {
        t.DeleteTree(record);
        error = L"安装记录 HKEY_CURRENT_USER\\" + record + L" 无效（" + problem +
                L"），未按它改动 IDE 的注册表，该记录已删除";
        return false;
    }

    Raw suite;
    if (t.Read(record, kSuite, suite) && !SameFolder(Text(suite), Folder(suiteFolder))) {
        // This uninstall took nothing of that install, but its script deleted
        // the variable that install's paths are written with.
        given = Given::OtherSuite;
        return !Failed(t.Write(base + kEnvironment, kOrnDev, TextValue(REG_SZ, Text(suite))), L"无法恢复 OrnDEV",
                       error);
    }

    Raw ornDev;
    if (t.Read(record, kOrnDev, ornDev)) {
        if (Failed(t.Write(base + kEnvironment, kOrnDev, ornDev), L"无法恢复用户原有的 OrnDEV", error)) return false;
    } else {
        LONG rc = t.DeleteValue(base + kEnvironment, kOrnDev);
        if (rc != ERROR_FILE_NOT_FOUND && Failed(rc, L"无法删除 OrnDEV", error)) return false;
    }

    Raw list;
    if (t.Read(record, kAbsentValues, list)) {
        for (const auto& entry : Items(list)) {
            size_t bar = entry.find(L'|');
            if (bar == std::wstring::npos) continue;
            const std::wstring key = base + entry.substr(0, bar), name = entry.substr(bar + 1);
            Raw now;
            if (!t.Read(key, name, now) || !HoldsNothing(now)) continue;
            LONG rc = t.DeleteValue(key, name);
            if (Failed(rc, L"无法删除安装时建立的值 " + name, error)) return false;
        }
    }
    if (t.Read(record, kAbsentKeys, list)) {
        std::vector<std::wstring> keys = Items(list);
        // Children before their parents.
        std::sort(keys.begin(), keys.end(), [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
        for (const auto& k : keys) {
            if (!t.KeyIsEmpty(base + k)) continue;
            if (Failed(t.DeleteKey(base + k), L"无法删除安装时建立的键 " + k, error))
                return false;
        }
    }
    t.DeleteTree(record);
    given = Given::Back;
    return true;
}
