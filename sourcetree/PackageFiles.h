#pragma once
// A suite release as its package files describe it: for one package suffix,
// every "<component folder>\Packages\*<suffix>.dpk" of the suite's component
// folders, with what each package requires and what kind of package it is.
// Versions whose packages the embedded templates do not list are built from
// this.
#include <string>
#include <string_view>
#include <vector>

// The conditional symbols a version's compilers define (upper case), for
// Win32 and for Win64: {$IFDEF} and the like are read with them.
struct PlatformSymbols {
    std::vector<std::wstring> win32, win64;
};

// What a package source says about itself. Comments, string literals,
// letter case and conditional directives ({$IFDEF}, {$IFNDEF}, {$ELSE},
// {$ENDIF}, {$DEFINE}, {$UNDEF}) are dealt with as the compiler deals with
// them; a {$IF} expression is not evaluated: both its branches count.
struct PackageSource {
    std::wstring declaredName;           // after "package", empty when missing
    std::vector<std::wstring> required;  // the "requires" clause, as written, in order, as the Win32 compiler reads it
    std::vector<std::wstring> required64;  // the same as the Win64 compiler reads it
    bool designOnly = false;             // {$DESIGNONLY}
    bool runOnly = false;                // {$RUNONLY}
    std::wstring description;            // {$DESCRIPTION '...'}, quotes undone
    std::wstring libSuffix;              // {$LIBSUFFIX ...}: the text, "AUTO", or empty
};

// The text of a package file: UTF-16 or UTF-8 with a byte-order mark, UTF-8
// without one when the bytes are valid UTF-8, else code page 936 (the
// suite's sources come from Chinese systems).
std::wstring DecodePackageText(std::string_view bytes);
PackageSource ParsePackageSource(std::wstring_view text, const PlatformSymbols& symbols = {});

struct PackageFile {
    std::wstring name;        // the file's base name, e.g. "dxCoreRS29"
    size_t folderIndex = 0;   // into SuiteFolders
    std::wstring folder;      // the component folder, e.g. "ExpressCore Library"
    std::wstring path;        // full path of the .dpk
    PackageSource source;

    // Design-time: {$DESIGNONLY}, or the suite's "dcl" name prefix. The IDE
    // (a 32-bit program) loads these; they are built for Win32 only.
    bool IsDesignTime() const;
    // Registered in the IDE's "Known Packages": every package that is not
    // run-only (design-time ones always).
    bool IsRegistered() const;
    // The .bpl file name for a version: the name, the resolved
    // {$LIBSUFFIX} ("AUTO" is the version's package number, e.g. "290"), ".bpl".
    std::wstring BplFileName(const std::wstring& packageVersion) const;
};

struct SuiteRelease {
    std::wstring suiteFolder;  // as given, with a trailing backslash
    std::wstring suffix;       // e.g. "RS29"
    // The packages for `suffix`, by component folder order, then by name
    // (letter case ignored).
    std::vector<PackageFile> packages;
    // Lower-case base names (the name without a trailing suffix such as
    // "RS29" or "D7") of every package file of the release, whatever its
    // suffix: tells a required suite package from one of the platform's.
    std::vector<std::wstring> knownBaseNames;
    // Package files for `suffix` that could not be read, full paths.
    std::vector<std::wstring> unreadable;

    // The release covers a version when it has a package file for its suffix.
    bool Covers() const { return !packages.empty() || !unreadable.empty(); }
};

// Reads the release below `suiteFolder` for one suffix. Missing component
// folders are passed over (a release may lack components).
SuiteRelease ReadSuiteRelease(const std::wstring& suiteFolder, const std::wstring& suffix,
                              const PlatformSymbols& symbols);

// The name without a trailing package suffix ("RS" or "D" and digits),
// lower case: "dxCoreRS29" gives "dxcore".
std::wstring PackageBaseName(std::wstring_view name);
// Letters, digits, "_" and inner dots: what a package name may hold, and
// all a script line built from it may carry.
bool IsPackageName(std::wstring_view name);
