/*
 * Gathers what a command did and writes it as one JSON text, joined from strings. The free
 * functions turn single values into pieces of JSON; JsonReport collects the pieces and the errors,
 * and Text puts them together. OperationStarted opens a run, and the changes, files and errors
 * reported after it go to the latest run. OperationEnded shares them out among the versions by
 * name, so it has to come after them and once per run.
 */
#include "console/JsonReport.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "console/ExitCode.h"
#include "jobs/ProgramFacts.h"

namespace kc {

namespace {

// Four digits, the highest first: 0x4e2d gives 4, e, 2, d. Bits above the low 16 are dropped,
// which loses nothing for a Windows wchar_t.
std::wstring Hex4(unsigned v) {
    std::wstring s;
    for (int shift = 12; shift >= 0; shift -= 4) s += L"0123456789abcdef"[(v >> shift) & 15];
    return s;
}

// One value: text as text where its bytes are exactly a text and its NUL,
// a DWORD as a number, anything else as hex bytes.
std::wstring JsonValue(const reg::RegValue& v) {
    const std::wstring type = L"{\"type\": " + JsonString(reg::TypeName(v.type));
    const size_t n = v.data.size() / sizeof(wchar_t);
    const wchar_t* chars = reinterpret_cast<const wchar_t*>(v.data.data());
    // n >= 1 is tested before chars[n - 1], so empty data is not read. Six bytes holding "ab" and
    // a NUL give n = 3 and the text "ab"; a lone NUL gives an empty text. An odd byte count, a
    // missing NUL or two NULs at the end go out as hex, since the plain text would hide the
    // difference.
    if (reg::IsText(v) && v.data.size() % sizeof(wchar_t) == 0 && n >= 1 && chars[n - 1] == L'\0' &&
        (n < 2 || chars[n - 2] != L'\0'))
        return type + L", \"data\": " + JsonString(std::wstring_view(chars, n - 1)) + L"}";
    // A DWORD whose data is not 4 bytes long falls through to hex, so its unusual length still
    // shows.
    if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD d = 0;
        std::memcpy(&d, v.data.data(), 4);
        return type + L", \"data\": " + std::to_wstring(d) + L"}";
    }
    // The member is called "hex" instead of "data", which tells a reader the form. Each byte takes
    // two digits, so 0x0a gives 0a and the length can be read back.
    std::wstring hex;
    for (BYTE b : v.data) {
        hex += L"0123456789abcdef"[b >> 4];
        hex += L"0123456789abcdef"[b & 15];
    }
    return type + L", \"hex\": \"" + hex + L"\"}";
}

// JsonChanges calls this twice for a value, once for the items added and once for those removed;
// no match gives [].
std::wstring Items(const reg::ValueChange& v, bool added) {
    std::wstring out;
    for (const auto& item : v.items) {
        if (item.added != added) continue;
        out += (out.empty() ? L"" : L", ") + std::wstring(L"{\"index\": ") + std::to_wstring(item.index) +
               L", \"item\": " + JsonString(item.item) + L"}";
    }
    return L"[" + out + L"]";
}

// Three decimals keep the milliseconds: 1234 ms arrive as 1.234 and are written so.
std::wstring Number(double v) {
    wchar_t buf[32];
    swprintf(buf, 32, L"%.3f", v);
    return buf;
}

std::wstring OrNull(const std::wstring& s) { return s.empty() ? L"null" : JsonString(s); }

// "2027-01-01T03:04:05Z"
std::wstring UtcText(const SYSTEMTIME& t) {
    // The Z at the end says UTC, so the time has to come from GetSystemTime, not from the local
    // clock.
    wchar_t buf[32];
    swprintf(buf, 32, L"%04u-%02u-%02uT%02u:%02u:%02uZ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return buf;
}

// Text compares these words to judge an operation, so a change here has to be made there too. A
// finished version with parts passed over counts as "passed over" as a whole. The state is looked
// at only once the version has ended.
const wchar_t* StateName(const VersionSummary& v) {
    if (!v.ended) return L"not done";
    switch (v.state) {
    case VersionState::Done: return v.partsPassedOver.empty() ? L"built" : L"passed over";
    case VersionState::DoneWithErrors: return L"failed";
    case VersionState::Unchanged: return L"up to date";
    case VersionState::Previewed: return v.partsPassedOver.empty() ? L"not done" : L"passed over";
    case VersionState::Skipped: return L"passed over";
    case VersionState::Stopped: return L"stopped";
    }
    return L"not done";
}

}  // namespace

std::wstring JsonString(std::wstring_view text) {
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        if (c == L'"' || c == L'\\') {
            out += L'\\';
            out += c;
        } else if (c >= 0x20 && c < 0x7f) {
            out += c;
        } else {
            out += L"\\u" + Hex4(c);
        }
    }
    return out + L"\"";
}

std::wstring JsonChanges(const reg::ChangeList& changes) {
    std::wstring keys;
    for (const auto& k : changes.keys) {
        std::wstring values;
        for (const auto& v : k.values) {
            // The first test that holds decides: no value before is "added", else no value after
            // is "removed".
            const wchar_t* change = !v.existedBefore ? L"added" : !v.existsAfter ? L"removed" : L"changed";
            values += (values.empty() ? L"" : L", ") + std::wstring(L"{\"name\": ") + JsonString(v.name) +
                      L", \"change\": \"" + change + L"\", \"before\": " +
                      (v.existedBefore ? JsonValue(v.before) : L"null") + L", \"after\": " +
                      (v.existsAfter ? JsonValue(v.after) : L"null") + L", \"items added\": " + Items(v, true) +
                      L", \"items removed\": " + Items(v, false) + L"}";
        }
        // These words carry their own quotes because null has to stand without them.
        const wchar_t* existence = k.existence == reg::KeyChanges::Existence::Created   ? L"\"created\""
                                   : k.existence == reg::KeyChanges::Existence::Removed ? L"\"removed\""
                                                                                        : L"null";
        keys += (keys.empty() ? L"" : L", ") + std::wstring(L"{\"key\": ") +
                JsonString(L"HKEY_CURRENT_USER\\" + k.key) + L", \"key change\": " + existence + L", \"values\": [" +
                values + L"]}";
    }
    return L"[" + keys + L"]";
}

std::wstring JsonError(const ErrorRecord& e) {
    return L"{\"file\": " + OrNull(e.file) + L", \"line\": " + (e.line ? std::to_wstring(e.line) : L"null") +
           L", \"code\": " + JsonString(e.code) + L", \"text\": " + JsonString(e.text) + L", \"version\": " +
           OrNull(e.version) + L", \"platform\": " + OrNull(e.platform) + L", \"package\": " + OrNull(e.package) + L"}";
}

std::wstring JsonStrings(const std::vector<std::wstring>& texts) {
    std::wstring out;
    for (const auto& t : texts) out += (out.empty() ? L"" : L", ") + JsonString(t);
    return L"[" + out + L"]";
}

JsonReport::JsonReport(std::wstring command, std::wstring arguments, bool dryRun)
    : command_(std::move(command)), arguments_(std::move(arguments)), dryRun_(dryRun) {
    ::GetSystemTime(&started_);
    // A second clock beside started_: ticks don't jump when the system time is set, so Text takes
    // the duration from them and only the printed times from GetSystemTime.
    startedTicks_ = ::GetTickCount64();
}

void JsonReport::OperationStarted(const std::wstring& operation) { runs_.push_back({operation}); }

// Turned into JSON at once, so the list need not outlive the call. Before the first operation
// there is no run to hold it, and it is dropped.
void JsonReport::Changes(const std::wstring& version, const reg::ChangeList& changes) {
    if (!runs_.empty()) runs_.back().changes.emplace_back(version, JsonChanges(changes));
}

void JsonReport::Files(const std::wstring& version, const std::vector<FileChange>& files) {
    if (runs_.empty() || files.empty()) return;
    std::wstring out;
    for (const FileChange& f : files)
        out += (out.empty() ? L"" : L", ") + std::wstring(L"{\"change\": ") + (f.copy ? L"\"copy\"" : L"\"delete\"") +
               L", \"from\": " + OrNull(f.from) + L", \"to\": " + JsonString(f.to) + L"}";
    runs_.back().files.emplace_back(version, L"[" + out + L"]");
}

// Kept twice: in errors_ for the document's own list, and in the run so that OperationEnded can
// hand it to its version. Before the first operation only errors_ gets it.
void JsonReport::Error(const ErrorRecord& error) {
    errors_.push_back(error);
    if (!runs_.empty()) runs_.back().errors.push_back(error);
}

void JsonReport::OperationEnded(bool completed, const RunSummary& summary, const std::vector<std::wstring>& notDone) {
    if (runs_.empty()) return;
    Run& run = runs_.back();
    run.completed = completed;
    run.seconds = summary.OperationMilliseconds() / 1000.0;
    for (const VersionSummary& s : summary.Versions()) {
        Version v{s.version, StateName(s), s.reason, s.partsPassedOver};
        // Text looks for exactly this reason to tell a version shown by a dry run from one left
        // undone.
        if (s.ended && s.state == VersionState::Previewed && s.partsPassedOver.empty()) v.reason = L"dry run";
        if (!s.ended) v.reason = L"not reached";
        v.planned = s.planned;
        v.built = s.built;
        v.upToDate = s.upToDate;
        v.failed = s.failed;
        v.notBuilt = s.notBuilt;
        v.seconds = s.Milliseconds() / 1000.0;
        // A version passed over or stopped makes none of the changes worked out for it.
        const bool makesChanges = s.ended && s.state != VersionState::Skipped && s.state != VersionState::Stopped;
        // Of several entries for one version the last wins. When none is taken, the field stays
        // empty and Text writes [].
        for (const auto& [version, json] : run.changes)
            if (version == s.version && makesChanges) v.changes = json;
        for (const auto& [version, json] : run.files)
            if (version == s.version && makesChanges) v.files = json;
        // An error that names no version of the summary still appears in the document's own list.
        for (const ErrorRecord& e : run.errors)
            if (e.version == s.version) v.errors.push_back(e);
        run.versions.push_back(std::move(v));
    }
    // Ticked versions the operation never reached.
    for (const auto& version : notDone) {
        // This relies on no version's own name holding the character.
        if (version.find(L"的") != std::wstring::npos) continue;  // a part, named with its version
        // Skips the versions the summary brought, and also a name that comes twice in notDone,
        // since the search sees the entries added by this loop.
        if (std::none_of(run.versions.begin(), run.versions.end(), [&](const Version& v) { return v.version == version; }))
            run.versions.push_back({version, L"not done", L"not reached"});
    }
}

// The code is the flag: when it is empty, Text writes "refused": null, whatever the reason says.
void JsonReport::Refused(const std::wstring& code, const std::wstring& reason) {
    refusedCode_ = code;
    refusedReason_ = reason;
}

// The value has to be finished JSON and the name free of quotes and backslashes, because Text puts
// both in as they are. A name added twice appears twice.
void JsonReport::Add(const std::wstring& name, std::wstring jsonValue) {
    members_.emplace_back(name, std::move(jsonValue));
}

std::wstring JsonReport::Text(int exitCode) const {
    SYSTEMTIME ended;
    ::GetSystemTime(&ended);
    const double seconds = (::GetTickCount64() - startedTicks_) / 1000.0;
    std::wstring out = L"{\"schema\": " + std::to_wstring(kSchemaVersion) + L", \"program\": {\"name\": \"Kestrune\", \"version\": " +
                       JsonString(facts::Version()) + L"},\n \"command\": " + OrNull(command_) + L", \"arguments\": " +
                       JsonString(arguments_) + L", \"dryRun\": " + (dryRun_ ? L"true" : L"false") +
                       L",\n \"started\": " + JsonString(UtcText(started_)) + L", \"ended\": " + JsonString(UtcText(ended)) +
                       L", \"seconds\": " + Number(seconds) + L",\n \"log\": " + OrNull(log_) + L", \"logCopy\": " +
                       OrNull(logCopy_) + L",\n \"exitCode\": " + std::to_wstring(exitCode) + L", \"completed\": " +
                       (exitCode == kExitDone ? L"true" : L"false") + L", \"refused\": " +
                       (refusedCode_.empty() ? L"null"
                                             : L"{\"code\": " + JsonString(refusedCode_) + L", \"reason\": " +
                                                   JsonString(refusedReason_) + L"}");
    for (const auto& [name, value] : members_) out += L",\n \"" + name + L"\": " + value;
    out += L",\n \"operations\": [";
    for (size_t r = 0; r < runs_.size(); ++r) {
        const Run& run = runs_[r];
        // The last operation is the one the exit code speaks of.
        const bool last = r + 1 == runs_.size();
        // Stricter than run.completed alone: with d7 built and xe2 passed over the result is false
        // even if the run was reported as completed. A version left "not done" by a dry run
        // doesn't count against it. Exit codes 3 and 4 count against the last operation only.
        const bool completed =
            run.completed && !(last && (exitCode == kExitUnanswered || exitCode == kExitStopped)) &&
            std::none_of(run.versions.begin(), run.versions.end(), [](const Version& v) {
                return v.state == L"passed over" || v.state == L"stopped" || (v.state == L"not done" && v.reason != L"dry run");
            });
        out += std::wstring(r ? L",\n  " : L"\n  ") + L"{\"operation\": " + JsonString(run.operation) +
               L", \"completed\": " + (completed ? L"true" : L"false") + L", \"seconds\": " + Number(run.seconds) +
               L", \"versions\": [";
        for (size_t i = 0; i < run.versions.size(); ++i) {
            const Version& v = run.versions[i];
            std::wstring parts, errors;
            for (const auto& [part, why] : v.parts)
                parts += (parts.empty() ? L"" : L", ") + std::wstring(L"{\"part\": ") + JsonString(part) +
                         L", \"reason\": " + JsonString(why) + L"}";
            for (const ErrorRecord& e : v.errors) errors += (errors.empty() ? L"" : L", ") + JsonError(e);
            std::wstring reason = v.reason;
            // A version with no reason of its own gets those of its parts, joined by blanks; with
            // neither, OrNull writes null.
            if (reason.empty() && !v.parts.empty())
                for (const auto& [part, why] : v.parts) reason += (reason.empty() ? L"" : L" ") + why;
            out += std::wstring(i ? L",\n   " : L"\n   ") + L"{\"version\": " + JsonString(v.version) +
                   L", \"state\": " + JsonString(v.state) + L", \"reason\": " + OrNull(reason) +
                   L", \"partsPassedOver\": [" + parts + L"], \"steps\": {\"planned\": " + std::to_wstring(v.planned) +
                   L", \"built\": " + std::to_wstring(v.built) + L", \"upToDate\": " + std::to_wstring(v.upToDate) +
                   L", \"failed\": " + std::to_wstring(v.failed) + L", \"notBuilt\": " + std::to_wstring(v.notBuilt) +
                   L"}, \"seconds\": " + Number(v.seconds) + L",\n    \"errors\": [" + errors + L"], \"files\": " +
                   (v.files.empty() ? L"[]" : v.files) + L", \"changes\": " + (v.changes.empty() ? L"[]" : v.changes) +
                   L"}";
        }
        out += L"]}";
    }
    out += L"],\n \"errors\": [";
    std::wstring errors;
    for (const ErrorRecord& e : errors_) errors += (errors.empty() ? L"" : L",\n  ") + JsonError(e);
    if (!refusedCode_.empty() && errors_.empty())
        errors = JsonError({L"", 0, refusedCode_, refusedReason_, L"", L"", L""});
    return out + errors + L"]}";
}

}  // namespace kc
