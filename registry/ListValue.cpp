#include "registry/ListValue.h"

#include <windows.h>

#include "base/Text.h"

namespace listvalue {

bool SameItem(std::wstring_view a, std::wstring_view b) { return base::SameIgnoringCase(a, b); }

bool HoldsSeparator(std::wstring_view item) { return item.find(L';') != std::wstring_view::npos; }

std::vector<std::wstring> SplitList(std::wstring_view list) {
    if (list.empty()) return {};
    return base::SplitAt(list, L";");
}

std::wstring JoinList(const std::vector<std::wstring>& items) {
    std::wstring out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out.push_back(L';');
        out += items[i];
    }
    return out;
}

std::wstring AddListItem(std::wstring_view list, std::wstring_view item) {
    std::wstring out(list);
    if (!out.empty()) out.push_back(L';');
    out += item;
    return out;
}

bool RemoveListItem(std::wstring& list, std::wstring_view item) {
    std::vector<std::wstring> items = SplitList(list);
    // Runs from the end so that an item just appended is the one that goes: taking "a" from
    // "a;b;A" leaves "a;b".
    for (size_t i = items.size(); i-- > 0;) {
        if (SameItem(items[i], item)) {
            items.erase(items.begin() + (ptrdiff_t)i);
            list = JoinList(items);
            return true;
        }
    }
    return false;
}

}  // namespace listvalue
