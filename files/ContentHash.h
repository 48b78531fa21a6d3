#pragma once
// What a file holds, as a hash: build keys are made of content, never of
// time stamps, so that a touch or a fresh checkout of the same bytes
// changes nothing. A stat cache ((path, size, last-write time) -> hash),
// kept in a file of checksummed lines, spares reading an unchanged tree
// again.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hashing {

// SHA-256, fed in pieces.
class Sha256 {
public:
    Sha256();
    void Update(const void* data, size_t size);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // The 32 bytes of the digest; the object is spent afterwards.
    std::string Final();

private:
    void Block(const unsigned char* p);
    uint32_t h_[8];
    unsigned char buffer_[64];
    size_t used_ = 0;
    uint64_t length_ = 0;
};

// The first 128 bits of the SHA-256 of the bytes, as 32 lower-case hex digits:
// the form every digest of the build record takes.
std::wstring Digest(std::string_view bytes);
// The same of a text, read as UTF-8.
std::wstring DigestOfText(std::wstring_view text);

// A line that carries its own checksum: "<text>\t#<8 hex digits>". A line
// torn by a kill or a power cut, or changed by hand, does not read back.
std::wstring SealedLine(std::wstring_view text);
// The text of a sealed line; false when it is not one or its checksum fails.
bool OpenSealedLine(std::wstring_view line, std::wstring& text);

// Tabs, line breaks and backslashes escaped, so that a field holds no
// separator; and back.
std::wstring EscapeField(std::wstring_view text);
std::wstring UnescapeField(std::wstring_view text);
std::vector<std::wstring> SplitFields(std::wstring_view text);

}  // namespace hashing

// The content hashes of files and folders, with the stat cache. A folder's
// digest and a file's hash are each worked out once per object: sources do
// not change while a build reads them (outputs of earlier steps are asked
// for with `OfChangingFile`, which checks the stat each time).
class ContentHashes {
public:
    ContentHashes() = default;
    // Adds the entries of a cache file (missing or unreadable lines: none).
    void Load(const std::wstring& cacheFile);
    // Writes the entries looked up or worked out since construction into
    // the file (a temporary file renamed over it, never in place); nothing
    // when no file was read anew and the file is there. False when it
    // cannot be written (the cache only saves time).
    bool Save(const std::wstring& cacheFile) const;

    // The content hash of a file; empty when it is not there or cannot be read.
    std::wstring OfFile(const std::wstring& path);
    // The same, never taken from this object's memory of the run: for a file
    // a step of the run may have written.
    std::wstring OfChangingFile(const std::wstring& path);
    // The digest of every file below a folder: of the sorted list of their
    // names (relative, letter case ignored) and content hashes. A missing
    // folder has the digest of an empty list.
    std::wstring OfFolder(const std::wstring& folder);
    // Every file below a folder, relative names, in the order OfFolder sorts
    // them, with their content hashes (for outputs named by their folder).
    std::vector<std::pair<std::wstring, std::wstring>> FilesBelow(const std::wstring& folder);

    // Files read for their hash (not found in the cache), since construction.
    size_t FilesRead() const { return read_; }

private:
    struct Stat {
        uint64_t size = 0, time = 0;
    };
    std::wstring Hash(const std::wstring& path, const Stat& stat);
    struct Cached {
        uint64_t size, time;
        std::wstring hash;
        bool used;
    };
    std::unordered_map<std::wstring, Cached> cache_;  // by lower-case path
    std::unordered_map<std::wstring, std::wstring> files_, folders_;  // this run's answers
    size_t read_ = 0;
};
