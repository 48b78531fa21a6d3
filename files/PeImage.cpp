/*
 * Reads the imports, exports and package record of a Windows PE image from its bytes, without
 * loading it as a module. ReadFile maps the file and hands the view to Parse, which resets the
 * result and runs one Parser over it. The headers have to be read first: they supply the directory
 * addresses, section list and header size by which later steps turn an RVA into a file offset. The
 * first failure ends the run with its reason in `problem`, and the image may then hold what was
 * gathered before it.
 */
#include "files/PeImage.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "base/UniqueHandle.h"

namespace pe {

namespace {

// Counts no real file comes near: a table that claims more is damaged, and
// reading it whole would only cost time.
constexpr uint32_t kMaxSections = 96;
constexpr uint32_t kMaxImportModules = 4096;
constexpr uint32_t kMaxFunctionsPerModule = 1u << 18;
// The terminating zero has to fall within this many bytes, so the longest name accepted has 4095
// characters.
constexpr uint32_t kMaxNameLength = 4096;
constexpr uint32_t kMaxResourceEntries = 4096;

struct Section {
    uint32_t va, virtualSize, rawSize, rawOffset;
};

// Bounds-checked little-endian reads over bytes it does not own. Values are put together byte by
// byte, so offsets need no alignment. A read that fails leaves its output as it was, which is why
// callers start theirs at zero.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : b_(bytes), n_(size) {}

    // Subtracts instead of adding, because offset + length could wrap. With 100 bytes, offset 98
    // and length 4 fail, as 4 is more than the 2 left.
    bool Has(uint64_t offset, uint64_t length) const { return offset <= n_ && length <= n_ - offset; }
    bool U8(uint64_t at, uint8_t& v) const {
        if (!Has(at, 1)) return false;
        v = b_[at];
        return true;
    }
    bool U16(uint64_t at, uint16_t& v) const {
        if (!Has(at, 2)) return false;
        v = (uint16_t)(b_[at] | b_[at + 1] << 8);
        return true;
    }
    bool U32(uint64_t at, uint32_t& v) const {
        if (!Has(at, 4)) return false;
        v = (uint32_t)b_[at] | (uint32_t)b_[at + 1] << 8 | (uint32_t)b_[at + 2] << 16 | (uint32_t)b_[at + 3] << 24;
        return true;
    }
    bool U64(uint64_t at, uint64_t& v) const {
        uint32_t lo = 0, hi = 0;
        if (!U32(at, lo) || !U32(at + 4, hi)) return false;
        v = (uint64_t)hi << 32 | lo;
        return true;
    }
    // A zero-terminated name that ends before `limit` (an offset) and the file.
    bool Name(uint64_t at, uint64_t limit, std::string& s) const {
        limit = std::min<uint64_t>({limit, n_, at + kMaxNameLength});
        for (uint64_t i = at; i < limit; ++i)
            if (b_[i] == 0) {
                s.assign(reinterpret_cast<const char*>(b_ + at), (size_t)(i - at));
                return true;
            }
        return false;
    }
    size_t Size() const { return n_; }

private:
    const uint8_t* b_;
    size_t n_;
};

class Parser {
public:
    Parser(const uint8_t* bytes, size_t size) : r_(bytes, size) {}

    // Headers must run before the rest. At Depth::Imports the exports and package record keep
    // their defaults, so an empty export list then tells nothing about the file.
    bool Run(Depth depth, Image& out, std::string& problem) {
        if (!Headers(out, problem)) return false;
        if (!Imports(out, problem)) return false;
        if (depth == Depth::Imports) return true;
        if (!Exports(out, problem)) return false;
        return PackageResource(out, problem);
    }

private:
    bool Fail(std::string& problem, const char* why) {
        problem = why;
        return false;
    }

    // The file offset of an RVA, and how many bytes of its section follow it
    // in the file.
    bool Offset(uint32_t rva, uint64_t& offset, uint64_t& room) const {
        // The headers sit at the start of both the file and the loaded image, so here an RVA is
        // its own file offset.
        if (rva < headerSize_) {
            offset = rva;
            room = headerSize_ - rva;
            return r_.Has(offset, 1);
        }
        for (const Section& s : sections_) {
            // Either size may be the larger: file data is padded, and memory may have a
            // zero-filled tail. For va 0x1000, virtual size 0x300, raw size 0x200 and raw offset
            // 0x400, RVA 0x1010 gives offset 0x410 with room 0x1F0, while 0x1250 lies in the
            // section but has no bytes in the file.
            const uint64_t span = std::max(s.virtualSize, s.rawSize);
            if (rva < s.va || rva - s.va >= span) continue;
            const uint64_t delta = rva - s.va;
            if (delta >= s.rawSize) return false;  // in memory only: zeros, nothing the file holds
            offset = (uint64_t)s.rawOffset + delta;
            room = s.rawSize - delta;
            if (!r_.Has(offset, 1)) return false;
            // Cut at the end of the file, so a caller that has checked a length against `room` can
            // ignore the results of reads within it.
            room = std::min<uint64_t>(room, r_.Size() - offset);
            return true;
        }
        return false;
    }
    // The room bounds the search for the terminator, so a name cannot run on into the next
    // section's data.
    bool NameAt(uint32_t rva, std::string& s) const {
        uint64_t at = 0, room = 0;
        return Offset(rva, at, room) && r_.Name(at, at + room, s);
    }

    bool Headers(Image& out, std::string& problem) {
        uint16_t mz = 0;
        uint32_t peAt = 0, signature = 0;
        if (!r_.U16(0, mz) || mz != 0x5A4D || !r_.U32(0x3C, peAt)) return Fail(problem, "not a PE file (no MZ header)");
        if (!r_.U32(peAt, signature) || signature != 0x00004550) return Fail(problem, "not a PE file (no PE signature)");
        // The file header follows the 4-byte signature and is 20 bytes long; the optional header
        // starts right behind it.
        const uint64_t coff = (uint64_t)peAt + 4;
        uint16_t sections = 0, optionalSize = 0, characteristics = 0, magic = 0;
        if (!r_.U16(coff, out.machine) || !r_.U16(coff + 2, sections) || !r_.U16(coff + 16, optionalSize) ||
            !r_.U16(coff + 18, characteristics))
            return Fail(problem, "the file header is cut short");
        out.dll = (characteristics & 0x2000) != 0;
        const uint64_t opt = coff + 20;
        if (!r_.U16(opt, magic) || (magic != 0x10B && magic != 0x20B)) return Fail(problem, "unknown optional header");
        out.pe32Plus = magic == 0x20B;
        // The directory count sits 16 bytes later in PE32+, whose four stack and heap sizes are 8
        // bytes wide instead of 4. The header size at offset 60 is in the same place in both
        // forms.
        const uint64_t countAt = opt + (out.pe32Plus ? 108 : 92);
        uint32_t dirCount = 0;
        if (optionalSize < (out.pe32Plus ? 112 : 96) || !r_.U32(countAt, dirCount) || !r_.U32(opt + 60, headerSize_))
            return Fail(problem, "the optional header is cut short");
        dirCount = std::min<uint32_t>(dirCount, 16);
        // Only the first three directories are used. Those a file does not declare keep an RVA of
        // 0, which the later steps take as absent, not as damage.
        for (uint32_t i = 0; i < dirCount && i < 3; ++i) {
            const uint64_t at = countAt + 4 + 8ull * i;
            if (at + 8 > opt + optionalSize || !r_.U32(at, dirs_[i].rva) || !r_.U32(at + 4, dirs_[i].size))
                return Fail(problem, "the data directories are cut short");
        }
        if (sections > kMaxSections) return Fail(problem, "too many sections");
        // Found by the declared size of the optional header, not a fixed one, since the number of
        // directories varies.
        const uint64_t table = opt + optionalSize;
        for (uint32_t i = 0; i < sections; ++i) {
            Section s{};
            const uint64_t at = table + 40ull * i;
            if (!r_.U32(at + 8, s.virtualSize) || !r_.U32(at + 12, s.va) || !r_.U32(at + 16, s.rawSize) ||
                !r_.U32(at + 20, s.rawOffset))
                return Fail(problem, "the section table is cut short");
            sections_.push_back(s);
        }
        // Keeps the room that Offset reports for header RVAs inside the file, so it must be done
        // before the first table is looked up.
        headerSize_ = (uint32_t)std::min<uint64_t>(headerSize_, r_.Size());
        return true;
    }

    bool Imports(Image& out, std::string& problem) {
        const Dir& d = dirs_[1];
        if (d.rva == 0) return true;
        uint64_t at = 0, room = 0;
        if (!Offset(d.rva, at, room)) return Fail(problem, "the import table lies outside the file");
        const unsigned thunkSize = out.pe32Plus ? 8 : 4;
        // The table carries no count: a descriptor whose three fields read here are zero ends it.
        // Running out of room before that is an error, not an end.
        for (uint32_t i = 0;; ++i) {
            if (i >= kMaxImportModules) return Fail(problem, "the import table has no end");
            const uint64_t desc = at + 20ull * i;
            if (20ull * (i + 1) > room) return Fail(problem, "the import table is cut short");
            uint32_t lookup = 0, nameRva = 0, first = 0;
            r_.U32(desc, lookup);
            r_.U32(desc + 12, nameRva);
            r_.U32(desc + 16, first);
            if (nameRva == 0 && lookup == 0 && first == 0) break;
            Import imp;
            if (!NameAt(nameRva, imp.module)) return Fail(problem, "an imported module's name lies outside the file");
            uint64_t t = 0, tRoom = 0;
            // The lookup table is preferred because the address table may hold bound addresses in
            // the file instead of names. It serves only when there is no lookup table; with
            // neither, the module is kept without functions.
            const uint32_t thunks = lookup ? lookup : first;
            if (thunks && !Offset(thunks, t, tRoom)) return Fail(problem, "an import's names lie outside the file");
            for (uint32_t k = 0; thunks; ++k) {
                if (k >= kMaxFunctionsPerModule || (uint64_t)thunkSize * (k + 1) > tRoom)
                    return Fail(problem, "an import's names have no end");
                uint64_t v = 0;
                if (out.pe32Plus) {
                    r_.U64(t + 8ull * k, v);
                } else {
                    uint32_t v32 = 0;
                    r_.U32(t + 4ull * k, v32);
                    v = v32;
                }
                if (v == 0) break;
                // The top bit of the entry, 63 or 31 by format, marks an import by number. In
                // PE32, 0x80000011 becomes "#17".
                const bool byOrdinal = out.pe32Plus ? (v >> 63) != 0 : (v >> 31) != 0;
                if (byOrdinal) {
                    imp.functions.push_back("#" + std::to_string(v & 0xFFFF));
                    continue;
                }
                std::string name;
                // The RVA leads to a 2-byte hint with the name behind it, hence the + 2. A value
                // wider than 32 bits cannot be an RVA.
                if (v > 0xFFFFFFFFull || !NameAt((uint32_t)v + 2, name))
                    return Fail(problem, "an imported function's name lies outside the file");
                imp.functions.push_back(std::move(name));
            }
            out.imports.push_back(std::move(imp));
        }
        return true;
    }

    bool Exports(Image& out, std::string& problem) {
        const Dir& d = dirs_[0];
        if (d.rva == 0) return true;
        uint64_t at = 0, room = 0;
        uint32_t count = 0, names = 0;
        // Offset 24 holds the number of names and offset 32 the RVA of their table, so functions
        // exported by ordinal alone do not appear in the list.
        if (!Offset(d.rva, at, room) || room < 40 || !r_.U32(at + 24, count) || !r_.U32(at + 32, names))
            return Fail(problem, "the export table lies outside the file");
        uint64_t n = 0, nRoom = 0;
        // Checked before the reserve, so that a damaged count cannot ask for more memory than the
        // table's bytes justify: 400 bytes of room allow at most 100 names.
        if (count && (!Offset(names, n, nRoom) || nRoom / 4 < count))
            return Fail(problem, "the export names lie outside the file");
        out.exports.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t rva = 0;
            std::string name;
            if (!r_.U32(n + 4ull * i, rva) || !NameAt(rva, name))
                return Fail(problem, "an exported name lies outside the file");
            out.exports.push_back(std::move(name));
        }
        // Image::Exports searches by halving and needs this order; the order in the file is not
        // relied on.
        std::sort(out.exports.begin(), out.exports.end());
        return true;
    }

    // The resource directory's entries at `dirOffset` (from the start of
    // the resource data).
    struct Entry {
        // A set top bit in `name` means the offset of a string, otherwise a number; in `target` it
        // means a further directory, otherwise a data entry. These offsets count from the start of
        // the resource data.
        uint32_t name, target;
    };
    // Adds to `entries` without clearing it. A directory is a 16-byte header, with its two counts
    // at 12 and 14, followed by 8-byte entries.
    bool Entries(uint32_t dirOffset, std::vector<Entry>& entries) const {
        uint64_t at = 0, room = 0;
        uint16_t named = 0, ids = 0;
        if (dirOffset >= dirs_[2].size || !Offset(dirs_[2].rva + dirOffset, at, room) || room < 16 ||
            !r_.U16(at + 12, named) || !r_.U16(at + 14, ids))
            return false;
        const uint32_t total = (uint32_t)named + ids;
        if (total > kMaxResourceEntries || 16 + 8ull * total > room) return false;
        for (uint32_t i = 0; i < total; ++i) {
            Entry e{};
            r_.U32(at + 16 + 8ull * i, e.name);
            r_.U32(at + 20 + 8ull * i, e.target);
            entries.push_back(e);
        }
        return true;
    }
    // The stored name is a 16-bit length followed by UTF-16 units without a terminator. Only its
    // letters are raised to capitals, so `wanted` must be given in capitals already.
    bool NameIs(uint32_t nameOffset, const char* wanted) const {
        uint64_t at = 0, room = 0;
        uint16_t length = 0;
        if (nameOffset >= dirs_[2].size || !Offset(dirs_[2].rva + nameOffset, at, room) || !r_.U16(at, length) ||
            length != strlen(wanted) || 2ull + 2ull * length > room)
            return false;
        for (uint16_t i = 0; i < length; ++i) {
            uint16_t c = 0;
            r_.U16(at + 2 + 2ull * i, c);
            if (c >= 'a' && c <= 'z') c = (uint16_t)(c - 32);
            if (c != (uint8_t)wanted[i]) return false;
        }
        return true;
    }

    // Walks the three levels of the resource tree, type, name and language, and takes the first
    // language. An image without the resource succeeds with hasPackageInfo left unset.
    bool PackageResource(Image& out, std::string& problem) {
        if (dirs_[2].rva == 0) return true;
        constexpr uint32_t kRcData = 10, kSub = 0x80000000u;
        std::vector<Entry> types, names, languages;
        if (!Entries(0, types)) return Fail(problem, "the resource table lies outside the file");
        for (const Entry& t : types) {
            if ((t.name & kSub) || t.name != kRcData || !(t.target & kSub)) continue;
            if (!Entries(t.target & ~kSub, names)) return Fail(problem, "the resource table lies outside the file");
            for (const Entry& n : names) {
                if (!(n.name & kSub) || !NameIs(n.name & ~kSub, "PACKAGEINFO")) continue;
                if (!(n.target & kSub) || !Entries(n.target & ~kSub, languages) || languages.empty() ||
                    (languages[0].target & kSub))
                    return Fail(problem, "the PACKAGEINFO resource lies outside the file");
                uint64_t e = 0, eRoom = 0, data = 0, dataRoom = 0;
                uint32_t rva = 0, size = 0;
                // The data entry is located from the start of the resource data, but the address
                // inside it is an RVA of the image and goes through Offset unchanged.
                if (languages[0].target >= dirs_[2].size ||
                    !Offset(dirs_[2].rva + languages[0].target, e, eRoom) || eRoom < 16 || !r_.U32(e, rva) ||
                    !r_.U32(e + 4, size) || !Offset(rva, data, dataRoom) || size > dataRoom)
                    return Fail(problem, "the PACKAGEINFO resource lies outside the file");
                if (!PackageInfoAt(data, size, out.package)) return Fail(problem, "the PACKAGEINFO resource is damaged");
                out.hasPackageInfo = true;
                return true;
            }
        }
        return true;
    }

    // Read by its counts; what follows them (the package's own record and
    // padding) is not needed.
    bool PackageInfoAt(uint64_t at, uint64_t size, PackageInfo& info) const {
        const uint64_t end = at + size;
        uint64_t p = at;
        uint32_t count = 0;
        if (size < 8 || !r_.U32(p, info.flags) || !r_.U32(p + 4, count)) return false;
        p += 8;
        // An entry takes at least 2 bytes, one before the name and its terminator, so a larger
        // count is refused before the loop. A 3-letter name moves `p` on by 5.
        if (count > (end - p) / 2) return false;
        for (uint32_t i = 0; i < count; ++i) {
            std::string name;
            if (p + 1 >= end || !r_.Name(p + 1, end, name)) return false;
            p += 2 + name.size();
            info.required.push_back(std::move(name));
        }
        if (p + 4 > end || !r_.U32(p, count)) return false;
        p += 4;
        // Here an entry takes at least 3 bytes: the flags, one byte that is skipped, and the
        // terminator of the name.
        if (count > (end - p) / 3) return false;
        for (uint32_t i = 0; i < count; ++i) {
            PackageUnit unit;
            if (p + 2 >= end || !r_.U8(p, unit.flags) || !r_.Name(p + 2, end, unit.name)) return false;
            p += 3 + unit.name.size();
            info.contains.push_back(std::move(unit));
        }
        return true;
    }

    struct Dir {
        uint32_t rva = 0, size = 0;
    };
    Reader r_;
    Dir dirs_[3];  // export, import, resource
    uint32_t headerSize_ = 0;
    std::vector<Section> sections_;
};

}  // namespace

// Needs `exports` sorted, as the parser leaves it; letter case counts.
bool Image::Exports(const std::string& name) const { return std::binary_search(exports.begin(), exports.end(), name); }

// The result is emptied first, so nothing of an earlier image remains. Names are copied, so the
// bytes need to last only for the call.
bool Parse(const uint8_t* bytes, size_t size, Depth depth, Image& out, std::string& problem) {
    out = Image{};
    problem.clear();
    return Parser(bytes, size).Run(depth, out, problem);
}

bool ReadFile(const std::wstring& path, Depth depth, Image& out, std::string& problem) {
    out = Image{};
    // Full sharing lets the file be opened while another program holds it for writing, if that
    // program shares reading, and does not block its deletion or renaming.
    base::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        problem = "cannot be opened";
        return false;
    }
    LARGE_INTEGER size{};
    // An empty file cannot be mapped, so it is turned away here; the largest size accepted is one
    // byte short of 2 GB.
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart == 0 || size.QuadPart > 0x7FFFFFFF) {
        problem = size.QuadPart == 0 ? "the file is empty" : "the file's size cannot be read";
        return false;
    }
    base::UniqueHandle mapping(::CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    const void* view = mapping ? ::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (!view) {
        problem = "cannot be read";
        return false;
    }
    // Has to finish before the view is unmapped, since the parser reads straight from it.
    const bool ok = Parse(static_cast<const uint8_t*>(view), (size_t)size.QuadPart, depth, out, problem);
    ::UnmapViewOfFile(view);
    return ok;
}

}  // namespace pe
