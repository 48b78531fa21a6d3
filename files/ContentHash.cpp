/*
 * Hashes files and folders, and keeps file hashes between runs so that unchanged files need not be
 * read again. Load fills the cache from sealed lines; Hash answers from it while a file's size and
 * write time still match and reads the file otherwise; Save writes back what this run used. OfFile
 * and OfFolder also remember their answers for the life of the object, while OfChangingFile and
 * FilesBelow look at the disk on each call. The digests are SHA-256 cut to 32 hex digits, and the
 * same function seals the cache lines.
 */
#include "files/ContentHash.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "base/Text.h"

namespace hashing {

namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31, as a shift by 32 is undefined; the callers here pass 2 to 25.
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

std::wstring Hex(std::string_view bytes) {
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The line's checksum: 32 bits of its digest, enough to tell a torn or
// edited line.
std::wstring Checksum(std::wstring_view text) { return DigestOfText(text).substr(0, 8); }

}  // namespace

Sha256::Sha256()
    : h_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::Block(const unsigned char* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t)p[i * 4] << 24 | (uint32_t)p[i * 4 + 1] << 16 | (uint32_t)p[i * 4 + 2] << 8 | p[i * 4 + 3];
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The order matters: each variable is handed on before it is overwritten, and e needs the
        // old d.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Added to the old state, not put in its place: this is what makes the digest depend on the
    // blocks before.
    h_[0] += a, h_[1] += b, h_[2] += c, h_[3] += d, h_[4] += e, h_[5] += f, h_[6] += g, h_[7] += h;
}

void Sha256::Update(const void* data, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    length_ += size;
    if (used_) {
        // Tops up a partly filled buffer first. With used_ at 60 and 10 new bytes, 4 complete the
        // block and the other 6 end up in the buffer below.
        const size_t take = std::min(size, 64 - used_);
        std::memcpy(buffer_ + used_, p, take);
        used_ += take, p += take, size -= take;
        // Going on would set used_ to 0 at the end and lose the buffered bytes.
        if (used_ < 64) return;
        Block(buffer_);
        used_ = 0;
    }
    for (; size >= 64; p += 64, size -= 64) Block(p);
    std::memcpy(buffer_, p, size);
    used_ = size;
}

std::string Sha256::Final() {
    // Taken before the padding, because Update counts those bytes in length_ too. The state is not
    // reset afterwards, so an object gives one digest.
    const uint64_t bits = length_ * 8;
    const unsigned char pad = 0x80;
    Update(&pad, 1);
    const unsigned char zero[64] = {};
    // Zeros up to byte 56 leave 8 for the length. A 3-byte text has used_ at 4 here and gets 52; a
    // 60-byte one has 61, past 56, and gets 59, which run into a further block. More than 63 are
    // never needed.
    Update(zero, (used_ <= 56 ? 56 : 120) - used_);
    unsigned char len[8];
    for (int i = 0; i < 8; ++i) len[i] = (unsigned char)(bits >> (56 - 8 * i));
    Update(len, 8);
    std::string out(32, '\0');
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) out[i * 4 + j] = (char)(h_[i] >> (24 - 8 * j));
    return out;
}

// The first 16 of 32 bytes, hence 32 hex digits: the length Load insists on.
std::wstring Digest(std::string_view bytes) {
    Sha256 s;
    s.Update(bytes);
    return Hex(s.Final().substr(0, 16));
}

std::wstring DigestOfText(std::wstring_view text) { return Digest(base::FromWide(text, CP_UTF8)); }

std::wstring SealedLine(std::wstring_view text) { return std::wstring(text) + L"\t#" + Checksum(text); }

bool OpenSealedLine(std::wstring_view line, std::wstring& text) {
    while (!line.empty() && (line.back() == L'\r' || line.back() == L'\n')) line.remove_suffix(1);
    const size_t mark = line.rfind(L"\t#");
    // Tab, # and 8 digits make 10 characters. The last mark counts, so the text itself may hold
    // the same pair; on failure `text` is left as it was.
    if (mark == std::wstring_view::npos || line.size() - mark != 10) return false;
    if (Checksum(line.substr(0, mark)) != line.substr(mark + 2)) return false;
    text.assign(line.substr(0, mark));
    return true;
}

std::wstring EscapeField(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        // Doubled, or a path with \t in it, as in C:\temp, would come back with a tab.
        if (c == L'\\') out += L"\\\\";
        else if (c == L'\t') out += L"\\t";
        else if (c == L'\n') out += L"\\n";
        else if (c == L'\r') out += L"\\r";
        else out += c;
    }
    return out;
}

std::wstring UnescapeField(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const wchar_t c = text[++i];
        out += c == L't' ? L'\t' : c == L'n' ? L'\n' : c == L'r' ? L'\r' : c;
    }
    return out;
}

std::vector<std::wstring> SplitFields(std::wstring_view text) {
    std::vector<std::wstring> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = text.find(L'\t', start);
        // EscapeField leaves no raw tab inside a field, so splitting comes first and unescaping
        // after. Empty fields are kept, and an empty text gives one.
        fields.push_back(UnescapeField(text.substr(start, tab == std::wstring_view::npos ? std::wstring_view::npos : tab - start)));
        if (tab == std::wstring_view::npos) return fields;
        start = tab + 1;
    }
}

}  // namespace hashing

namespace {

std::wstring Lower(std::wstring s) {
    if (!s.empty()) ::CharLowerBuffW(s.data(), (DWORD)s.size());
    return s;
}

uint64_t Join(DWORD high, DWORD low) { return (uint64_t)high << 32 | low; }

// Three seconds, in the 100 ns of a file time.
constexpr uint64_t kRacyWindow = 30000000;

// The relative name keeps its case for the caller; sortKey is its lower-case form, so the order
// does not depend on how names are written on disk.
struct Listed {
    std::wstring relative, sortKey;
    uint64_t size, time;
};

// Every file below `folder` (no trailing backslash), relative names. A link
// inside is not walked into: its target is not the suite's.
void ListFiles(const std::wstring& folder, const std::wstring& prefix, std::vector<Listed>& out) {
    WIN32_FIND_DATAW found;
    HANDLE find = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> subfolders;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) subfolders.push_back(name);
            continue;
        }
        const std::wstring relative = prefix + name;
        out.push_back({relative, Lower(relative), Join(found.nFileSizeHigh, found.nFileSizeLow),
                       Join(found.ftLastWriteTime.dwHighDateTime, found.ftLastWriteTime.dwLowDateTime)});
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    // Done after the handle is closed, so only one search is open at a time however deep the tree.
    for (const std::wstring& sub : subfolders) ListFiles(folder + L"\\" + sub, prefix + sub + L"\\", out);
}

std::wstring NoTrailingSlash(std::wstring folder) {
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return folder;
}

}  // namespace

void ContentHashes::Load(const std::wstring& cacheFile) {
    std::string bytes;
    if (!base::ReadFileBytes(cacheFile, bytes)) return;
    for (const std::wstring& line : base::SplitLines(base::ToWide(bytes, CP_UTF8))) {
        std::wstring text;
        if (!hashing::OpenSealedLine(line, text)) continue;
        const std::vector<std::wstring> f = hashing::SplitFields(text);
        if (f.size() != 5 || f[0] != L"H" || f[4].size() != 32) continue;
        const std::wstring key = Lower(f[1]);
        // The first line for a path wins, and a hash already made in this run is not replaced by a
        // stored one.
        if (cache_.count(key)) continue;
        // Starts as not used: when Save writes the file anew, it drops entries that Hash was not
        // asked for.
        cache_[key] = {std::wcstoull(f[2].c_str(), nullptr, 10), std::wcstoull(f[3].c_str(), nullptr, 10), f[4], false};
    }
}

bool ContentHashes::Save(const std::wstring& cacheFile) const {
    // Nothing read anew: the file there already answers everything this run
    // asked (entries it has that went unused only cost room).
    if (!read_ && ::GetFileAttributesW(cacheFile.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    // A file written within the last seconds may be written again within
    // the same time stamp (a file system keeps two seconds, a share may
    // keep less than we see): its hash is read again next time rather than
    // trusted.
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    const uint64_t recent = Join(now.dwHighDateTime, now.dwLowDateTime) - kRacyWindow;
    std::wstring text;
    for (const auto& [path, c] : cache_) {
        if (!c.used || c.time >= recent) continue;
        text += hashing::SealedLine(L"H\t" + hashing::EscapeField(path) + L"\t" + std::to_wstring(c.size) + L"\t" +
                                    std::to_wstring(c.time) + L"\t" + c.hash) +
                L"\n";
    }
    // Written beside the cache and moved over it, so a failed write leaves the old file whole.
    const std::wstring temp = cacheFile + L".new";
    try {
        base::WriteFileBytes(temp, base::FromWide(text, CP_UTF8));
    } catch (...) {
        ::DeleteFileW(temp.c_str());
        return false;  // the cache only saves time: the next run reads the files again
    }
    return ::MoveFileExW(temp.c_str(), cacheFile.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::wstring ContentHashes::Hash(const std::wstring& path, const Stat& stat) {
    const std::wstring key = Lower(path);
    auto it = cache_.find(key);
    if (it != cache_.end() && it->second.size == stat.size && it->second.time == stat.time) {
        it->second.used = true;
        return it->second.hash;
    }
    std::string bytes;
    // Nothing is cached here, so a file that is locked now is tried again on the next call of
    // Hash.
    if (!base::ReadFileBytes(path, bytes)) return {};
    ++read_;
    std::wstring hash = hashing::Digest(bytes);
    cache_[key] = {stat.size, stat.time, hash, true};
    return hash;
}

// Asks the disk for size and time on each call, so a file whose size or time changed during the
// run is hashed again. A folder or a missing file gives an empty hash.
std::wstring ContentHashes::OfChangingFile(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return Hash(path, {Join(data.nFileSizeHigh, data.nFileSizeLow),
                       Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)});
}

std::wstring ContentHashes::OfFile(const std::wstring& path) {
    const std::wstring key = Lower(path);
    auto known = files_.find(key);
    if (known != files_.end()) return known->second;
    std::wstring hash = OfChangingFile(path);
    // An empty result is kept too: for a file that may appear or change during the run,
    // OfChangingFile is the one to ask.
    files_[key] = hash;
    return hash;
}

std::vector<std::pair<std::wstring, std::wstring>> ContentHashes::FilesBelow(const std::wstring& folder) {
    const std::wstring root = NoTrailingSlash(folder);
    std::vector<Listed> listed;
    ListFiles(root, L"", listed);
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.sortKey < b.sortKey; });
    std::vector<std::pair<std::wstring, std::wstring>> out;
    out.reserve(listed.size());
    // Size and time come from the listing, which saves a query per file. An unreadable file stays
    // in the list with an empty hash.
    for (const Listed& l : listed) out.emplace_back(l.relative, Hash(root + L"\\" + l.relative, {l.size, l.time}));
    return out;
}

std::wstring ContentHashes::OfFolder(const std::wstring& folder) {
    const std::wstring key = Lower(NoTrailingSlash(folder));
    auto known = folders_.find(key);
    if (known != folders_.end()) return known->second;
    std::wstring list;
    // Names are relative and lower-case, so the same content in another place gives the same
    // digest. Empty subfolders do not count.
    for (const auto& [name, hash] : FilesBelow(folder)) list += Lower(name) + L"\t" + hash + L"\n";
    std::wstring digest = hashing::DigestOfText(list);
    folders_[key] = digest;
    return digest;
}
