#pragma once
// What every bench measures with: a median of runs, a timed call, and a bare
// listing of a tree (the yardstick of reading one).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/UniqueHandle.h"

namespace bench {

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double Seconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Entries below `dir` (ending in "\"), folders and files alike.
inline size_t ListTree(const std::wstring& dir) {
    size_t n = 0;
    WIN32_FIND_DATAW fd;
    base::UniqueFind find(::FindFirstFileW((dir + L"*").c_str(), &fd));
    if (!find) return 0;
    do {
        const std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        ++n;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) n += ListTree(dir + name + L"\\");
    } while (::FindNextFileW(find.get(), &fd));
    return n;
}

}  // namespace bench
