/*
 * Adds or removes the trailing backslash of a folder path.
 */
#include "support/DirectoryExUnit.h"
// Placeholder: implemented with the directory helpers.
void DirectoryEx::BackSlash(std::wstring& s) {
    std::wstring t = s;
    bool blank = true;
    // Spaces and control characters count as blank. A path of nothing else, or an empty one, stays
    // unchanged, which also keeps back() off an empty string.
    for (auto c : t) if (c > L' ') blank = false;
    if (!blank && s.back() != L'\\') s += L'\\';
}
void DirectoryEx::NoBackSlash(std::wstring& s) {
    bool blank = true;
    for (auto c : s) if (c > L' ') blank = false;
    if (!blank && s.back() == L'\\') s.pop_back();
}
void DirectoryEx::FileSearch(const std::wstring&, const std::wstring&, std::vector<std::wstring>&, bool) {}
bool DirectoryEx::DeletePath(const std::wstring&) { return false; }
