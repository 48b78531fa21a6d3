#pragma once
// Kestrune's command line run from cmd.exe as a build script runs it, and
// what the scenarios read back.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "fixtures/lib/Fixtures.h"
#include "toolkit/Text.h"
#include "toolkit/UniqueHandle.h"

namespace cl {

struct ConsoleRun {
    DWORD exitCode = 0;
    std::string out;  // standard output, bytes
    std::string err;  // standard error, bytes
    std::vector<std::wstring> outLines;  // decoded in code page 936
    std::vector<std::wstring> errLines;
};

inline std::string Narrow(const std::wstring& s) { return tk::FromWide(s, CP_UTF8); }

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
    run.outLines = r.lines;
    tk::ReadFileBytes(errFile, run.err);
    run.errLines = tk::SplitLines(tk::ToWide(run.err, 936));
    fx::RemoveTree(scratch);
    return run;
}

// Every key and value below a key of the current user, as lines.
inline void ExportInto(const std::wstring& path, std::set<std::wstring>& out) {
    tk::UniqueKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;
    out.insert(L"[" + tk::LowerAscii(path) + L"]");
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        std::vector<BYTE> data(1 << 16);
        DWORD len = 16384, size = (DWORD)data.size(), type = 0;
        if (::RegEnumValueW(key.get(), i, name, &len, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
        std::wstring shown;
        for (DWORD b = 0; b < size; ++b) shown += L"0123456789abcdef"[data[b] >> 4], shown += L"0123456789abcdef"[data[b] & 15];
        out.insert(tk::LowerAscii(path) + L" | " + std::wstring(name, len) + L" = " + std::to_wstring(type) + L":" + shown);
    }
    std::vector<std::wstring> children;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD len = 256;
        if (::RegEnumKeyExW(key.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        children.emplace_back(name, len);
    }
    for (const auto& c : children) ExportInto(path + L"\\" + c, out);
}
inline std::set<std::wstring> Export(const std::wstring& version) {
    std::set<std::wstring> out;
    ExportInto(fx::Version(version).baseKey, out);
    return out;
}
inline testing::AssertionResult Unchanged(const std::set<std::wstring>& before, const std::set<std::wstring>& after) {
    if (before == after) return testing::AssertionSuccess();
    auto failure = testing::AssertionFailure() << "the registry changed:";
    for (const auto& line : before)
        if (!after.count(line)) failure << "\n  gone: " << Narrow(line.substr(0, 200));
    for (const auto& line : after)
        if (!before.count(line)) failure << "\n  new:  " << Narrow(line.substr(0, 200));
    return failure;
}

}  // namespace cl
