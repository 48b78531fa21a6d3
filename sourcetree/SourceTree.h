#pragma once
// The suite's source tree: its component folders, the suite folder, the
// completeness check and the include-file distribution.
#include <array>
#include <functional>
#include <string>

// The component folders directly below the suite root, in the order the
// check reports them and the include file is copied.
inline constexpr std::array<const wchar_t*, 28> SuiteFolders = {
    L"ExpressBars",
    L"ExpressCommon Library",
    L"ExpressCore Library",
    L"ExpressDataController",
    L"ExpressDBTree Suite",
    L"ExpressDocking Library",
    L"ExpressEditors Library",
    L"ExpressExport Library",
    L"ExpressFlowChart",
    L"ExpressGDI+ Library",
    L"ExpressLayout Control",
    L"ExpressLibrary",
    L"ExpressMemData",
    L"ExpressNavBar",
    L"ExpressOrgChart",
    L"ExpressPageControl",
    L"ExpressPivotGrid",
    L"ExpressPrinting System",
    L"ExpressQuantumGrid",
    L"ExpressQuantumTreeList",
    L"ExpressScheduler",
    L"ExpressSkins Library",
    L"ExpressSpellChecker",
    L"ExpressSpreadSheet",
    L"ExpressTile Control",
    L"ExpressVerticalGrid",
    L"ExpressWizard Control",
    L"XP Theme Manager",
};

// The suite's root folder as every operation uses it. It is set in one
// place, which makes it end in one backslash; empty while none is chosen.
class SuiteFolder {
public:
    SuiteFolder() = default;
    explicit SuiteFolder(const std::wstring& path) { Set(path); }
    void Set(const std::wstring& path);
    void Clear() { path_.clear(); }
    bool Empty() const { return path_.empty(); }
    const std::wstring& Path() const { return path_; }  // ends in "\" when set
    std::wstring WithoutBackSlash() const;
    // Set, and holds the folder "ExpressLibrary".
    bool IsValid() const;

private:
    std::wstring path_;
};

using LogLine = std::function<void(const std::wstring& line)>;

// Full path of the suite's version include file, empty when none was
// found: the first "*.inc" match (the root's own files first, then each
// subfolder's, depth first) whose path contains "cxVer.inc", letter case
// exact.
std::wstring FindVersionIncludeFile(const SuiteFolder& suite);
// Copies the file into the Sources folder of every component that has one,
// replacing a file of that name. A refused copy is passed over; false only
// when an error is raised on the way.
bool CopyToAllSources(const SuiteFolder& suite, const std::wstring& fileName);
// One log line per missing component folder, in table order, then the
// verdict; true when none is missing.
bool CheckComponentFolders(const SuiteFolder& suite, const LogLine& log);
// The source check as the check button runs it: the include file copied
// into every component, then the component folders checked. True when no
// component is missing and the copy did not fail.
bool CheckSourceTree(const SuiteFolder& suite, const LogLine& log);
