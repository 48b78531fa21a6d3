#include "registry/ChangeList.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "registry/ListValue.h"

namespace reg {

namespace {

// The key as the registry below holds it now; none below: no key.
RegistryPicture::Key ReadKeyNow(RegistryTarget* below, const std::wstring& path) {
    RegistryPicture::Key k;
    k.path = path;
    if (!below) return k;
    KeyContents contents;
    k.exists = below->ReadKey(path, contents);
    for (auto& [name, value] : contents.values) k.values[UpperName(name)] = {name, std::move(value)};
    for (auto& name : contents.subkeys) k.subkeys[UpperName(name)] = name;
    return k;
}

// The values of two states of a key: those of the first, then those only
// the second has.
std::vector<std::wstring> BothNames(const RegistryPicture::Key& first, const RegistryPicture::Key& second) {
    std::vector<std::wstring> names;
    for (const auto& [n, v] : first.values) names.push_back(n);
    for (const auto& [n, v] : second.values)
        if (!first.values.count(n)) names.push_back(n);
    return names;
}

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

RegistryPicture::Key& RegistryPicture::Load(const std::wstring& key) {
    const std::wstring path = TrimKey(key), id = UpperName(path);
    auto found = now_.find(id);
    if (found != now_.end()) return found->second;
    Key read = ReadKeyNow(below_, path);
    Key now = read;
    // Below a key the picture has deleted, nothing exists any more.
    for (std::wstring up = ParentKey(id); !up.empty(); up = ParentKey(up)) {
        auto parent = now_.find(up);
        if (parent != now_.end() && !parent->second.exists) {
            now = Key{path};
            break;
        }
    }
    original_.emplace(id, std::move(read));
    order_.push_back(id);
    return now_.emplace(id, std::move(now)).first->second;
}

RegistryPicture::Key& RegistryPicture::Create(const std::wstring& key) {
    const std::wstring path = TrimKey(key);
    size_t end = 0;
    Key* parent = nullptr;
    for (;;) {
        end = path.find(L'\\', end + 1);
        const std::wstring prefix = path.substr(0, end);
        Key& k = Load(prefix);
        if (!k.exists) {
            k.exists = true;
            if (parent) parent->subkeys[UpperName(LastName(prefix))] = LastName(prefix);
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

bool RegistryPicture::ReadKey(const std::wstring& key, KeyContents& contents) {
    const Key& k = Load(key);
    contents = {};
    if (!k.exists) return false;
    for (const auto& [id, value] : k.values) contents.values.push_back(value);
    for (const auto& [id, name] : k.subkeys) contents.subkeys.push_back(name);
    return true;
}

LONG RegistryPicture::ReadValue(const std::wstring& key, const std::wstring& name, RegValue& value,
                                bool* keyFailed) {
    const Key& k = Load(key);
    if (keyFailed) *keyFailed = !k.exists;
    auto v = k.values.find(UpperName(name));
    if (!k.exists || v == k.values.end()) return ERROR_FILE_NOT_FOUND;
    value = v->second.second;
    return ERROR_SUCCESS;
}

LONG RegistryPicture::Write(const std::wstring& key, const std::wstring& name, const RegValue& value, bool* keyFailed) {
    if (keyFailed) *keyFailed = false;
    Key& k = Create(key);
    auto [at, added] = k.values.try_emplace(UpperName(name), name, value);
    if (!added) at->second.second = value;  // the name keeps its first spelling, as in the registry
    return ERROR_SUCCESS;
}

LONG RegistryPicture::DeleteValue(const std::wstring& key, const std::wstring& name, bool* keyFailed) {
    Key& k = Load(key);
    if (keyFailed) *keyFailed = !k.exists;
    if (!k.exists || !k.values.erase(UpperName(name))) return ERROR_FILE_NOT_FOUND;
    return ERROR_SUCCESS;
}

LONG RegistryPicture::DeleteKey(const std::wstring& key) {
    Key& k = Load(key);
    if (!k.exists) return ERROR_FILE_NOT_FOUND;
    if (!k.subkeys.empty()) return ERROR_ACCESS_DENIED;
    k.exists = false;
    k.values.clear();
    const std::wstring parent = ParentKey(TrimKey(key));
    if (!parent.empty()) Load(parent).subkeys.erase(UpperName(LastName(TrimKey(key))));
    return ERROR_SUCCESS;
}

void RegistryPicture::DeleteTree(const std::wstring& key) {
    Key& k = Load(key);
    if (!k.exists) return;
    const std::wstring id = UpperName(TrimKey(key));
    for (auto& [other, state] : now_)
        if (IsWithin(other, id)) state = Key{state.path};
    const std::wstring parent = ParentKey(TrimKey(key));
    if (!parent.empty()) Load(parent).subkeys.erase(UpperName(LastName(TrimKey(key))));
}

size_t ChangeList::ValueCount() const {
    size_t n = 0;
    for (const auto& k : keys) n += k.values.size();
    return n;
}

ChangeList ChangesOf(const RegistryPicture& picture, const std::wstring& scope) {
    const std::wstring scopeId = UpperName(TrimKey(scope));
    ChangeList list;
    for (const std::wstring& id : picture.Touched()) {
        if (!IsWithin(id, scopeId)) continue;
        const auto& was = picture.Original(id);
        const auto& now = picture.Now(id);
        KeyChanges key{now.path, KeyChanges::Existence::Kept, {}};
        if (was.exists != now.exists)
            key.existence = now.exists ? KeyChanges::Existence::Created : KeyChanges::Existence::Removed;
        for (const auto& n : BothNames(was, now)) {
            auto b = was.values.find(n), a = now.values.find(n);
            ValueChange c;
            c.existedBefore = b != was.values.end();
            c.existsAfter = a != now.values.end();
            if (c.existedBefore) c.before = b->second.second;
            if (c.existsAfter) c.after = a->second.second;
            if (c.existedBefore == c.existsAfter && c.before == c.after) continue;
            c.name = c.existedBefore ? b->second.first : a->second.first;
            if (c.existedBefore && c.existsAfter && IsText(c.before) && IsText(c.after))
                c.items = ItemChanges(listvalue::SplitList(TextOf(c.before)), listvalue::SplitList(TextOf(c.after)));
            key.values.push_back(std::move(c));
        }
        if (key.existence != KeyChanges::Existence::Kept || !key.values.empty()) list.keys.push_back(std::move(key));
    }
    return list;
}

std::vector<std::wstring> ReadBack(const RegistryPicture& picture, const std::wstring& scope) {
    const std::wstring scopeId = UpperName(TrimKey(scope));
    std::vector<std::wstring> faults;
    for (const std::wstring& id : picture.Touched()) {
        if (!IsWithin(id, scopeId)) continue;
        const auto& want = picture.Now(id);
        const RegistryPicture::Key have = ReadKeyNow(picture.Below(), want.path);
        const std::wstring key = L"HKEY_CURRENT_USER\\" + want.path;
        if (want.exists != have.exists) {
            faults.push_back(L"键" + key + (want.exists ? L"应存在，实际不存在" : L"应已删除，实际仍存在"));
            continue;
        }
        for (const auto& n : BothNames(want, have)) {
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
    const std::wstring base = UpperName(TrimKey(scope));
    std::wstring parts;
    for (const auto& k : changes.keys) {
        std::wstring name = k.key;
        if (IsWithin(UpperName(k.key), base) && k.key.size() > base.size()) name = k.key.substr(base.size() + 1);
        parts += (parts.empty() ? L"" : L"，") + name + L" " + std::to_wstring(k.values.size()) + L"个值";
        if (k.existence == KeyChanges::Existence::Created) parts += L"（新建此键）";
        if (k.existence == KeyChanges::Existence::Removed) parts += L"（删除此键）";
    }
    return std::to_wstring(changes.keys.size()) + L"个键中的" + std::to_wstring(changes.ValueCount()) + L"个值（" +
           parts + L"）";
}

}  // namespace reg
