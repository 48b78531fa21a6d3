#pragma once
// The rules of a registry value that holds a ";"-separated list (a search
// path, a package list): how an item is added and removed. The registry
// edit tool changes values by them, and the engine works out what a script
// will change by the same rules.
#include <string>
#include <string_view>
#include <vector>

namespace listvalue {

// Lists are items separated by semicolons; an empty text is an empty list.
// Items are kept as they stand, empty ones included, so that an add followed
// by a remove gives back the very same text.
std::vector<std::wstring> SplitList(std::wstring_view list);
std::wstring JoinList(const std::vector<std::wstring>& items);

// Appends the item at the end, even when the list holds it already.
std::wstring AddListItem(std::wstring_view list, std::wstring_view item);

// Removes the last item equal to `item` (ASCII and other letters compared
// without regard to case, as Windows compares paths). False when there is none.
bool RemoveListItem(std::wstring& list, std::wstring_view item);

// Items compared as RemoveListItem compares them.
bool SameItem(std::wstring_view a, std::wstring_view b);

// A list item cannot hold the separator: the item would become two, and no
// remove could take it out again as one.
bool HoldsSeparator(std::wstring_view item);

}  // namespace listvalue
