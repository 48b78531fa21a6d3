/*
 * Plays registry edit calls against a target, either the live registry or an in-memory picture of
 * it, and turns the picture's differences into data and text. ApplyCall checks a call and edits
 * the value through the target's Read, Write and DeleteValue. The picture loads a key on first
 * touch and keeps two copies, one as read and one as changed. ChangesOf compares those copies, and
 * ChangeLines and ChangeSummary word the result. ReadBack belongs after the real changes are made,
 * since it compares fresh registry reads with the picture. Upper-case names and paths are the
 * lookup keys throughout, with the original spelling kept beside them for display.
 */
#include "registry/ChangeList.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "registry/ListValue.h"
#include "registry/RegistryEx.h"
#include "registry/ToolArguments.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace reg {

namespace {

// Takes off outer backslashes only, so "\Software\Foo\" becomes "Software\Foo". Without this, two
// spellings of one key would get two ids and two separate states in the picture.
std::wstring Trimmed(std::wstring key) {
    while (!key.empty() && key.back() == L'\\') key.pop_back();
    while (!key.empty() && key.front() == L'\\') key.erase(0, 1);
    return key;
}

// Registry names ignore case, as the registry edit tool's lock does.
std::wstring Upper(const std::wstring& s) { return regeditex::UpperName(s); }

// Empty for a name with no backslash, which is what ends the upward walk in Load and tells the
// delete methods that there is no parent to update.
std::wstring Parent(const std::wstring& key) {
    const size_t slash = key.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : key.substr(0, slash);
}
std::wstring LastName(const std::wstring& key) {
    const size_t slash = key.rfind(L'\\');
    return slash == std::wstring::npos ? key : key.substr(slash + 1);
}

// Both arguments must already be upper case. The backslash test keeps siblings apart:
// "SOFTWARE\FOOBAR" starts with "SOFTWARE\FOO", but its character at index 12 is "B", so it is not
// below it.
bool Below(const std::wstring& id, const std::wstring& scopeId) {
    return id == scopeId || (id.size() > scopeId.size() && id.compare(0, scopeId.size(), scopeId) == 0 &&
                             id[scopeId.size()] == L'\\');
}

// The key as the registry holds it now.
RegistryPicture::Key ReadKey(const std::wstring& path) {
    RegistryPicture::Key k;
    k.path = path;
    tk::UniqueKey key;
    // Any failure to open the key, not just a missing one, yields a Key that does not exist and
    // has no values.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return k;
    k.exists = true;
    DWORD maxName = 0, maxData = 0, maxSub = 0;
    ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, &maxSub, nullptr, nullptr, &maxName, &maxData,
                       nullptr, nullptr);
    for (DWORD i = 0;; ++i) {
        // The reported name length leaves out the final NUL, while RegEnumValueW needs room for
        // it, hence the extra character.
        std::wstring name(maxName + 1, L'\0');
        std::vector<BYTE> data(maxData + sizeof(wchar_t));
        DWORD nameSize = (DWORD)name.size(), dataSize = (DWORD)data.size(), type = 0;
        LONG rc = ::RegEnumValueW(key.get(), i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize);
        if (rc == ERROR_MORE_DATA) {
            // It grew since the key was asked: ask again, larger.
            ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                               &maxData, nullptr, nullptr);
            // The margin leaves room above the sizes just reported, in case the key grows again
            // before the retry.
            maxName = std::max<DWORD>(maxName, nameSize) + 64;
            maxData = std::max<DWORD>(maxData, dataSize) + 1024;
            // Cancels the loop's increment so the same index is read again. At index 0 the
            // unsigned counter wraps round and the increment brings it back to 0.
            --i;
            continue;
        }
        if (rc != ERROR_SUCCESS) break;
        name.resize(nameSize);
        data.resize(dataSize);
        // The map key makes lookups ignore case; the name beside it keeps the registry's spelling
        // for messages.
        k.values[Upper(name)] = {name, RegValue{type, std::move(data)}};
    }
    for (DWORD i = 0;; ++i) {
        // A registry key name has at most 255 characters, so this buffer also fits a subkey that
        // appeared after the sizes were asked for.
        std::wstring name(std::max<DWORD>(maxSub, 255) + 1, L'\0');
        DWORD size = (DWORD)name.size();
        if (::RegEnumKeyExW(key.get(), i, name.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        name.resize(size);
        k.subkeys[Upper(name)] = name;
    }
    return k;
}

// Passes each call straight to HKEY_CURRENT_USER. It has no fields and opens the key anew every
// time, so it sees changes made by other processes between calls.
class Live : public RegistryTarget {
public:
    bool KeyExists(const std::wstring& key) override {
        tk::UniqueKey k;
        return ::RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, k.put()) == ERROR_SUCCESS;
    }
    bool KeyIsEmpty(const std::wstring& key) override {
        tk::UniqueKey k;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, k.put()) != ERROR_SUCCESS) return false;
        // A key that cannot be opened or queried counts as not empty, so a failed call is not
        // mistaken for an empty key.
        DWORD subKeys = 1, values = 1;
        if (::RegQueryInfoKeyW(k.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                               nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return false;
        return subKeys == 0 && values == 0;
    }
    bool Read(const std::wstring& key, const std::wstring& name, RegValue& out) override {
        tk::UniqueKey k;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, k.put()) != ERROR_SUCCESS)
            return false;
        return RegistryEx::QueryValue(k.get(), name.c_str(), out.type, out.data) == ERROR_SUCCESS;
    }
    LONG Write(const std::wstring& key, const std::wstring& name, const RegValue& value) override {
        tk::UniqueKey k;
        // RegCreateKeyExW opens the key if it is there and otherwise creates it with its missing
        // parents. RegistryPicture::Create imitates this level by level.
        LONG rc = ::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, k.put(),
                                    nullptr);
        if (rc != ERROR_SUCCESS) return rc;
        return ::RegSetValueExW(k.get(), name.c_str(), 0, value.type, value.data.empty() ? nullptr : value.data.data(),
                                (DWORD)value.data.size());
    }
    LONG DeleteValue(const std::wstring& key, const std::wstring& name) override {
        tk::UniqueKey k;
        // Opens rather than creates, so deleting a value from a missing key returns an error and
        // leaves no new key behind.
        LONG rc = ::RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, k.put());
        if (rc != ERROR_SUCCESS) return rc;
        return ::RegDeleteValueW(k.get(), name.c_str());
    }
    // RegDeleteKeyW refuses a key that has subkeys but takes its values along with it; the
    // picture's DeleteKey follows both rules.
    LONG DeleteKey(const std::wstring& key) override { return ::RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str()); }
    void DeleteTree(const std::wstring& key) override {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
        ::RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    }
};

// Items removed from `a` and added in `b`, each at its place: the longest
// common run of items stays.
std::vector<ItemChange> ItemChanges(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b) {
    const size_t n = a.size(), m = b.size();
    // common[i][j] is the length of the longest common subsequence of a from i on and b from j on.
    // The extra row and column stay 0 for the exhausted lists, and filling runs backwards because
    // each cell needs its later neighbours.
    std::vector<std::vector<unsigned>> common(n + 1, std::vector<unsigned>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    std::vector<ItemChange> out;
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        // Walks both lists forward, dropping or adding wherever more common items remain. From {x,
        // y, z} to {x, z, w}: x stays, y is removed at index 1, z stays, w is added at index 2. On
        // a tie the addition comes first, so replacing x by y lists y's arrival before x's
        // removal.
        if (i < n && j < m && a[i] == b[j]) {
            ++i, ++j;
        } else if (j < m && (i == n || common[i][j + 1] >= common[i + 1][j])) {
            out.push_back({true, j, b[j]});
            ++j;
        } else {
            out.push_back({false, i, a[i]});
            ++i;
        }
    }
    return out;
}

// Limits the text of a fault in ReadBack, where a long list value could swamp the message.
// ChangeLines shows data in full.
std::wstring Shortened(const std::wstring& s, size_t limit = 300) {
    return s.size() <= limit ? s : s.substr(0, limit) + L"…";
}

std::wstring Shown(const RegValue& v) { return TypeName(v.type) + L" " + Shortened(ShownData(v)); }

}  // namespace

RegValue TextValue(const std::wstring& text, DWORD type) {
    RegValue v{type, {}};
    const BYTE* p = reinterpret_cast<const BYTE*>(text.c_str());
    // The size takes in the final NUL that c_str() guarantees: "ab" is stored as 6 bytes and an
    // empty text as 2.
    v.data.assign(p, p + (text.size() + 1) * sizeof(wchar_t));
    return v;
}

bool IsText(const RegValue& v) { return v.type == REG_SZ || v.type == REG_EXPAND_SZ; }

std::wstring TextOf(const RegValue& v) {
    if (!IsText(v)) return {};
    const wchar_t* p = reinterpret_cast<const wchar_t*>(v.data.data());
    // Registry text need not end in a NUL, so the search is bounded by the data size. An odd last
    // byte is left out by the division.
    return std::wstring(p, ::wcsnlen(p, v.data.size() / sizeof(wchar_t)));
}

RegistryTarget& LiveRegistry() {
    static Live live;
    return live;
}

// Every access to the picture goes through here, so even a query such as KeyExists marks the key
// as touched. The first call reads the registry; later ones return the stored state and do not
// read again.
RegistryPicture::Key& RegistryPicture::Load(const std::wstring& key) {
    const std::wstring path = Trimmed(key), id = Upper(path);
    auto found = now_.find(id);
    if (found != now_.end()) return found->second;
    Key read = ReadKey(path);
    // From here on only `now` changes. The copy in original_ keeps what the registry held, so a
    // key under a deleted parent is still reported as removed.
    Key now = read;
    // Below a key the picture has deleted, nothing exists any more.
    for (std::wstring up = Parent(id); !up.empty(); up = Parent(up)) {
        auto parent = now_.find(up);
        if (parent != now_.end() && !parent->second.exists) {
            now = Key{path};
            break;
        }
    }
    original_.emplace(id, std::move(read));
    order_.push_back(id);
    // References into a std::map survive later insertions. Create depends on this when it holds a
    // parent while loading its child.
    return now_.emplace(id, std::move(now)).first->second;
}

RegistryPicture::Key& RegistryPicture::Create(const std::wstring& key) {
    const std::wstring path = Trimmed(key);
    size_t end = 0;
    Key* parent = nullptr;
    for (;;) {
        // Visits each level from the top: for "Software\Foo\Bar" the prefixes are "Software",
        // "Software\Foo" and the full path. At the last one `end` is npos, and substr then returns
        // the whole path.
        end = path.find(L'\\', end + 1);
        const std::wstring prefix = path.substr(0, end);
        Key& k = Load(prefix);
        if (!k.exists) {
            k.exists = true;
            // A new key must also be entered in its parent's subkeys, or KeyIsEmpty and DeleteKey
            // would take the parent for one without children.
            if (parent) parent->subkeys[Upper(LastName(prefix))] = LastName(prefix);
        }
        if (end == std::wstring::npos) return k;
        parent = &k;
    }
}

bool RegistryPicture::KeyExists(const std::wstring& key) { return Load(key).exists; }

bool RegistryPicture::KeyIsEmpty(const std::wstring& key) {
    const Key& k = Load(key);
    return k.exists && k.values.empty() && k.subkeys.empty();
}

bool RegistryPicture::Read(const std::wstring& key, const std::wstring& name, RegValue& value) {
    const Key& k = Load(key);
    auto v = k.values.find(Upper(name));
    // `value` is left untouched when the result is false.
    if (!k.exists || v == k.values.end()) return false;
    value = v->second.second;
    return true;
}

LONG RegistryPicture::Write(const std::wstring& key, const std::wstring& name, const RegValue& value) {
    Key& k = Create(key);
    auto [at, added] = k.values.try_emplace(Upper(name), name, value);
    if (!added) at->second.second = value;  // the name keeps its first spelling, as in the registry
    return ERROR_SUCCESS;
}

LONG RegistryPicture::DeleteValue(const std::wstring& key, const std::wstring& name) {
    Key& k = Load(key);
    if (!k.exists || !k.values.erase(Upper(name))) return ERROR_FILE_NOT_FOUND;
    return ERROR_SUCCESS;
}

LONG RegistryPicture::DeleteKey(const std::wstring& key) {
    Key& k = Load(key);
    if (!k.exists) return ERROR_FILE_NOT_FOUND;
    // Same refusal as RegDeleteKeyW gives, so children have to be deleted before their parent.
    if (!k.subkeys.empty()) return ERROR_ACCESS_DENIED;
    k.exists = false;
    k.values.clear();
    const std::wstring parent = Parent(Trimmed(key));
    // Loading the parent may read it from the registry, where the child is still listed, so the
    // entry is erased after the load. Only then can the parent count as empty or be deleted in
    // turn.
    if (!parent.empty()) Load(parent).subkeys.erase(Upper(LastName(Trimmed(key))));
    return ERROR_SUCCESS;
}

void RegistryPicture::DeleteTree(const std::wstring& key) {
    Key& k = Load(key);
    if (!k.exists) return;
    const std::wstring id = Upper(Trimmed(key));
    // Resets the loaded keys at or below this one but keeps their paths for display. A key first
    // loaded while this one is deleted starts out missing through Load.
    for (auto& [other, state] : now_)
        if (Below(other, id)) state = Key{state.path};
    const std::wstring parent = Parent(Trimmed(key));
    if (!parent.empty()) Load(parent).subkeys.erase(Upper(LastName(Trimmed(key))));
}

bool ApplyCall(RegistryTarget& target, const RegistryCall& call, std::wstring& error) {
    std::wstring key;
    if (!regeditex::ParseKeyPath(call.keyPath, key)) {
        error = L"只能修改 HKEY_CURRENT_USER 下的键：" + call.keyPath;
        return false;
    }
    // Delete ignores the data operand, so a semicolon there does not matter.
    if (call.form != RegistryCall::Delete && listvalue::HoldsSeparator(call.data)) {
        error = L"列表项中含有分号（;）：" + call.data;
        return false;
    }
    // Handled before the read, so a value of any type can be deleted, not just text.
    if (call.form == RegistryCall::Delete) {
        target.DeleteValue(key, call.name);
        return true;
    }
    RegValue value;
    const bool exists = target.Read(key, call.name, value);
    if (!exists) {
        // With no value yet, Add stores the data as a plain REG_SZ, and removing an item has
        // nothing to do.
        if (call.form == RegistryCall::Add) target.Write(key, call.name, TextValue(call.data));
        return true;
    }
    // Text up to its final NULs only: anything else would be lost by a rewrite.
    std::wstring all(reinterpret_cast<const wchar_t*>(value.data.data()), value.data.size() / sizeof(wchar_t));
    const std::wstring text = TextOf(value);
    // Looks for a character other than NUL behind the text. "ab" followed by two NULs passes;
    // "ab", NUL, "c" is refused, because the "c" at index 3 would vanish in the rewrite.
    if (!IsText(value) || all.find_first_not_of(L'\0', text.size()) != std::wstring::npos) {
        error = L"值\"" + call.name + L"\"不是文本：" + call.keyPath;
        return false;
    }
    std::wstring changed = text;
    if (call.form == RegistryCall::Add) changed = listvalue::AddListItem(text, call.data);
    else if (!listvalue::RemoveListItem(changed, call.data)) return true;
    // Writes back with the type that was read, so a REG_EXPAND_SZ value stays one.
    target.Write(key, call.name, TextValue(changed, value.type));
    return true;
}

size_t ChangeList::ValueCount() const {
    size_t n = 0;
    for (const auto& k : keys) n += k.values.size();
    return n;
}

ChangeList ChangesOf(const RegistryPicture& picture, const std::wstring& scope) {
    const std::wstring scopeId = Upper(Trimmed(scope));
    ChangeList list;
    // Touched keys include those that were merely queried; they drop out at the end of the loop if
    // neither their existence nor a value changed.
    for (const std::wstring& id : picture.Touched()) {
        if (!Below(id, scopeId)) continue;
        const auto& was = picture.Original(id);
        const auto& now = picture.Now(id);
        KeyChanges key{now.path, KeyChanges::Existence::Kept, {}};
        if (was.exists != now.exists)
            key.existence = now.exists ? KeyChanges::Existence::Created : KeyChanges::Existence::Removed;
        // Values in the order the key lists them: before, then what came.
        std::vector<std::wstring> names;
        for (const auto& [n, v] : was.values) names.push_back(n);
        for (const auto& [n, v] : now.values)
            if (!was.values.count(n)) names.push_back(n);
        for (const auto& n : names) {
            auto b = was.values.find(n), a = now.values.find(n);
            ValueChange c;
            c.existedBefore = b != was.values.end();
            c.existsAfter = a != now.values.end();
            if (c.existedBefore) c.before = b->second.second;
            if (c.existsAfter) c.after = a->second.second;
            // Each name comes from at least one side, so equal flags mean the value exists on
            // both. It is then skipped if type and bytes match, for example when it was changed
            // and changed back.
            if (c.existedBefore == c.existsAfter && c.before == c.after) continue;
            c.name = c.existedBefore ? b->second.first : a->second.first;
            // Items are compared only for text on both sides. They can come out empty for a real
            // change, such as REG_SZ becoming REG_EXPAND_SZ with the same text, and ChangeLines
            // allows for that.
            if (c.existedBefore && c.existsAfter && IsText(c.before) && IsText(c.after))
                c.items = ItemChanges(listvalue::SplitList(TextOf(c.before)), listvalue::SplitList(TextOf(c.after)));
            key.values.push_back(std::move(c));
        }
        if (key.existence != KeyChanges::Existence::Kept || !key.values.empty()) list.keys.push_back(std::move(key));
    }
    return list;
}

std::vector<std::wstring> ReadBack(const RegistryPicture& picture, const std::wstring& scope) {
    const std::wstring scopeId = Upper(Trimmed(scope));
    std::vector<std::wstring> faults;
    for (const std::wstring& id : picture.Touched()) {
        if (!Below(id, scopeId)) continue;
        const auto& want = picture.Now(id);
        // Uses ReadKey and not the picture's Load, which would just return the remembered state.
        const RegistryPicture::Key have = ReadKey(want.path);
        const std::wstring key = L"HKEY_CURRENT_USER\\" + want.path;
        if (want.exists != have.exists) {
            faults.push_back(L"键" + key + (want.exists ? L"应存在，实际不存在" : L"应已删除，实际仍存在"));
            // One fault for the key is enough; its values are not listed one by one as well.
            continue;
        }
        std::vector<std::wstring> names;
        for (const auto& [n, v] : want.values) names.push_back(n);
        // Values present only in the registry count too. The whole key is compared, so a change
        // that another program made to a touched key also shows up.
        for (const auto& [n, v] : have.values)
            if (!want.values.count(n)) names.push_back(n);
        for (const auto& n : names) {
            auto w = want.values.find(n), h = have.values.find(n);
            const bool wanted = w != want.values.end(), had = h != have.values.end();
            if (wanted && had && w->second.second == h->second.second) continue;
            const std::wstring value = L"键" + key + L"的值\"" + (wanted ? w->second.first : h->second.first) + L"\"";
            if (!had) faults.push_back(value + L"应为" + Shown(w->second.second) + L"，实际不存在");
            else if (!wanted) faults.push_back(value + L"应已删除，实际为" + Shown(h->second.second));
            else faults.push_back(value + L"应为" + Shown(w->second.second) + L"，实际为" + Shown(h->second.second));
        }
    }
    return faults;
}

std::wstring TypeName(DWORD type) {
    switch (type) {
    case REG_SZ: return L"REG_SZ";
    case REG_EXPAND_SZ: return L"REG_EXPAND_SZ";
    case REG_MULTI_SZ: return L"REG_MULTI_SZ";
    case REG_DWORD: return L"REG_DWORD";
    case REG_QWORD: return L"REG_QWORD";
    case REG_BINARY: return L"REG_BINARY";
    case REG_NONE: return L"REG_NONE";
    // Types without a case above show their number, so type 5 becomes "REG_5".
    default: return L"REG_" + std::to_wstring(type);
    }
}

std::wstring ShownData(const RegValue& v) {
    if (IsText(v)) return L"\"" + TextOf(v) + L"\"";
    // A REG_DWORD whose data is not exactly 4 bytes falls through to the hex form, which works for
    // any length.
    if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD d = 0;
        std::memcpy(&d, v.data.data(), 4);
        return std::to_wstring(d);
    }
    std::wstring hex;
    for (BYTE b : v.data) {
        if (!hex.empty()) hex += L',';
        // High half first, then low: the byte 26 gives 1 and 10, shown as "1a". Bytes appear in
        // stored order, so a REG_QWORD reads lowest byte first.
        hex += L"0123456789abcdef"[b >> 4];
        hex += L"0123456789abcdef"[b & 15];
    }
    return hex;
}

std::vector<std::wstring> ChangeLines(const ChangeList& changes) {
    std::vector<std::wstring> lines;
    for (const auto& k : changes.keys) {
        std::wstring head = L"[HKEY_CURRENT_USER\\" + k.key + L"]";
        if (k.existence == KeyChanges::Existence::Created) head += L"（新建此键）";
        if (k.existence == KeyChanges::Existence::Removed) head += L"（删除此键）";
        lines.push_back(head);
        for (const auto& v : k.values) {
            const std::wstring name = L"\"" + v.name + L"\"";
            if (!v.existedBefore) {
                lines.push_back(L"  + " + name + L" = " + TypeName(v.after.type) + L" " + ShownData(v.after));
            } else if (!v.existsAfter) {
                lines.push_back(L"  - " + name + L" = " + TypeName(v.before.type) + L" " + ShownData(v.before));
            } else if (!v.items.empty() && v.before.type == v.after.type &&
                       (listvalue::SplitList(TextOf(v.before)).size() > 1 ||
                        listvalue::SplitList(TextOf(v.after)).size() > 1)) {
                // Per-item lines need an unchanged type and a list of more than one item on at
                // least one side. Indexes count from 0 and the text from 1: going from "a;b" to
                // "a;b;c" gives one line, for item 3.
                for (const auto& item : v.items)
                    lines.push_back(L"  * " + name + L" 第" + std::to_wstring(item.index + 1) +
                                    (item.added ? L"项加入 \"" : L"项移去 \"") + item.item + L"\"");
            } else {
                // Also taken when the type changed, even if items differ, because the item lines
                // do not show a type.
                lines.push_back(L"  * " + name + L" " + TypeName(v.before.type) + L" " + ShownData(v.before) +
                                L" → " + TypeName(v.after.type) + L" " + ShownData(v.after));
            }
        }
    }
    return lines;
}

std::wstring ChangeSummary(const ChangeList& changes, const std::wstring& scope) {
    const std::wstring base = Upper(Trimmed(scope));
    std::wstring parts;
    for (const auto& k : changes.keys) {
        std::wstring name = k.key;
        // Cuts the scope and its backslash: with scope "Software\Foo", the key "Software\Foo\Bar"
        // is named "Bar". The scope key itself has nothing left after the cut, so it keeps its
        // full path.
        if (Below(Upper(k.key), base) && k.key.size() > base.size()) name = k.key.substr(base.size() + 1);
        parts += (parts.empty() ? L"" : L"，") + name + L" " + std::to_wstring(k.values.size()) + L"个值";
        if (k.existence == KeyChanges::Existence::Created) parts += L"（新建此键）";
        if (k.existence == KeyChanges::Existence::Removed) parts += L"（删除此键）";
    }
    return std::to_wstring(changes.keys.size()) + L"个键中的" + std::to_wstring(changes.ValueCount()) + L"个值（" +
           parts + L"）";
}

}  // namespace reg
