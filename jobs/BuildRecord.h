#pragma once
// The build record of one output tree (a version's platform, or a template
// version's whole output root): for every step, what it was built from and
// what it left. Append-only lines, each sealed with its own checksum (a
// torn or edited line counts as "not built"); the last readable entry of a
// step wins. A compile runs only the steps whose key changed or whose
// outputs are not as recorded; install registers only a current record.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/ContentHash.h"

namespace buildrecord {

inline constexpr wchar_t kRecordFileName[] = L"kestrune-build.record";
// The stat cache beside it.
inline constexpr wchar_t kHashCacheFileName[] = L"kestrune-build.hashes";

enum class Result { Built, Failed, Stopped };

// (name, digest) pairs, in order.
using Digests = std::vector<std::pair<std::wstring, std::wstring>>;

// The kinds of input, the prefix of an input's name. What follows a file's,
// a folder's or an output's prefix is its full path, so that the input can
// be checked against the disk as it is now without the compile's options.
inline constexpr wchar_t kTextInput[] = L"text:";      // a command line, a script: its text's digest
inline constexpr wchar_t kFileInput[] = L"file:";      // a file's content hash (the compiler, a .dpk, an include file)
inline constexpr wchar_t kFolderInput[] = L"folder:";  // the digest of every file below a folder
inline constexpr wchar_t kOutputInput[] = L"output:";  // another step's output (a required .dcp), where PresentOutput finds it

struct Entry {
    std::wstring step;  // StepName
    Result result = Result::Built;
    Digests inputs;
    std::wstring key;  // KeyOf(inputs)
    // Path below the record's root (full when outside it) and content hash.
    Digests outputs;
};

// A step's name in its record: "<platform>/<package or what it does>"; a
// template version's one step is "Win32/".
std::wstring StepName(const std::wstring& platform, const std::wstring& name);
// The hash of the inputs' names and digests, in order.
std::wstring KeyOf(const Digests& inputs);
// One entry as a sealed line (no line end), and back: false when the line
// is torn, its checksum fails or it is not an entry.
std::wstring EntryLine(const Entry& entry);
bool ReadEntryLine(std::wstring_view line, Entry& entry);

// Where an output recorded at its final place is to be found now. One
// function for every check of presence of a compile: its staged file when
// the build left one there (scripts/OutputStaging), else the final place.
std::wstring PresentOutput(const std::wstring& finalPath);
// Replaces what PresentOutput does (none: StagedOrFinal).
void SetOutputLocator(std::function<std::wstring(const std::wstring& finalPath)> locator);

// The content hash of an input now, as a key takes it; empty when the file is
// not there. A text's digest cannot be worked out again: its name and
// digest are returned as they stand.
std::wstring InputDigestNow(const std::wstring& name, const std::wstring& recorded, ContentHashes& hashes);

class BuildRecord {
public:
    // The record of an output root (no trailing backslash). Reads it: what
    // cannot be read is not there.
    explicit BuildRecord(std::wstring root);
    ~BuildRecord();
    BuildRecord(const BuildRecord&) = delete;
    BuildRecord& operator=(const BuildRecord&) = delete;

    const std::wstring& Root() const { return root_; }
    std::wstring File() const { return root_ + L"\\" + kRecordFileName; }
    std::wstring CacheFile() const { return root_ + L"\\" + kHashCacheFileName; }

    // The last readable entry of a step; null: none.
    const Entry* Last(const std::wstring& step) const;
    // Appends the entry and flushes it to the disk; it is the step's last
    // from now on. False when it cannot be written (the step then counts as
    // not built at the next compile).
    bool Append(const Entry& entry);

    // A recorded output's path as stored, and back.
    std::wstring Relative(const std::wstring& fullPath) const;
    std::wstring Full(const std::wstring& recorded) const;

    // Lines read from the file (readable or not) and the steps they name.
    size_t LinesRead() const { return lines_; }
    size_t Steps() const { return last_.size(); }

private:
    void Read();
    // The file rewritten with each step's last entry alone, when it has
    // grown well beyond them: a temporary file renamed over it.
    void Compact();

    std::wstring root_;
    std::map<std::wstring, Entry> last_;
    size_t lines_ = 0;
    bool torn_ = false;  // the file does not end with a line end
    void* file_ = nullptr;  // open for appending once an entry is written
};

// The step's last entry is "built" with this key, and every output it
// recorded is present (PresentOutput) with its recorded hash.
bool UpToDate(const BuildRecord& record, const std::wstring& step, const std::wstring& key, ContentHashes& hashes);

// The steps (StepName) of an output root whose record is not current: no
// readable entry, not "built", an input whose file or folder differs now
// from its digest, or an output missing or changed. In the order given.
// Outputs (and required packages' outputs) are looked for in their final
// place only: what is staged is not installed.
std::vector<std::wstring> NotCurrent(const std::wstring& root, const std::vector<std::wstring>& steps,
                                     ContentHashes& hashes);
// The same with the stat cache beside the record.
std::vector<std::wstring> NotCurrent(const std::wstring& root, const std::vector<std::wstring>& steps);

}  // namespace buildrecord
