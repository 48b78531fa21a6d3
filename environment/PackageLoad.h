#pragma once
// Will the IDE load its packages? What an IDE loads at its start (its
// package lists in the registry, their macros expanded as the IDE expands
// them), and, without starting it, whether each package would load: the
// file, its platform, every module it imports found along the IDE's search
// order, every function it imports exported there, no unit in two packages.
// It only reads: the registry, the files, the environment.
#include <string>
#include <vector>

namespace load {

// ---- What the IDE reads (each uncertain fact one constant) -----------------

inline const std::wstring KnownIdePackagesKey = L"Known IDE Packages";
inline const std::wstring KnownPackagesKey = L"Known Packages";
inline const std::wstring DisabledPackagesKey = L"Disabled Packages";
inline const std::wstring EnvironmentKey = L"Environment Variables";
// The 64-bit IDE's own lists: these names with this ending. Likely for the
// package lists; unsure (one source) for its environment, which is read over
// the shared one when it is there.
inline const std::wstring Ide64ListSuffix = L" x64";
constexpr bool kIde64ReadsOwnEnvironment = true;
// From 2007 on a description that starts with "_" means "not loaded".
inline const std::wstring kUnloadedMark = L"_";
// The folder a package was loaded from is not searched for what it imports
// (likely).
constexpr bool kSearchesPackageFolder = false;
// The IDE puts its public package folder (Studio\N.0\Bpl, for the 64-bit IDE
// Bpl\Win64) on its Path ahead of its "Path" override (unsure: reported to
// be on its search path; the place is assumed).
inline const std::wstring IdeBplFolder32 = L"Bpl";
constexpr bool kIdeBplFolderOnPath = true;
// Module names the loader maps itself, never files.
inline const std::vector<std::wstring> VirtualModulePrefixes = {L"api-ms-win-", L"ext-ms-win-"};
// Units the duplicate check passes over.
inline const std::wstring kSysInitUnit = L"SysInit";

// ---- One IDE process ---------------------------------------------------------

struct Ide {
    std::wstring version;    // "d12"
    bool ide64 = false;      // the 64-bit IDE (bin64\bds.exe)
    std::wstring exeFolder;  // the folder of the 32-bit IDE's executable, ending in "\"
    // Every package file Kestrune put in place for this IDE process (full
    // paths): a file of one of these names found elsewhere first is another
    // copy. A registered package in these folders is the suite's.
    std::vector<std::wstring> ourFiles;
    std::vector<std::wstring> ourFolders;
};
// "d12", "d12 64位".
std::wstring IdeName(const Ide& ide);

enum class Kind {
    MissingFile,      // a listed package file is not there
    UnexpandedMacro,  // a listed path keeps a $(NAME) nothing defines
    NotAPackage,      // not a PE file, or no package information
    WrongPlatform,    // the package is built for the other platform
    MissingModule,    // a module it imports or requires is not on the search order
    ModuleWrongPlatform,  // the file found for it is of the other platform
    OtherCopyFirst,   // another copy of one of the suite's files is found first
    MissingExport,    // the file found does not export what is imported
    DuplicateUnit,    // a unit in two packages that load together
    Drift,            // a registry value Kestrune wrote was changed since
};
// The name --json gives the kind: "missing-file", ...
std::wstring KindName(Kind kind);

struct Finding {
    std::wstring ide;      // IdeName
    Kind kind = Kind::MissingFile;
    std::wstring package;  // the listed package file (its path as expanded; for drift the key and value)
    bool users = false;    // the package is not the suite's: reported, never changed
    std::wstring path;     // the file or module it is about (the module name when none is found); drift: the value now
    std::wstring found;    // the file found instead, where one is; drift: the value the install writes
    std::wstring ideSays;  // the IDE's own words (none for drift)
    std::wstring cause;
    std::wstring advice;
    int packages = 0;      // the listed packages it keeps from loading
};

struct Result {
    std::vector<Finding> findings;
    int listed = 0;     // packages the IDE would try to load
    int notLoaded = 0;  // of them, those a finding keeps from loading
};

// What the IDE loads and whether it would load it.
Result Check(const Ide& ide);

// One line of the report (the caller puts its mark before it).
std::wstring FindingLine(const Finding& finding);
// The count line of an IDE.
std::wstring CountLine(const std::wstring& ide, const Result& result);

}  // namespace load
