#pragma once
// What an IDE may offer beyond the 32-bit Delphi IDE and its Win32 and Win64
// compilers: a 64-bit IDE beside it, C++Builder, debug units; the names and
// switches they are found, built and registered with. A fact that users
// report but no documentation confirms is one constant here, so that one
// edit changes it.
#include <string>
#include <vector>

// ---- The 64-bit IDE -------------------------------------------------------

// Its executable, below the IDE's install folder (the folder above bin).
inline const std::wstring Ide64ExeRelative = L"bin64\\bds.exe";
// From this package suffix number on a version can have one (12.3 of the d12
// row, and 13); the file decides whether this machine's IDE has it.
constexpr int kFirstIde64SuffixNumber = 29;
// Its list of design-time packages, beside "Known Packages" below the
// version's key, in the same value form (full .bpl path = description).
// Unsure: reported for 13 by tools that register into it.
inline const std::wstring KnownPackages64Key = L"Known Packages x64";
// How the 64-bit IDE finds the suite's 64-bit runtime packages. Reported:
// the IDE's own 64-bit package folder, this folder below the version's
// public Studio folder (Public Documents\Embarcadero\Studio\<N.0>), is on the
// 64-bit IDE's search path and not on the 32-bit one's; no value that the
// 64-bit IDE alone reads is known ("Environment Variables" serves both, and a
// 32-bit IDE that meets a 64-bit .bpl of the same name fails to load it). So
// install copies the Win64 runtime .bpl files there, and uninstall deletes
// them again.
inline const std::wstring Ide64PackageFolder = L"Bpl\\Win64";
inline const std::wstring StudioPublicFolder = L"Embarcadero\\Studio";

// ---- C++Builder -----------------------------------------------------------

// An IDE has C++Builder when one of its C++ compilers is in bin. Unsure: the
// registry's own marker of an installed personality.
inline const std::vector<std::wstring> CppCompilerNames = {L"bcc32.exe", L"bcc32c.exe", L"bcc64.exe"};
// The C++ paths of a platform: this key below the version's key, then the
// platform ("C++\Paths\Win32").
inline const std::wstring CppPathsKey = L"C++\\Paths";
// The values install extends, a row each: the include and library path that
// one C++ compiler of the platform reads. Win32 has the classic compiler's
// and the Clang-enhanced one's ("_Clang32"); Win64's compiler reads the plain
// names. "BrowsingPath" is left alone: the headers are generated, not sources
// to browse. Unsure: the exact value set per version.
struct CppPathValues {
    const wchar_t* platform;
    const wchar_t* includePath;
    const wchar_t* libraryPath;
};
inline const std::vector<CppPathValues> CppPathValueRows = {
    {L"Win32", L"IncludePath", L"LibraryPath"},
    {L"Win32", L"IncludePath_Clang32", L"LibraryPath_Clang32"},
    {L"Win64", L"IncludePath", L"LibraryPath"},
};
// A package built with this writes every C++Builder file: .bpi, .lib and a
// .hpp per unit, into the folders of -NB, -NO and -NH.
inline const std::wstring CppBuildSwitch = L"-JL";

// ---- Debug units ------------------------------------------------------------

// The platform library key's value the IDE uses in place of the release
// units when a project asks for debug units. Unsure: its spelling in every
// version.
inline const std::wstring DebugDcuPathValue = L"Debug DCU Path";
// Line numbers, local symbols, references, optimisation off.
inline const std::wstring DebugBuildSwitches = L"-$D+ -$L+ -$Y+ -$O-";

// ---- The command-line compilers ---------------------------------------------

// They write their lines to standard output and start no console program of
// their own, so they run without a console: none is made for each of the
// hundreds of compiles of a build. Unsure: a compiler that did start one
// would open a console window for it.
constexpr bool kCompilersRunWithoutConsole = true;

// ---- What one installed IDE has ------------------------------------------

class IdePlatforms {
public:
    IdePlatforms() = delete;
    // The version can have a 64-bit IDE beside its 32-bit one.
    static bool CanHaveIde64(const std::wstring& version);
    // The IDE whose executable lies in `binFolder` (ends in "\") has a 64-bit
    // IDE beside it: the version can have one and its file is there.
    static bool HasIde64(const std::wstring& version, const std::wstring& binFolder);
    // One of the C++ compilers is in `binFolder`.
    static bool HasCppBuilder(const std::wstring& binFolder);
    // The version's public Studio folder below `publicDocuments`, e.g.
    // "C:\Users\Public\Documents\Embarcadero\Studio\37.0" (no trailing "\").
    static std::wstring StudioFolder(const std::wstring& publicDocuments, const std::wstring& version);
    // This machine's Public Documents folder; empty when Windows does not say.
    static std::wstring PublicDocumentsFolder();
};
