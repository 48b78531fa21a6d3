/*
 * Remembers how each step of an output tree last ended, in a text file of sealed lines, and
 * decides from that what need not be built again. The constructor reads the whole file into a map
 * by step; Append adds to both, and rewrites an overgrown file before first opening it. UpToDate
 * compares a key the caller worked out, while NotCurrent hashes the recorded inputs again itself.
 * Both then check the outputs' hashes, UpToDate where PresentOutput finds them and NotCurrent in
 * their final place alone.
 */
#include "jobs/BuildRecord.h"

#include <windows.h>

#include "base/Text.h"
#include "scripts/OutputStaging.h"

namespace buildrecord {

namespace {

const wchar_t* ResultText(Result r) {
    switch (r) {
    case Result::Built: return L"built";
    case Result::Failed: return L"failed";
    case Result::Stopped: return L"stopped";
    }
    return L"";
}

bool ReadResult(const std::wstring& text, Result& r) {
    for (Result each : {Result::Built, Result::Failed, Result::Stopped})
        if (text == ResultText(each)) {
            r = each;
            return true;
        }
    return false;
}

// Empty until SetOutputLocator fills it; PresentOutput then falls back on StagedOrFinal. As a
// local static it exists from its first use.
std::function<std::wstring(const std::wstring&)>& Locator() {
    static std::function<std::wstring(const std::wstring&)> locator;
    return locator;
}

bool StartsWith(const std::wstring& s, const wchar_t* prefix) { return s.rfind(prefix, 0) == 0; }

// A record grows by an entry per step that ran; it is rewritten once it
// holds this many lines per step and more.
constexpr size_t kLinesPerStepBeforeCompacting = 4;
// Both limits must be passed: with 10 steps the rewrite waits for 65 lines, since 4 x 10 is below
// 64, and with 20 steps for 81.
constexpr size_t kLinesAlwaysKept = 64;

}  // namespace

std::wstring StepName(const std::wstring& platform, const std::wstring& name) { return platform + L"/" + name; }

// The separators keep names and digests apart: without them (ab, c) and (a, bc) would hash alike.
// The first 16 bytes of the SHA-256 become 32 hex digits, high half first, so a byte 0xA7 gives
// a7. Changing this form makes ReadEntryLine refuse the entries already recorded.
std::wstring KeyOf(const Digests& inputs) {
    hashing::Sha256 s;
    for (const auto& [name, digest] : inputs) {
        const std::string item = base::FromWide(name + L'\0' + digest + L'\n', CP_UTF8);
        s.Update(item);
    }
    std::wstring out;
    static const wchar_t digits[] = L"0123456789abcdef";
    const std::string bytes = s.Final();
    for (size_t i = 0; i < 16; ++i) {
        out += digits[(unsigned char)bytes[i] >> 4];
        out += digits[(unsigned char)bytes[i] & 15];
    }
    return out;
}

// Five fixed fields, then name and digest pairs, inputs before outputs. The input count in the
// fifth field lets ReadEntryLine tell where the outputs begin.
std::wstring EntryLine(const Entry& e) {
    std::wstring text = L"E\t" + hashing::EscapeField(e.step) + L"\t" + ResultText(e.result) + L"\t" + e.key + L"\t" +
                        std::to_wstring(e.inputs.size());
    for (const Digests* list : {&e.inputs, &e.outputs})
        for (const auto& [name, digest] : *list)
            text += L"\t" + hashing::EscapeField(name) + L"\t" + hashing::EscapeField(digest);
    return hashing::SealedLine(text);
}

bool ReadEntryLine(std::wstring_view line, Entry& e) {
    std::wstring text;
    if (!hashing::OpenSealedLine(line, text)) return false;
    const std::vector<std::wstring> f = hashing::SplitFields(text);
    if (f.size() < 5 || f[0] != L"E" || (f.size() - 5) % 2) return false;
    // Filled apart from e, so that a line refused further down leaves the caller's entry
    // untouched.
    Entry out;
    out.step = f[1];
    if (!ReadResult(f[2], out.result)) return false;
    out.key = f[3];
    const size_t inputs = std::wcstoul(f[4].c_str(), nullptr, 10);
    if (inputs > (f.size() - 5) / 2) return false;
    // With 2 inputs and 1 output there are 11 fields: i is 5, 7 and 9, the pair numbers are 0, 1
    // and 2, and the last, not below 2, is an output.
    for (size_t i = 5; i < f.size(); i += 2) ((i - 5) / 2 < inputs ? out.inputs : out.outputs).emplace_back(f[i], f[i + 1]);
    // A key that is not its inputs' was not written by us.
    if (KeyOf(out.inputs) != out.key) return false;
    e = std::move(out);
    return true;
}

std::wstring PresentOutput(const std::wstring& finalPath) {
    const auto& locator = Locator();
    return locator ? locator(finalPath) : StagedOrFinal(finalPath);
}

void SetOutputLocator(std::function<std::wstring(const std::wstring& finalPath)> locator) {
    Locator() = std::move(locator);
}

namespace {

// An output in its final place, or where PresentOutput finds it now.
std::wstring OutputAt(const std::wstring& finalPath, bool finalPlace) {
    return finalPlace ? finalPath : PresentOutput(finalPath);
}

// A name with none of the three prefixes, such as a text, gets its recorded digest back and so
// never counts as changed in NotCurrent. A changed command line has to show in the key given to
// UpToDate.
std::wstring DigestNow(const std::wstring& name, const std::wstring& recorded, ContentHashes& hashes, bool finalPlace) {
    if (StartsWith(name, kFileInput)) return hashes.OfChangingFile(name.substr(wcslen(kFileInput)));
    if (StartsWith(name, kFolderInput)) return hashes.OfFolder(name.substr(wcslen(kFolderInput)));
    if (StartsWith(name, kOutputInput))
        return hashes.OfChangingFile(OutputAt(name.substr(wcslen(kOutputInput)), finalPlace));
    return recorded;
}

}  // namespace

std::wstring InputDigestNow(const std::wstring& name, const std::wstring& recorded, ContentHashes& hashes) {
    return DigestNow(name, recorded, hashes, false);
}

// Trailing backslashes go because File, Relative and Full each add their own.
BuildRecord::BuildRecord(std::wstring root) : root_(std::move(root)) {
    while (!root_.empty() && root_.back() == L'\\') root_.pop_back();
    Read();
}

BuildRecord::~BuildRecord() {
    if (file_) ::CloseHandle(file_);
}

void BuildRecord::Read() {
    std::string bytes;
    if (!base::ReadFileBytes(File(), bytes)) return;
    // Noted here because Append must end such a line before it writes, or its entry would run into
    // the torn one and be lost.
    torn_ = !bytes.empty() && bytes.back() != '\n';
    for (const std::wstring& line : base::SplitLines(base::ToWide(bytes, CP_UTF8))) {
        ++lines_;
        Entry e;
        if (ReadEntryLine(line, e)) last_[e.step] = std::move(e);
    }
}

// Works only while file_ is not open: that handle does not share deletion, so the rename over the
// file would fail. Until the rename the old record is whole.
void BuildRecord::Compact() {
    std::wstring text;
    for (const auto& [step, e] : last_) text += EntryLine(e) + L"\n";
    const std::wstring temp = File() + L".new";
    try {
        base::WriteFileBytes(temp, base::FromWide(text, CP_UTF8));
    } catch (...) {
        ::DeleteFileW(temp.c_str());
        return;  // the long record still reads the same
    }
    if (::MoveFileExW(temp.c_str(), File().c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        lines_ = last_.size();
        torn_ = false;
    } else
        ::DeleteFileW(temp.c_str());
}

// The pointer stays good for the record's life, as no entry is ever removed, but an Append for the
// same step changes the entry behind it.
const Entry* BuildRecord::Last(const std::wstring& step) const {
    auto it = last_.find(step);
    return it == last_.end() ? nullptr : &it->second;
}

bool BuildRecord::Append(const Entry& entry) {
    if (!file_) {
        // Only a compile rewrites the record; a check reads it as it is.
        if (lines_ > kLinesAlwaysKept && lines_ > kLinesPerStepBeforeCompacting * last_.size()) Compact();
        HANDLE h = ::CreateFileW(File().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        // file_ stays null and the map unchanged, so the next Append tries to open again.
        if (h == INVALID_HANDLE_VALUE) return false;
        file_ = h;
        // A line that a kill tore stays torn: the next one starts a line of
        // its own.
        if (torn_) {
            DWORD written = 0;
            ::WriteFile(h, "\n", 1, &written, nullptr);
        }
    }
    const std::string line = base::FromWide(EntryLine(entry) + L"\n", CP_UTF8);
    DWORD written = 0;
    const bool ok = ::WriteFile(file_, line.data(), (DWORD)line.size(), &written, nullptr) && written == line.size();
    ::FlushFileBuffers(file_);
    ++lines_;
    last_[entry.step] = entry;
    return ok;
}

// Letter case is ignored, and the backslash in the prefix keeps neighbours out: under C:\out,
// C:\OUT\lib\a.dcp becomes lib\a.dcp, while C:\out2\a.dcp stays whole.
std::wstring BuildRecord::Relative(const std::wstring& fullPath) const {
    const std::wstring prefix = root_ + L"\\";
    if (fullPath.size() > prefix.size() &&
        ::CompareStringOrdinal(fullPath.data(), (int)prefix.size(), prefix.data(), (int)prefix.size(), TRUE) == CSTR_EQUAL)
        return fullPath.substr(prefix.size());
    return fullPath;
}

std::wstring BuildRecord::Full(const std::wstring& recorded) const {
    const bool absolute = recorded.size() > 1 && (recorded[1] == L':' || (recorded[0] == L'\\' && recorded[1] == L'\\'));
    return absolute ? recorded : root_ + L"\\" + recorded;
}

namespace {

bool OutputsPresent(const BuildRecord& record, const Entry& e, ContentHashes& hashes, bool finalPlace) {
    // An output that was missing when the step ended was never built.
    for (const auto& [path, hash] : e.outputs)
        if (hash.empty() || hashes.OfChangingFile(OutputAt(record.Full(path), finalPlace)) != hash) return false;
    return true;
}

}  // namespace

// The cheap comparisons come first, so files are hashed only once the key matches.
bool UpToDate(const BuildRecord& record, const std::wstring& step, const std::wstring& key, ContentHashes& hashes) {
    const Entry* e = record.Last(step);
    return e && e->result == Result::Built && e->key == key && OutputsPresent(record, *e, hashes, false);
}

std::vector<std::wstring> NotCurrent(const std::wstring& root, const std::vector<std::wstring>& steps,
                                     ContentHashes& hashes) {
    const BuildRecord record(root);
    std::vector<std::wstring> out;
    for (const std::wstring& step : steps) {
        const Entry* e = record.Last(step);
        // What the IDE would load is the final place: a build whose files
        // wait in its staging folder is not current there.
        bool current = e && e->result == Result::Built && OutputsPresent(record, *e, hashes, true);
        // Stops at the first input that differs. A file deleted since the build now gives an empty
        // digest and so differs from the hash recorded.
        for (size_t i = 0; current && i < e->inputs.size(); ++i)
            current = DigestNow(e->inputs[i].first, e->inputs[i].second, hashes, true) == e->inputs[i].second;
        if (!current) out.push_back(step);
    }
    return out;
}

std::vector<std::wstring> NotCurrent(const std::wstring& root, const std::vector<std::wstring>& steps) {
    ContentHashes hashes;
    std::wstring folder = root;
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    hashes.Load(folder + L"\\" + kHashCacheFileName);
    return NotCurrent(root, steps, hashes);
}

}  // namespace buildrecord
