/*
 * Stores an install's note as values below one registry key per version and turns them into
 * NotedBefore and NotedInstall and back. Lists are REG_MULTI_SZ, with the parts of an entry joined
 * by a bar, and flags are REG_DWORD 0 or 1. Check holds the values against these forms and the
 * caller's NoteScope; the readers depend on that and index bytes and parts directly. WriteBefore
 * starts a note afresh, and WriteInstalled then merges into it. A note lacking the two lists
 * WriteBefore writes is invalid, so that call has to come first.
 */
#include "keptstate/InstallNote.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "base/Text.h"

namespace {

// Names inside the note.
const wchar_t kOrnDev[] = L"OrnDEV";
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
// Between the parts of an entry of Items, Copies and Absent Values: no path
// or value name holds it.
const wchar_t kSeparator = L'|';

using Raw = reg::RegValue;

// Each item gets its own terminator and the list one more: "a" and "bc" become 6 characters, 12
// bytes. An empty list is a single terminator, which IsList accepts.
Raw ListValue(const std::vector<std::wstring>& items) {
    std::wstring chars;
    for (const auto& i : items) chars += i + L'\0';
    chars += L'\0';
    Raw r{REG_MULTI_SZ, {}};
    const BYTE* p = reinterpret_cast<const BYTE*>(chars.data());
    r.data.assign(p, p + chars.size() * sizeof(wchar_t));
    return r;
}

// Trailing terminators are dropped, so text stored with or without one reads the same.
std::wstring Text(const Raw& r) {
    std::wstring s(reinterpret_cast<const wchar_t*>(r.data.data()), r.data.size() / sizeof(wchar_t));
    while (!s.empty() && s.back() == L'\0') s.pop_back();
    return s;
}

// Undoes ListValue. Empty stretches are skipped, so the list's closing terminator yields no item:
// from "a", "bc" and the final terminator come just two.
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

// The byte count must be even to hold whole characters, and the last character a terminator, so
// that no entry is cut off at the end. Data of no bytes counts as an empty list.
bool IsList(const Raw& r) {
    if (r.type != REG_MULTI_SZ || r.data.size() % 2) return false;
    const std::wstring all(reinterpret_cast<const wchar_t*>(r.data.data()), r.data.size() / sizeof(wchar_t));
    return all.empty() || all.back() == L'\0';
}

// A REG_DWORD is stored lowest byte first, so 0 or 1 shows in the first byte with the other three
// zero. ReadInstalled looks at that first byte alone.
bool IsFlag(const Raw& r) {
    return r.type == REG_DWORD && r.data.size() == 4 && r.data[0] <= 1 && !r.data[1] && !r.data[2] && !r.data[3];
}

Raw Flag(bool on) { return Raw{REG_DWORD, {BYTE(on ? 1 : 0), 0, 0, 0}}; }

std::vector<std::wstring> Parts(const std::wstring& entry) { return base::SplitAt(entry, std::wstring(1, kSeparator)); }

// Drops one closing backslash, so that "D:\Suite\" and "D:\Suite" compare as the same folder in
// WriteInstalled.
std::wstring Folder(std::wstring suite) {
    if (!suite.empty() && suite.back() == L'\\') suite.pop_back();
    return suite;
}

// A file right in `folder` (which ends in a backslash), no deeper.
bool InFolder(const std::wstring& path, const std::wstring& folder) {
    // A path no longer than the folder has no file name left after the prefix and is refused.
    if (path.size() <= folder.size() || !base::SameIgnoringCase(path.substr(0, folder.size()), folder)) return false;
    const std::wstring name = path.substr(folder.size());
    // A separator would lead into a deeper folder or, with "..", out of this one; a colon would
    // name a stream of a file.
    return name.find_first_of(L"\\/:") == std::wstring::npos && name != L"." && name != L"..";
}

// Accepts the form FileDigest writes: 16 hexadecimal digits, a dash, and at least one digit of
// length. An empty file gives "cbf29ce484222325-0", with the dash at index 16.
bool IsDigest(const std::wstring& d) {
    const size_t dash = d.find(L'-');
    if (dash != 16 || dash + 1 >= d.size()) return false;
    for (size_t i = 0; i < d.size(); ++i)
        if (i != dash && !iswxdigit(d[i])) return false;
    return true;
}

// Returns true on failure, so writes can be chained with || and stop at the first that fails,
// whose text stays in `error`.
bool Failed(LONG rc, const std::wstring& what, std::wstring& error) {
    if (rc == ERROR_SUCCESS) return false;
    error = what + L"：" + base::SystemErrorText((DWORD)rc);
    return true;
}

// Why the note is not as this class writes it; empty when it is.
std::wstring NoteProblem(const std::wstring& version, const NoteScope& w, reg::RegistryTarget& t) {
    // A value that cannot be read is passed over, except Absent Keys and Absent Values, which must
    // be there. The checks stop at the first problem, and letter case is ignored when names are
    // compared with the scope.
    const std::wstring record = InstallNote::Key(version);
    Raw r;
    if (t.Read(record, kSuite, r) && (r.type != REG_SZ || !reg::IsExactText(r) || Text(r).empty()))
        return L"Suite 不是目录文本";
    // Both text types are allowed because OrnDEV is kept as it was found, type included.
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
            // An entry is key, value name and item. The first two must form one pair of the scope
            // together; a known key with another key's value name is refused.
            if (parts.size() != 3 || parts[2].empty() ||
                std::none_of(w.values.begin(), w.values.end(), [&](const auto& kv) {
                    return base::SameIgnoringCase(kv.first, parts[0]) && base::SameIgnoringCase(kv.second, parts[1]);
                }))
                return std::wstring(kItems) + L" 中的 " + entry + L" 不是安装会改动的值";
        }
    if (t.Read(record, kCopies, r)) {
        // Only files of the 64-bit IDE's package folder: a note names
        // nothing else that an uninstall would delete.
        const std::wstring folder = w.copiesFolder ? w.copiesFolder() : std::wstring();
        for (const auto& entry : Items(r)) {
            const std::vector<std::wstring> parts = Parts(entry);
            // With no folder known, even one listed copy makes the note invalid.
            if (parts.size() != 2 || folder.empty() || !InFolder(parts[0], folder) || !IsDigest(parts[1]))
                return std::wstring(kCopies) + L" 中的 " + entry + L" 不是64位IDE包目录中的文件";
        }
    }
    // WriteBefore writes both of these lists even when they are empty, so a missing one means the
    // note is incomplete.
    if (!t.Read(record, kAbsentKeys, r) || !IsList(r)) return std::wstring(kAbsentKeys) + L" 缺少或不是列表";
    for (const auto& item : Items(r))
        if (std::none_of(w.keys.begin(), w.keys.end(), [&](const std::wstring& k) { return base::SameIgnoringCase(k, item); }))
            return std::wstring(kAbsentKeys) + L" 中的 " + item + L" 不是安装会改动的键";
    if (!t.Read(record, kAbsentValues, r) || !IsList(r)) return std::wstring(kAbsentValues) + L" 缺少或不是列表";
    for (const auto& item : Items(r))
        if (std::none_of(w.values.begin(), w.values.end(),
                         [&](const auto& kv) { return base::SameIgnoringCase(kv.first + kSeparator + kv.second, item); }))
            return std::wstring(kAbsentValues) + L" 中的 " + item + L" 不是安装会改动的值";
    return {};
}

// `more` after `list`, each text once (letter case aside).
void AddOnce(std::vector<std::wstring>& list, const std::vector<std::wstring>& more) {
    // Each text is compared with the growing list, so repeats within `more` are dropped too, and
    // the spelling that came first stays.
    for (const auto& m : more)
        if (std::none_of(list.begin(), list.end(), [&](const std::wstring& l) { return base::SameIgnoringCase(l, m); }))
            list.push_back(m);
}

}  // namespace

std::wstring InstallNote::Key(const std::wstring& version) { return L"Software\\Kestrune\\Installed\\" + version; }

InstallNote::State InstallNote::Check(const std::wstring& version, const NoteScope& scope, std::wstring& problem,
                                      reg::RegistryTarget& t) {
    problem.clear();
    if (!t.KeyExists(Key(version))) return State::None;
    problem = NoteProblem(version, scope, t);
    return problem.empty() ? State::Valid : State::Invalid;
}

// Values that are absent leave the defaults of NotedInstall. The indexing of r.data and parts
// below has no bounds checks, which is why Check must have found the note valid.
NotedInstall InstallNote::ReadInstalled(const std::wstring& version, reg::RegistryTarget& t) {
    const std::wstring record = Key(version);
    NotedInstall n;
    Raw r;
    if (t.Read(record, kSuite, r)) n.suite = Text(r);
    if (t.Read(record, kWin64, r)) n.win64 = r.data[0] == 1;
    if (t.Read(record, kCpp, r)) n.cpp = r.data[0] == 1;
    if (t.Read(record, kDebugDcu, r)) n.debugDcu = r.data[0] == 1;
    // The presence of Known Packages decides `listed`, so a list with no entries still counts as
    // listed.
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

NotedBefore InstallNote::ReadBefore(const std::wstring& version, reg::RegistryTarget& t) {
    const std::wstring record = Key(version);
    NotedBefore b;
    Raw r;
    if (t.Read(record, kOrnDev, r)) b.ornDev = r;
    if (t.Read(record, kAbsentKeys, r)) b.absentKeys = Items(r);
    if (t.Read(record, kAbsentValues, r))
        for (const auto& entry : Items(r)) {
            // Splits at the first bar: "K|V" gives key "K" and value name "V".
            const size_t bar = entry.find(kSeparator);
            if (bar != std::wstring::npos) b.absentValues.emplace_back(entry.substr(0, bar), entry.substr(bar + 1));
        }
    return b;
}

bool InstallNote::WriteBefore(const std::wstring& version, const NotedBefore& before, std::wstring& error) {
    error.clear();
    reg::RegistryTarget& t = reg::LiveRegistry();
    const std::wstring record = Key(version);
    // Otherwise the Suite, flags and lists of an earlier install would survive and be merged into
    // the next one.
    Discard(version);
    std::vector<std::wstring> values;
    for (const auto& [key, name] : before.absentValues) values.push_back(key + kSeparator + name);
    if (Failed(t.Write(record, kAbsentKeys, ListValue(before.absentKeys)), L"无法记录安装前的注册表状态", error) ||
        Failed(t.Write(record, kAbsentValues, ListValue(values)), L"无法记录安装前的注册表状态", error))
        return false;
    // With no OrnDEV before, none is written, so ReadBefore can tell "had none" from an empty
    // text.
    return !before.ornDev || !Failed(t.Write(record, kOrnDev, *before.ornDev), L"无法记录安装前的 OrnDEV", error);
}

bool InstallNote::WriteInstalled(const std::wstring& version, const NotedInstall& registered, const NoteScope& scope,
                                 std::wstring& error, reg::RegistryTarget& t) {
    error.clear();
    const std::wstring folder = Folder(registered.suite), record = Key(version);
    // An install again over a noted one leaves what that one registered in place.
    std::wstring problem;
    const bool noted = Check(version, scope, problem, t) == State::Valid;
    // Only a valid note is read back. If its folder differs, the next line drops its contents, so
    // the merge starts from nothing.
    NotedInstall n = noted ? ReadInstalled(version, t) : NotedInstall{};
    if (noted && !base::SameIgnoringCase(n.suite, folder)) n = NotedInstall{};
    // Parts only add up: a note with Win64 set keeps it when the same folder is installed again
    // without Win64.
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
    // AddOnce would not do here, since entries for one path differ in their digest and both would
    // stay. An old copy is carried over only if this install did not write its path: "P|old" gives
    // way to "P|new".
    for (const auto& c : n.copies)
        if (std::none_of(registered.copies.begin(), registered.copies.end(),
                         [&](const NotedInstall::Copy& r) { return base::SameIgnoringCase(r.path, c.path); }))
            copies.push_back(c.path + kSeparator + c.digest);
    const std::wstring what = L"无法记录安装的内容";
    if (Failed(t.Write(record, kSuite, reg::TextValue(folder)), L"无法记录安装的目录", error) ||
        Failed(t.Write(record, kWin64, Flag(n.win64)), what, error) ||
        Failed(t.Write(record, kCpp, Flag(n.cpp)), what, error) ||
        Failed(t.Write(record, kDebugDcu, Flag(n.debugDcu)), what, error))
        return false;
    // A caller without lists writes none. In a new note Known Packages then stays absent, and
    // ReadInstalled gives `listed` as false.
    if (!registered.listed) return true;
    return !Failed(t.Write(record, kKnown, ListValue(n.known)), what, error) &&
           !Failed(t.Write(record, kKnown64, ListValue(n.known64)), what, error) &&
           !Failed(t.Write(record, kItems, ListValue(items)), what, error) &&
           !Failed(t.Write(record, kCopies, ListValue(copies)), what, error);
}

void InstallNote::Discard(const std::wstring& version, reg::RegistryTarget& t) { t.DeleteTree(Key(version)); }

std::wstring InstallNote::FileDigest(const std::wstring& path) {
    std::string bytes;
    if (!base::ReadFileBytes(path, bytes)) return {};
    // FNV-1a: a copy replaced with other bytes is told from ours.
    unsigned long long h = 14695981039346656037ull;
    // The bytes must be taken as unsigned, or those above 127 would be sign-extended before the
    // XOR. The product wraps at 64 bits, as the hash intends.
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    wchar_t text[40];
    // Padding to 16 digits puts the dash where IsDigest expects it. The longest text is 33
    // characters and a terminator, within the 40.
    swprintf(text, 40, L"%016llx-%llx", h, (unsigned long long)bytes.size());
    return text;
}
