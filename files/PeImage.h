#pragma once
// What a PE file (an .exe, .dll or package .bpl) says about itself, read
// from its bytes without loading it: its machine, the modules and functions
// it imports, the names it exports, and a package's PACKAGEINFO resource.
// Every offset, size and count comes from the file and is checked against
// it: a damaged or hostile file gives a problem, never a read outside it.
#include <cstdint>
#include <string>
#include <vector>

namespace pe {

constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kMachineAmd64 = 0x8664;

struct Import {
    std::string module;                  // as the file names it, e.g. "rtl290.bpl"
    std::vector<std::string> functions;  // by name; by ordinal as "#12"
};

struct PackageUnit {
    uint8_t flags = 0;
    std::string name;
};
// PACKAGEINFO unit flags.
constexpr uint8_t kUnitMain = 0x01;
constexpr uint8_t kUnitPackage = 0x02;
constexpr uint8_t kUnitWeak = 0x04;
constexpr uint8_t kUnitOriginalWeak = 0x08;
constexpr uint8_t kUnitImplicit = 0x10;
// PACKAGEINFO flags: the package asks that its units not be checked for
// being in another package too.
constexpr uint32_t kPackageSkipDuplicateCheck = 0x08;

struct PackageInfo {
    uint32_t flags = 0;
    std::vector<std::string> required;  // file names with suffix: "rtl290.bpl"
    std::vector<PackageUnit> contains;
};

struct Image {
    uint16_t machine = 0;
    bool pe32Plus = false;
    bool dll = false;
    std::vector<Import> imports;
    std::vector<std::string> exports;  // sorted, for Exports()
    bool hasPackageInfo = false;
    PackageInfo package;

    bool Exports(const std::string& name) const;
};

// How much of the file is read: the headers and the import table alone,
// or everything above.
enum class Depth { Imports, Everything };

// False with `problem` (English, one phrase) when the bytes are not a PE
// file or a table of it lies outside them; a missing PACKAGEINFO is no
// problem (hasPackageInfo stays false), a damaged one is.
bool Parse(const uint8_t* bytes, size_t size, Depth depth, Image& out, std::string& problem);
// The file, mapped for reading (shared with every other reader and
// writer). False with `problem` when it cannot be opened or parsed.
bool ReadFile(const std::wstring& path, Depth depth, Image& out, std::string& problem);

}  // namespace pe
