/*
 * Words one operation's tally as the command line's summary lines. OperationStarted sets the verb
 * used in the texts and empties the tally, so it comes before the operation's other events, and
 * Lines has to be read before the next operation starts. All times come from the one clock given
 * to the constructor.
 */
#include "jobs/RunReport.h"

#include <utility>

RunSummary::RunSummary(std::function<ULONGLONG()> clock) : clock_(std::move(clock)) {}

void RunSummary::OperationStarted(const std::wstring& verb) {
    verb_ = verb;
    tally_.Begin(clock_());
}

// Gives the running time so far until the operation ends, then the fixed total. The comparison
// keeps the unsigned subtraction from wrapping if the clock reads earlier than the start.
ULONGLONG RunSummary::OperationMilliseconds() const {
    if (tally_.HasEnded()) return tally_.Elapsed();
    const ULONGLONG now = clock_();
    return now >= tally_.BegunAt() ? now - tally_.BegunAt() : 0;
}

std::wstring RunSummary::Duration(ULONGLONG ms) {
    // Rounds to the nearest second before choosing the units: 59,500 ms becomes 60 s and reads
    // "1分00秒", not "60秒". From an hour on the seconds are dropped.
    const ULONGLONG s = (ms + 500) / 1000;
    auto two = [](ULONGLONG n) { return (n < 10 ? L"0" : L"") + std::to_wstring(n); };
    if (s >= 3600) return std::to_wstring(s / 3600) + L"小时" + two(s / 60 % 60) + L"分";
    if (s >= 60) return std::to_wstring(s / 60) + L"分" + two(s % 60) + L"秒";
    return std::to_wstring(s) + L"秒";
}

namespace {

std::wstring StateWord(const VersionSummary& v, const std::wstring& verb) {
    // Has to be tested first: the state of a version that has not ended is still its default,
    // Stopped.
    if (!v.ended) return L"未" + verb;
    switch (v.state) {
    case VersionState::Done: return v.partsPassedOver.empty() ? L"已" + verb : L"已" + verb + L"（部分未" + verb + L"）";
    case VersionState::DoneWithErrors: return L"有" + std::to_wstring(v.errorLines) + L"处错误";
    case VersionState::Unchanged: return L"无需修改";
    case VersionState::Previewed: return L"已预览，未作更改";
    case VersionState::Skipped: return L"已跳过";
    case VersionState::Stopped: return L"已停止";
    }
    return {};
}

}  // namespace

std::vector<std::wstring> RunSummary::Lines() const {
    std::vector<std::wstring> lines;
    size_t built = 0, upToDate = 0, failed = 0, notBuilt = 0, done = 0;
    auto counts = [&](size_t b, size_t u, size_t f, size_t n) {
        return L"已" + verb_ + L" " + std::to_wstring(b) + L"，最新 " + std::to_wstring(u) + L"，失败 " +
               std::to_wstring(f) + L"，未" + verb_ + L" " + std::to_wstring(n);
    };
    for (const VersionSummary& v : tally_.Versions()) {
        std::wstring line = L"汇总 " + v.version + L"：" + StateWord(v, verb_);
        // The plan's size is worked out when the version ends, so a version never reached shows no
        // step counts.
        if (v.planned) line += L"；步骤 " + std::to_wstring(v.planned) + L" 个：" + counts(v.built, v.upToDate, v.failed, v.notBuilt);
        for (const auto& [part, reason] : v.partsPassedOver) line += L"；未" + verb_ + L"" + part;
        if (v.started) line += L"；用时 " + Duration(v.Milliseconds());
        lines.push_back(line + L"。");
        built += v.built;
        upToDate += v.upToDate;
        failed += v.failed;
        notBuilt += v.notBuilt;
        // Fully done means ended without errors and with no part passed over; a Done version whose
        // 64-bit part was left out is not counted.
        if (v.ended && (v.state == VersionState::Done || v.state == VersionState::Unchanged ||
                        v.state == VersionState::Previewed) && v.partsPassedOver.empty())
            ++done;
    }
    lines.push_back(L"汇总：" + std::to_wstring(tally_.Versions().size()) + L" 个版本，" + std::to_wstring(done) +
                    L" 个全部完成；" + counts(built, upToDate, failed, notBuilt) + L"；用时 " +
                    Duration(OperationMilliseconds()) + L"。");
    return lines;
}
