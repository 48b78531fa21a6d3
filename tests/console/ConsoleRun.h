#pragma once
// Kestrune's command line run from cmd.exe as a build script runs it, and
// what the scenarios read back.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures/lib/Fixtures.h"
#include "fixtures/lib/Json.h"
#include "fixtures/lib/JsonSchema.h"
#include "fixtures/lib/RegistryChecks.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "files/Folders.h"

namespace cl {

struct ConsoleRun {
    DWORD exitCode = 0;
    std::string out;  // standard output, bytes
    std::string err;  // standard error, bytes
    // Decoded in code page 936: the run's log, without its head, its
    // summary, its end and the line that names its log file, which follow.
    std::vector<std::wstring> outLines;
    std::vector<std::wstring> head;     // from "==== Kestrune" to the line of "="
    std::vector<std::wstring> summary;  // "汇总 d7：…" per version, "汇总：…" for the operation
    std::wstring endLine;               // "==== 结束于 …，用时 … ===="; empty when none
    std::vector<std::wstring> progress;  // "[12/250] d12 32位 12/250": redirected, one now and then
    std::wstring logFileLine;           // "本次输出信息..."; empty when none
    std::vector<std::wstring> errLines;
};

// "[12/250] ...": a line of progress, which a long run prints every 30 s.
inline bool IsProgressLine(const std::wstring& line) {
    size_t slash = line.find(L'/'), close = line.find(L"] ");
    if (!line.starts_with(L"[") || slash == std::wstring::npos || close == std::wstring::npos || slash > close) return false;
    for (size_t i = 1; i < close; ++i)
        if (i != slash && !iswdigit(line[i])) return false;
    return slash > 1 && close > slash + 1;
}

// Splits a run's printed lines into its head, its log and its log file's line.
inline void SplitRunLines(const std::vector<std::wstring>& lines, ConsoleRun& run) {
    size_t i = 0;
    if (!lines.empty() && lines[0].starts_with(L"==== Kestrune ")) {
        for (; i < lines.size(); ++i) {
            run.head.push_back(lines[i]);
            if (i > 0 && lines[i].size() > 10 && lines[i].find_first_not_of(L'=') == std::wstring::npos) {
                ++i;
                break;
            }
        }
    }
    for (; i < lines.size(); ++i) {
        if (lines[i].starts_with(L"本次输出信息"))
            run.logFileLine = lines[i];
        else if (lines[i].starts_with(L"汇总"))
            run.summary.push_back(lines[i]);
        else if (lines[i].starts_with(L"==== 结束于 "))
            run.endLine = lines[i];
        else if (IsProgressLine(lines[i]))
            run.progress.push_back(lines[i]);
        else
            run.outLines.push_back(lines[i]);
    }
}

inline std::string Narrow(const std::wstring& s) { return base::FromWide(s, CP_UTF8); }

// "Kestrune <args>" run by cmd.exe in `workDir` (default: a folder of its
// own), with the program folder on PATH; standard error goes to a file.
inline ConsoleRun RunKestrune(const std::wstring& args, std::wstring workDir = L"", DWORD timeoutMs = 60000) {
    std::wstring scratch = fx::NewTempFolder(L"cl");
    if (workDir.empty()) workDir = scratch;
    std::wstring errFile = scratch + L"stderr.txt";
    ::SetEnvironmentVariableW(L"PATH", (fx::FixtureBinDir() + L";C:\\windows\\system32;C:\\windows").c_str());
    fx::RunResult r = fx::Run(L"cmd.exe /c Kestrune " + args + L" 2>\"" + errFile + L"\"", timeoutMs, workDir);
    EXPECT_FALSE(r.timedOut) << Narrow(args);
    ConsoleRun run;
    run.exitCode = r.exitCode;
    run.out = r.output;
    SplitRunLines(r.lines, run);
    base::ReadFileBytes(errFile, run.err);
    run.errLines = base::SplitLines(base::ToWide(run.err, 936));
    fx::RemoveTree(scratch);
    return run;
}

// The run's --json document, parsed and checked against the schema the
// README documents (each place that does not fit is a failure).
inline fx::Json JsonOf(const ConsoleRun& run) {
    fx::Json doc;
    std::string error;
    EXPECT_TRUE(fx::ParseJson(run.out, doc, error)) << error << "\n" << run.out;
    EXPECT_FALSE(fx::KestruneSchema()[L"$defs"].members.empty()) << "the schema could not be read";
    for (const auto& fault : fx::SchemaViolations(fx::KestruneSchema(), doc)) ADD_FAILURE() << fault << "\n" << run.out;
    return doc;
}

// A version's keys as an export shows them, and their comparison.
// Every file of an output tree that its IDE may load, with its bytes, by
// its path: not the staging folder, nor the build record beside them.
inline std::map<std::wstring, std::string> TreeBytes(const std::wstring& folder) {
    std::vector<std::wstring> files;
    Folders::FileSearch(folder, L"*", files, true);
    std::map<std::wstring, std::string> out;
    for (const auto& f : files) {
        if (f.find(L"\\kestrune-staging\\") != std::wstring::npos ||
            base::FileNameOf(f).rfind(L"kestrune-build.", 0) == 0)
            continue;
        std::string bytes;
        EXPECT_TRUE(base::ReadFileBytes(f, bytes));
        out[f] = std::move(bytes);
    }
    return out;
}

inline fx::RegistryExport Export(const std::wstring& version) { return fx::ExportVersion(version); }
using fx::Unchanged;

}  // namespace cl
