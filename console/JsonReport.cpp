/*
 * Gathers what happens during a run and writes it out as one JSON document at the end. Operations
 * open in order, and version results go to the one opened last; the changes worked out for a
 * version are held aside until that version ends. Changes therefore has to come before
 * VersionEnded, and NotDone after the operation's versions have ended. Text comes last, because it
 * needs the exit code to judge whether the last operation was completed. The pieces are kept as
 * finished JSON or escaped while the document is put together.
 */
#include "console/JsonReport.h"

#include <algorithm>
#include <cstring>

#include "console/ExitCode.h"

namespace kc {

namespace {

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
    // The order of the tests matters: n >= 1 must hold before the last character is read. "ab"
    // with its NUL is 6 bytes, so n = 3 and the text is written without the NUL; a lone NUL gives
    // an empty text. Data with no NUL, two at its end or an odd byte count falls through to hex,
    // which shows the exact bytes.
    if (reg::IsText(v) && v.data.size() % sizeof(wchar_t) == 0 && n >= 1 && chars[n - 1] == L'\0' &&
        (n < 2 || chars[n - 2] != L'\0'))
        return type + L", \"data\": " + JsonString(std::wstring_view(chars, n - 1)) + L"}";
    // A DWORD of any other size goes to hex. The bytes 0a 00 00 00 give 10.
    if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD d = 0;
        std::memcpy(&d, v.data.data(), 4);
        return type + L", \"data\": " + std::to_wstring(d) + L"}";
    }
    std::wstring hex;
    for (BYTE b : v.data) {
        hex += L"0123456789abcdef"[b >> 4];
        hex += L"0123456789abcdef"[b & 15];
    }
    return type + L", \"hex\": \"" + hex + L"\"}";
}

std::wstring Items(const reg::ValueChange& v, bool added) {
    std::wstring out;
    for (const auto& item : v.items) {
        if (item.added != added) continue;
        out += (out.empty() ? L"" : L", ") + std::wstring(L"{\"index\": ") + std::to_wstring(item.index) +
               L", \"item\": " + JsonString(item.item) + L"}";
    }
    return L"[" + out + L"]";
}

std::wstring Strings(const std::vector<std::wstring>& lines) {
    std::wstring out;
    for (const auto& l : lines) out += (out.empty() ? L"" : L", ") + JsonString(l);
    return L"[" + out + L"]";
}

// Text compares against "skipped" and "stopped" to judge completion, so a word changed here has to
// change there too.
const wchar_t* StateName(VersionState state) {
    switch (state) {
    case VersionState::Done: return L"done";
    case VersionState::DoneWithErrors: return L"failed";
    case VersionState::Unchanged: return L"unchanged";
    case VersionState::Previewed: return L"dry run";
    case VersionState::Skipped: return L"skipped";
    case VersionState::Stopped: return L"stopped";
    }
    return L"";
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
            const wchar_t* change = !v.existedBefore ? L"added" : !v.existsAfter ? L"removed" : L"changed";
            values += (values.empty() ? L"" : L", ") + std::wstring(L"{\"name\": ") + JsonString(v.name) +
                      L", \"change\": \"" + change + L"\", \"before\": " +
                      (v.existedBefore ? JsonValue(v.before) : L"null") + L", \"after\": " +
                      (v.existsAfter ? JsonValue(v.after) : L"null") + L", \"items added\": " + Items(v, true) +
                      L", \"items removed\": " + Items(v, false) + L"}";
        }
        // The words carry their own quotes because null must stand without any.
        const wchar_t* existence = k.existence == reg::KeyChanges::Existence::Created   ? L"\"created\""
                                   : k.existence == reg::KeyChanges::Existence::Removed ? L"\"removed\""
                                                                                        : L"null";
        keys += (keys.empty() ? L"" : L", ") + std::wstring(L"{\"key\": ") +
                JsonString(L"HKEY_CURRENT_USER\\" + k.key) + L", \"key change\": " + existence + L", \"values\": [" +
                values + L"]}";
    }
    return L"[" + keys + L"]";
}

JsonReport::JsonReport(std::wstring command, bool dryRun, std::wstring logFile)
    : command_(std::move(command)), dryRun_(dryRun), logFile_(std::move(logFile)) {}

// Starts as not completed, so an operation that never reports its end stays that way.
void JsonReport::OperationStarted(const std::wstring& operation) { runs_.push_back({operation, false, {}}); }

void JsonReport::OperationEnded(bool completed) {
    if (!runs_.empty()) runs_.back().completed = completed;
}

// Turned into JSON at once, so the list need not outlive the call. Only one version is held; a
// second call replaces the first.
void JsonReport::Changes(const std::wstring& version, const reg::ChangeList& changes) {
    pendingVersion_ = version;
    pendingChanges_ = JsonChanges(changes);
}

void JsonReport::VersionEnded(const std::wstring& version, VersionState state, std::vector<std::wstring> errors) {
    if (runs_.empty()) return;
    Version v{version, StateName(state), std::move(errors), {}};
    // A version passed over or stopped makes none of the changes worked out for it.
    const bool passedOver = state == VersionState::Skipped || state == VersionState::Stopped;
    // A failed or previewed version keeps its changes. Changes held under another version's name
    // are dropped by the clearing below, so they cannot reach a later version.
    if (pendingVersion_ == version && !passedOver) v.changes = std::move(pendingChanges_);
    pendingVersion_.clear();
    pendingChanges_.clear();
    runs_.back().versions.push_back(std::move(v));
}

void JsonReport::NotDone(const std::vector<std::wstring>& versions) {
    if (runs_.empty()) return;
    for (const auto& version : versions) {
        auto& done = runs_.back().versions;
        // A version already listed keeps its state. With d7 listed as "done", passing d7 and xe2
        // adds only xe2.
        if (std::none_of(done.begin(), done.end(), [&](const Version& v) { return v.version == version; }))
            done.push_back({version, L"not done", {}, {}});
    }
}

void JsonReport::Refused(const std::vector<std::wstring>& errors) {
    members_.emplace_back(L"completed", L"false");
    members_.emplace_back(L"errors", Strings(errors));
}

// Text writes the name and the value unescaped, so the value must already be valid JSON, such as a
// result of JsonString.
void JsonReport::Add(const std::wstring& name, std::wstring jsonValue) {
    members_.emplace_back(name, std::move(jsonValue));
}

std::wstring JsonReport::Text(int exitCode) const {
    const std::wstring log = logFile_.empty() ? L"null" : JsonString(logFile_);
    std::wstring out = L"{\"command\": " + (command_.empty() ? L"null" : JsonString(command_)) + L", \"dryRun\": " + (dryRun_ ? L"true" : L"false") +
                       L", \"exitCode\": " + std::to_wstring(exitCode) + L", \"log\": " + log;
    for (const auto& [name, value] : members_) out += L",\n \"" + name + L"\": " + value;
    if (!runs_.empty()) {
        out += L",\n \"operations\": [";
        for (size_t r = 0; r < runs_.size(); ++r) {
            const Run& run = runs_[r];
            // The last operation is the one the exit code speaks of.
            const bool last = r + 1 == runs_.size();
            // Exit codes 3 and 4 count against the last operation alone: if an update stops while
            // compiling, the finished uninstall before it stays completed. A "failed" version does
            // not make its operation incomplete.
            const bool completed =
                run.completed && !(last && (exitCode == kExitUnanswered || exitCode == kExitStopped)) &&
                std::none_of(run.versions.begin(), run.versions.end(), [](const Version& v) {
                    return v.state == L"skipped" || v.state == L"stopped" || v.state == L"not done";
                });
            out += std::wstring(r ? L",\n  " : L"\n  ") + L"{\"operation\": " + JsonString(run.operation) +
                   L", \"completed\": " + (completed ? L"true" : L"false") + L", \"versions\": [";
            for (size_t i = 0; i < run.versions.size(); ++i) {
                const Version& v = run.versions[i];
                out += std::wstring(i ? L",\n   " : L"\n   ") + L"{\"version\": " + JsonString(v.version) +
                       L", \"state\": " + JsonString(v.state) + L", \"errors\": " + Strings(v.errors) +
                       L", \"log\": " + log + L", \"changes\": " + (v.changes.empty() ? L"[]" : v.changes) + L"}";
            }
            out += L"]}";
        }
        out += L"]";
    }
    return out + L"}";
}

}  // namespace kc
