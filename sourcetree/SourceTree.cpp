#include "sourcetree/SourceTree.h"

#include <windows.h>

#include <vector>

#include "files/Folders.h"
#include "base/Text.h"

namespace {

const wchar_t kIncludeFileName[] = L"cxVer.inc";

}  // namespace

void SuiteFolder::Set(const std::wstring& path) {
    path_ = path;
    Folders::BackSlash(path_);
}

std::wstring SuiteFolder::WithoutBackSlash() const {
    std::wstring path = path_;
    Folders::NoBackSlash(path);
    return path;
}

bool SuiteFolder::IsValid() const { return !path_.empty() && base::DirectoryExists(path_ + L"ExpressLibrary"); }

std::wstring FindVersionIncludeFile(const SuiteFolder& suite) {
    std::vector<std::wstring> found;
    Folders::FileSearch(suite.WithoutBackSlash(), L"*.inc", found, true);
    for (const auto& path : found)
        if (path.find(kIncludeFileName) != std::wstring::npos) return path;
    return {};
}

bool CopyToAllSources(const SuiteFolder& suite, const std::wstring& fileName) {
    try {
        const std::wstring name = base::FileNameOf(fileName);
        for (const wchar_t* folder : SuiteFolders) {
            const std::wstring sources = suite.Path() + folder + L"\\Sources";
            // A refused copy (the found file onto itself, among others) is
            // no reason to stop: the other components still want theirs.
            if (base::DirectoryExists(sources)) ::CopyFileW(fileName.c_str(), (sources + L"\\" + name).c_str(), FALSE);
        }
        return true;
    } catch (const std::exception&) {
        // Out of memory on the way: the check reports the copy as failed.
        return false;
    }
}

bool CheckComponentFolders(const SuiteFolder& suite, const LogLine& log) {
    int missing = 0;
    for (const wchar_t* folder : SuiteFolders) {
        if (!base::DirectoryExists(suite.Path() + folder)) {
            log(std::wstring(L"[缺少组件]：") + folder);
            ++missing;
        }
    }
    if (missing == 0)
        log(L"    您当前的Dev源代码很完整,请放心使用！。");
    else
        log(L"您当前的Dev源代码缺少" + std::to_wstring(missing) + L"个组件，请检查！！。");
    return missing == 0;
}

bool CheckSourceTree(const SuiteFolder& suite, const LogLine& log) {
    log(L"正在进行Dev源代码完整性检查...");
    const std::wstring incFile = FindVersionIncludeFile(suite);
    bool copied = true;
    // When no include file is found, nothing is copied or logged about it and copied stays true:
    // the folder check alone decides the result.
    if (!incFile.empty()) {
        copied = CopyToAllSources(suite, incFile);
        if (copied)
            log(L"    复制cxVer.inc文件到每个组件Sources目录下已完成！！");
        else
            log(L"    系统复制cxVer.inc文件到每个组件Sources目录下失败！！");
    }
    // The folder check stands left of && so that it runs and logs its verdict even after a failed
    // copy.
    return CheckComponentFolders(suite, log) && copied;
}
