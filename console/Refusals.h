#pragma once
// The stable codes of the command line's refusals (exit code 2, and 3 for
// a question left unanswered), written as "Kestrune: error K205: ..." and
// given in --json's "refused". Fixed: scripts depend on them.

namespace kc {

inline constexpr wchar_t kRefusedArguments[] = L"K201";     // the arguments cannot be read
inline constexpr wchar_t kRefusedIdeName[] = L"K202";       // an IDE name Kestrune does not know
inline constexpr wchar_t kRefusedSuiteFolder[] = L"K203";   // the suite folder is missing or no suite folder
inline constexpr wchar_t kRefusedBackupFile[] = L"K204";    // restore's file is missing or cannot be restored
inline constexpr wchar_t kRefusedLogFile[] = L"K205";       // --log may not or cannot be written
inline constexpr wchar_t kRefusedNoIde[] = L"K206";         // no IDE, or a named one, is installed
inline constexpr wchar_t kRefusedIdeRunning[] = L"K207";    // a Delphi IDE runs (no --kill-ide, or it did not end)
inline constexpr wchar_t kRefusedSessionBusy[] = L"K208";   // another Kestrune runs in the session
inline constexpr wchar_t kRefusedByRun[] = L"K209";         // the operation refused to start or go on (its line says why)
inline constexpr wchar_t kRefusedUnanswered[] = L"K210";    // a question was left unanswered (no --yes)

}  // namespace kc
