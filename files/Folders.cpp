#include "files/Folders.h"

#include <memory>
#include <thread>

#include <windows.h>

#include <cwchar>

#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

// The attribute bits an enumeration filter decides on; no other bit ever
// keeps an entry out.
constexpr DWORD kFilterBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
constexpr DWORD kFilesFilter = 495;    // everything but the folder bit
constexpr DWORD kFoldersFilter = 16;   // the folder bit only
constexpr DWORD kEverythingFilter = 511;

bool Passes(DWORD attributes, DWORD filter) { return (attributes & kFilterBits & ~filter) == 0; }

bool IsBlank(const std::wstring& s) { return base::Trim(s).empty(); }

// Calls f for every entry of the wildcard path that passes the filter.
template <typename F>
void ForEachEntry(const std::wstring& pattern, DWORD filter, F&& f) {
    WIN32_FIND_DATAW fd;
    base::UniqueFind find(::FindFirstFileW(pattern.c_str(), &fd));
    if (!find) return;
    do {
        if (Passes(fd.dwFileAttributes, filter) && !f(fd)) return;
    } while (::FindNextFileW(find.get(), &fd));
}

// Clears the read-only, hidden and system bits of a link itself. The handle
// is opened on the reparse point, so the target's attributes stay as they are.
void ClearLinkAttributes(const std::wstring& path) {
    base::UniqueFile link(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!link) return;
    FILE_BASIC_INFO info{};
    info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    ::SetFileInformationByHandle(link.get(), FileBasicInfo, &info, sizeof(info));
}

// The reparse tag of an entry: the enumeration carries it, and where it does
// not (0 is no tag), the entry itself is asked.
DWORD ReparseTag(const std::wstring& path, const WIN32_FIND_DATAW& fd) {
    if (fd.dwReserved0) return fd.dwReserved0;
    base::UniqueFile entry(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (entry && ::GetFileInformationByHandleEx(entry.get(), FileAttributeTagInfo, &info, sizeof(info)))
        return info.ReparseTag;
    return 0;
}

}  // namespace

bool Folders::IsLinkToLeave(unsigned long attributes, unsigned long reparseTag) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    // A tag that cannot be read counts as a link: the walk never goes where
    // it cannot tell.
    return reparseTag == 0 || IsReparseTagNameSurrogate(reparseTag);
}

void Folders::BackSlash(std::wstring& path) {
    if (IsBlank(path)) return;
    if (path.back() != L'\\') path += L'\\';
}

void Folders::NoBackSlash(std::wstring& path) {
    if (IsBlank(path)) return;
    if (path.back() == L'\\') path.pop_back();
}

void Folders::FileSearch(const std::wstring& FilePath, const std::wstring& ExtMask,
                             std::vector<std::wstring>& stResult, bool includeSubfolders) {
    if (!base::DirectoryExists(FilePath)) return;

    ForEachEntry(FilePath + L"\\" + ExtMask, kFilesFilter, [&](const WIN32_FIND_DATAW& fd) {
        stResult.push_back(FilePath + L"\\" + fd.cFileName);
        return true;
    });
    if (!includeSubfolders) return;

    // Hidden and system folders never pass the folder filter.
    ForEachEntry(FilePath + L"\\*.*", kFoldersFilter, [&](const WIN32_FIND_DATAW& fd) {
        std::wstring name = fd.cFileName;
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
            FileSearch(FilePath + L"\\" + name, ExtMask, stResult, true);
        return true;
    });
}

bool Folders::DeletePath(const std::wstring& mDirName) {
    bool ok = true;
    ForEachEntry(mDirName + L"\\*.*", kEverythingFilter, [&](const WIN32_FIND_DATAW& fd) {
        // Only "." and ".." are parts of the text "..".
        if (std::wcsstr(L"..", fd.cFileName)) return true;
        std::wstring path = mDirName + L"\\" + fd.cFileName;
        bool isDir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
            IsLinkToLeave(fd.dwFileAttributes, ReparseTag(path, fd))) {
            // A junction or symbolic link: remove the link, never what it points to.
            if (fd.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
                ClearLinkAttributes(path);
            ok = isDir ? ::RemoveDirectoryW(path.c_str()) != FALSE : ::DeleteFileW(path.c_str()) != FALSE;
        } else if (isDir) {
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_DIRECTORY);
            ok = DeletePath(path);
        } else {
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ok = ::DeleteFileW(path.c_str()) != FALSE;
        }
        return ok;
    });
    return ::RemoveDirectoryW(mDirName.c_str()) != FALSE;
}

std::shared_future<std::vector<std::wstring>> Folders::DeleteInBackground(std::vector<std::wstring> folders) {
    auto stayed = std::make_shared<std::promise<std::vector<std::wstring>>>();
    std::shared_future<std::vector<std::wstring>> result = stayed->get_future().share();
    auto work = [folders, stayed] {
        // A moment's handle of another program (an indexer, a virus scanner,
        // a listing) makes a deletion fail: it is tried again a while.
        std::vector<std::wstring> left;
        for (const auto& folder : folders) {
            for (int attempt = 0; attempt < 20 && !DeletePath(folder) && base::DirectoryExists(folder); ++attempt) ::Sleep(100);
            if (base::DirectoryExists(folder)) left.push_back(folder);
        }
        stayed->set_value(std::move(left));
    };
    try {
        std::thread(work).detach();
    } catch (...) {
        work();  // no thread to be had: here and now
    }
    return result;
}

std::wstring Folders::TempFolder() {
    wchar_t shortPath[MAX_PATH + 1] = {};
    DWORD n = ::GetTempPathW(MAX_PATH + 1, shortPath);
    std::wstring path(shortPath, n);
    DWORD need = ::GetLongPathNameW(path.c_str(), nullptr, 0);
    if (need) {
        std::wstring longPath(need, L'\0');
        DWORD got = ::GetLongPathNameW(path.c_str(), longPath.data(), need);
        if (got && got < need) path = longPath.substr(0, got);
    }
    BackSlash(path);
    return path;
}

bool Folders::MakeFolders(const std::wstring& path) {
    std::wstring folder = path;
    NoBackSlash(folder);
    if (folder.empty() || base::DirectoryExists(folder)) return !folder.empty();
    const size_t slash = folder.find_last_of(L"\\/");
    // A drive root or a share's name ends the walk up.
    if (slash != std::wstring::npos && slash > 2) MakeFolders(folder.substr(0, slash));
    return ::CreateDirectoryW(folder.c_str(), nullptr) || base::DirectoryExists(folder);
}
