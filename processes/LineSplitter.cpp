#include "processes/ProcessRuns.h"
#include "base/Text.h"

namespace {

// How many bytes at the end of `s` start a character that the next chunk
// completes. Console output in the Chinese code page is double-byte; a read
// boundary often falls between a lead byte and its trail byte.
size_t CutTail(std::string_view s, UINT codePage) {
    if (s.empty()) return 0;
    UINT cp = codePage == CP_ACP ? ::GetACP() : codePage == CP_OEMCP ? ::GetOEMCP() : codePage;
    if (cp == CP_UTF8) {
        // Walk back over continuation bytes to the start of the last sequence.
        size_t i = s.size(), back = 0;
        while (i > 0 && back < 4 && ((unsigned char)s[i - 1] & 0xC0) == 0x80) --i, ++back;
        if (i == 0) return 0;
        unsigned char lead = (unsigned char)s[i - 1];
        size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        size_t have = back + 1;
        return have < need ? have : 0;
    }
    CPINFO info{};
    if (!::GetCPInfo(cp, &info) || info.MaxCharSize != 2) return 0;
    auto isLead = [&](unsigned char b) {
        for (int r = 0; r + 1 < MAX_LEADBYTES && info.LeadByte[r]; r += 2)
            if (b >= info.LeadByte[r] && b <= info.LeadByte[r + 1]) return true;
        return false;
    };
    // Bytes before the last run of lead-byte values end a character, so the
    // run pairs up from its start: an odd run ends with a lone lead byte.
    size_t run = 0;
    for (size_t i = s.size(); i > 0 && isLead((unsigned char)s[i - 1]); --i) ++run;
    return run % 2;
}

}  // namespace

void LineSplitter::Split(std::wstring_view chunk, std::vector<Piece>& out) {
    size_t i = 0;
    while (i < chunk.size()) {
        size_t end = chunk.find_first_of(L"\r\n", i);
        if (end == std::wstring_view::npos) end = chunk.size();
        if (end > i) {
            partial_.append(chunk.substr(i, end - i));
            partialDelivered_ = false;
            lastWasCR_ = false;
        }
        if (end == chunk.size()) break;
        wchar_t c = chunk[end];
        i = end + 1;
        // The LF of a CR LF pair, also when the pair was split between chunks.
        if (c == L'\n' && lastWasCR_) {
            lastWasCR_ = false;
            continue;
        }
        lastWasCR_ = c == L'\r';
        out.push_back({std::move(partial_), LinePart::Whole});
        partial_.clear();
        partialDelivered_ = false;
    }
}

void LineSplitter::Feed(std::wstring_view chunk, std::vector<Piece>& out) {
    Split(chunk, out);
    DeliverPartial(out);
}

void LineSplitter::FeedBytes(std::string_view bytes, std::vector<Piece>& out, bool deliverPartial) {
    std::string data = std::move(heldBytes_);
    heldBytes_.clear();
    data.reserve(data.size() + bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        size_t nul = bytes.find('\0', i);
        if (nul == std::string_view::npos) nul = bytes.size();
        data.append(bytes.substr(i, nul - i));
        i = nul + 1;
    }
    size_t cut = CutTail(data, codePage_);
    heldBytes_.assign(data, data.size() - cut, cut);
    data.resize(data.size() - cut);
    Split(base::ToWide(data, codePage_), out);
    if (deliverPartial) DeliverPartial(out);
}

void LineSplitter::DeliverPartial(std::vector<Piece>& out) {
    if (partial_.empty() || partialDelivered_) return;
    out.push_back({partial_, LinePart::Beginning});
    partialDelivered_ = true;
}

void LineSplitter::Finish(std::vector<Piece>& out) {
    // A lone lead byte at the very end decodes as whatever the code page makes of it.
    if (!heldBytes_.empty()) {
        Split(base::ToWide(heldBytes_, codePage_), out);
        heldBytes_.clear();
    }
    DeliverPartial(out);
    partial_.clear();
    partialDelivered_ = false;
    lastWasCR_ = false;
}
