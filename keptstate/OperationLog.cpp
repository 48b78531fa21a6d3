#include "keptstate/OperationLog.h"

#include <algorithm>
#include <cwchar>

#include "base/Text.h"
#include "keptstate/KeptFolders.h"

namespace {

bool IsDigits(const std::wstring& s, size_t from, size_t count) {
    if (s.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i)
        if (s[i] < L'0' || s[i] > L'9') return false;
    return true;
}

// "yyyymmdd-hhmmss-" then something, then ".log".
bool IsLogName(const std::wstring& name) {
    return name.size() > 20 && IsDigits(name, 0, 8) && name[8] == L'-' && IsDigits(name, 9, 6) && name[15] == L'-' &&
           base::LowerAscii(name.substr(name.size() - 4)) == L".log";
}

struct Entry {
    std::wstring name;
    FILETIME created;
};

}  // namespace

std::wstring OperationLog::DefaultFolder() { return KeptFolders::Folder(L"Logs", true); }

std::wstring OperationLog::FileName(const SYSTEMTIME& t, const std::wstring& operation) {
    wchar_t stamp[32];
    swprintf(stamp, 32, L"%04u%02u%02u-%02u%02u%02u-", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return stamp + operation + L".log";
}

bool OperationLog::Open(const std::wstring& operation) {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return Open(DefaultFolder(), operation, now);
}

bool OperationLog::Open(const std::wstring& folderIn, const std::wstring& operation, const SYSTEMTIME& localTime) {
    Close();
    failure_ = 0;
    std::wstring folder = folderIn;
    if (!KeptFolders::Make(folder)) {
        failure_ = ::GetLastError() ? ::GetLastError() : (DWORD)ERROR_PATH_NOT_FOUND;
        return false;
    }
    if (folder.back() != L'\\') folder += L'\\';
    std::wstring name = FileName(localTime, operation);
    std::wstring stem = name.substr(0, name.size() - 4);
    for (int n = 1; n < 1000 && !file_; ++n) {
        path_ = folder + (n == 1 ? name : stem + L" (" + std::to_wstring(n) + L").log");
        // CREATE_NEW: a log of the same second is someone else's, never overwritten.
        file_.reset(::CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_ && ::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    if (!file_) {
        failure_ = ::GetLastError();
        path_.clear();
        return false;
    }
    DWORD done = 0;
    const BOOL ok = ::WriteFile(file_.get(), "\xEF\xBB\xBF", 3, &done, nullptr);
    if (!ok || done != 3) {
        // Not even its start fits (a full disk): the empty file just made
        // goes again, so that none is named that holds nothing.
        failure_ = ok ? (DWORD)ERROR_DISK_FULL : ::GetLastError();
        file_.reset();
        ::DeleteFileW(path_.c_str());
        path_.clear();
        return false;
    }
    Prune(folder);
    return true;
}

bool OperationLog::Add(const std::wstring& line) {
    if (!file_) return false;
    std::string bytes = base::FromWide(line + L"\r\n", CP_UTF8);
    DWORD done = 0;
    const BOOL ok = ::WriteFile(file_.get(), bytes.data(), (DWORD)bytes.size(), &done, nullptr);
    if (ok && done == bytes.size()) return true;
    if (!failure_) failure_ = ok ? (DWORD)ERROR_DISK_FULL : ::GetLastError();
    return false;
}

std::wstring OperationLog::FailureReason() const { return failure_ ? base::SystemErrorText(failure_) : L""; }

void OperationLog::Close() { file_.reset(); }

std::vector<std::wstring> OperationLog::Files(const std::wstring& folderIn) {
    std::wstring folder = folderIn;
    if (folder.empty()) return {};
    if (folder.back() != L'\\') folder += L'\\';
    std::vector<Entry> entries;
    WIN32_FIND_DATAW fd;
    base::UniqueFind find(::FindFirstFileW((folder + L"*.log").c_str(), &fd));
    if (find) {
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsLogName(fd.cFileName))
                entries.push_back({fd.cFileName, fd.ftCreationTime});
        } while (::FindNextFileW(find.get(), &fd));
    }
    // By the time in the name; within one second, by when the file was made.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        int c = a.name.compare(0, 15, b.name, 0, 15);
        if (c != 0) return c < 0;
        return ::CompareFileTime(&a.created, &b.created) < 0;
    });
    std::vector<std::wstring> out;
    for (const Entry& e : entries) out.push_back(folder + e.name);
    return out;
}

// Only names that Files accepts are counted or deleted; other files in the folder stay.
void OperationLog::Prune(const std::wstring& folder, size_t keep) { KeptFolders::KeepNewest(Files(folder), keep); }
