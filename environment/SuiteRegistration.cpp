#include "environment/SuiteRegistration.h"

#include <windows.h>

#include <algorithm>

#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "environment/DelphiVersion.h"
#include "registry/RegistryEx.h"

namespace {

const wchar_t kEnvironment[] = L"Environment Variables";
const wchar_t kOrnDev[] = L"OrnDEV";
// Names inside the note.
const wchar_t kAbsentKeys[] = L"Absent Keys";
const wchar_t kAbsentValues[] = L"Absent Values";
const wchar_t kSuite[] = L"Suite";

using Raw = reg::RegValue;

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
    error = what + L"：" + tk::SystemErrorText((DWORD)rc);
    return true;
}

// Text that holds no item: empty, or nothing but separators and blanks.
bool HoldsNothing(const Raw& r) {
    if (r.type != REG_SZ && r.type != REG_EXPAND_SZ) return false;
    for (wchar_t c : Text(r))
        if (c != L';' && c != L' ') return false;
    return true;
}

}  // namespace

std::wstring SuiteRegistration::RecordKey(const std::wstring& version) {
    return L"Software\\Kestrune\\Installed\\" + version;
}

std::vector<std::wstring> SuiteRegistration::TouchedKeys(const std::wstring& version) {
    const std::wstring base = Base(version);
    return {base + L"Known Packages", base + kEnvironment, base + L"Library"};
}

bool SuiteRegistration::Record(const std::wstring& version, std::wstring& error) {
    error.clear();
    reg::RegistryTarget& t = reg::LiveRegistry();
    const std::wstring record = RecordKey(version), base = Base(version);
    Raw suite, ornDev;
    if (t.Read(record, kSuite, suite) && t.Read(base + kEnvironment, kOrnDev, ornDev) &&
        (ornDev.type == REG_SZ || ornDev.type == REG_EXPAND_SZ) && SameFolder(Text(ornDev), Text(suite)))
        return true;  // our install is still in place: its note holds the user's state

    t.DeleteTree(record);
    const Watched w = WatchedFor(version);
    std::vector<std::wstring> absentKeys, absentValues;
    for (const auto& k : w.keys)
        if (!t.KeyExists(base + k)) absentKeys.push_back(k);
    for (const auto& [k, name] : w.values) {
        Raw r;
        if (!t.Read(base + k, name, r)) absentValues.push_back(k + L"|" + name);
    }
    if (Failed(t.Write(record, kAbsentKeys, ListValue(absentKeys)), L"无法记录安装前的注册表状态", error) ||
        Failed(t.Write(record, kAbsentValues, ListValue(absentValues)), L"无法记录安装前的注册表状态", error))
        return false;
    if (t.Read(base + kEnvironment, kOrnDev, ornDev) &&
        Failed(t.Write(record, kOrnDev, ornDev), L"无法记录安装前的 OrnDEV", error))
        return false;
    return true;
}

bool SuiteRegistration::AfterInstall(const std::wstring& version, const std::wstring& suiteFolder,
                                     std::wstring& error, reg::RegistryTarget& t) {
    error.clear();
    const std::wstring folder = Folder(suiteFolder);
    if (Failed(t.Write(Base(version) + kEnvironment, kOrnDev, TextValue(REG_SZ, folder)), L"无法设置 OrnDEV", error))
        return false;
    return !Failed(t.Write(RecordKey(version), kSuite, TextValue(REG_SZ, folder)), L"无法记录安装的目录", error);
}

bool SuiteRegistration::AfterUninstall(const std::wstring& version, const std::wstring& suiteFolder, Given& given,
                                       std::wstring& error, reg::RegistryTarget& t) {
    error.clear();
    given = Given::NoRecord;
    const std::wstring record = RecordKey(version), base = Base(version);
    if (!t.KeyExists(record)) return true;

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
