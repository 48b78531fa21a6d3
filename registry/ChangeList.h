#pragma once
// What an install or uninstall changes in the registry, as data. The
// version's registry calls are played on a picture of the keys they touch
// (read from the registry when first touched, then changed in memory only);
// the difference between the picture as read and as left is the change
// list, shown before anything is written. Once the scripts ran, the keys
// are read again and compared with the picture.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "registry/Registry.h"
#include "registry/RegistryCall.h"

namespace reg {

// A picture of the keys touched through it, read from the registry below
// it when first touched (the current user's, or a test's: another
// picture); what is below is only read. Without one below, the picture is
// a registry of its own that begins empty.
class RegistryPicture : public RegistryTarget {
public:
    explicit RegistryPicture(RegistryTarget* below = &LiveRegistry()) : below_(below) {}
    RegistryTarget* Below() const { return below_; }

    bool KeyExists(const std::wstring& key) override;
    bool KeyIsEmpty(const std::wstring& key) override;
    bool ReadKey(const std::wstring& key, KeyContents& contents) override;
    LONG ReadValue(const std::wstring& key, const std::wstring& name, RegValue& value,
                   bool* keyFailed = nullptr) override;
    LONG Write(const std::wstring& key, const std::wstring& name, const RegValue& value,
               bool* keyFailed = nullptr) override;
    LONG DeleteValue(const std::wstring& key, const std::wstring& name, bool* keyFailed = nullptr) override;
    LONG DeleteKey(const std::wstring& key) override;
    void DeleteTree(const std::wstring& key) override;

    struct Key {
        std::wstring path;  // as first spelt
        bool exists = false;
        std::map<std::wstring, std::pair<std::wstring, RegValue>> values;  // upper-case name: name, value
        std::map<std::wstring, std::wstring> subkeys;                      // upper-case name: name
    };
    // Every key touched, in the order first touched: as read, and as now.
    const std::vector<std::wstring>& Touched() const { return order_; }
    const Key& Original(const std::wstring& id) const { return original_.at(id); }
    const Key& Now(const std::wstring& id) const { return now_.at(id); }

private:
    Key& Load(const std::wstring& key);  // the key as it stands in the picture
    Key& Create(const std::wstring& key);
    RegistryTarget* below_;
    std::map<std::wstring, Key> original_, now_;  // by upper-case path
    std::vector<std::wstring> order_;
};

// One value that changes. A text value on both sides also says which list
// items go (their place in the value before) and come (their place after).
struct ItemChange {
    bool added = false;
    size_t index = 0;
    std::wstring item;
};
struct ValueChange {
    std::wstring name;
    bool existedBefore = false, existsAfter = false;
    RegValue before, after;
    std::vector<ItemChange> items;
};
struct KeyChanges {
    std::wstring key;  // below HKEY_CURRENT_USER
    enum class Existence { Kept, Created, Removed } existence = Existence::Kept;
    std::vector<ValueChange> values;
};
struct ChangeList {
    std::vector<KeyChanges> keys;
    bool Empty() const { return keys.empty(); }
    size_t ValueCount() const;
};

// The picture's changes below `scope` (a key path below HKEY_CURRENT_USER),
// keys in the order first touched.
ChangeList ChangesOf(const RegistryPicture& picture, const std::wstring& scope);

// The keys below `scope` that the picture touched, read again from the
// registry below it and compared with it: one text per difference, naming the key
// and the value with what was expected and what is there.
std::vector<std::wstring> ReadBack(const RegistryPicture& picture, const std::wstring& scope);

// The list as lines for people: a header line per key (with "HKEY_CURRENT_USER\"),
// then one indented line per value or list item.
std::vector<std::wstring> ChangeLines(const ChangeList& changes);
// "3个键中的120个值（Known Packages 80个值，…）": the short form for a
// question, keys named below `scope`.
std::wstring ChangeSummary(const ChangeList& changes, const std::wstring& scope);
// A value for people: text as it is, a number, or hex bytes.
std::wstring ShownData(const RegValue& value);
std::wstring TypeName(DWORD type);

}  // namespace reg
