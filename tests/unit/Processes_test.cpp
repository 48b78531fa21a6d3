#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <chrono>
#include <thread>

#include "fixtures/lib/Fixtures.h"
#include "processes/Processes.h"
#include "toolkit/Application.h"
#include "base/Exceptions.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

using namespace std::chrono_literals;

// The path returned by Windows ends in a backslash, so callers append names directly.
std::wstring TempRoot() {
    wchar_t tmp[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, tmp);
    return std::wstring(tmp);
}

// The process ID keeps test runs that overlap out of each other's folders.
std::wstring ScratchFolder(const wchar_t* tag) {
    return TempRoot() + L"kst_ucommon_" + tag + L"_" + std::to_wstring(::GetCurrentProcessId());
}

TEST(Processes, CheckAnyProcessComparesNamesAsciiCaseInsensitively) {
    fx::FakeProcess ide(ScratchFolder(L"check"), L"kstside.exe");
    ASSERT_TRUE(ide.Started());
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"kstside.exe", true},
        {L"KSTSIDE.EXE", true},
        {L"KstSide.Exe", true},
        {L"K\u017FTSIDE.EXE", false},  // a long s is an "S" only to a full case mapping
        {L"kstside", false},
        {L"kstsid", false},
        {L"kstside.exe ", false},
        {L"*.exe", false},
        {L"kst_no_such_program.exe", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(Processes::CheckAnyProcess({name}), expected) << base::FromWide(name, CP_UTF8);

    // A letter outside a to z keeps its case, where the file system can hold the name.
    fx::FakeProcess accented(ScratchFolder(L"check"), L"kstidé.exe");
    if (!accented.Started()) {
        std::cout << "note: no program named kstidé.exe can be made here; that case is left out\n";
        return;
    }
    EXPECT_TRUE(Processes::CheckAnyProcess({L"KSTIDé.EXE"}));
    EXPECT_FALSE(Processes::CheckAnyProcess({L"KSTIDÉ.EXE"}));
}

TEST(Processes, KillProcessEndsEveryProcessOfTheName) {
    const std::wstring folder = ScratchFolder(L"kill");
    // Two programs of the same name need separate folders.
    fx::FakeProcess a(folder + L"a", L"kstbds.exe"), b(folder + L"b", L"kstbds.exe"), other(folder + L"c", L"kstother.exe");
    ASSERT_TRUE(a.Started() && b.Started() && other.Started());

    EXPECT_FALSE(Processes::KillProcess(L"kstbds"));  // no prefix match
    EXPECT_FALSE(Processes::KillProcess(L"kst_no_such_program.exe"));
    EXPECT_TRUE(a.Running() && b.Running() && other.Running());

    EXPECT_TRUE(Processes::KillProcess(L"KSTBDS.exe"));
    // Ended processes must report 0; starting from 99 shows that the code was really filled in.
    DWORD codeA = 99, codeB = 99;
    EXPECT_TRUE(a.EndsWithin(5000, &codeA));
    EXPECT_TRUE(b.EndsWithin(5000, &codeB));
    EXPECT_EQ(codeA, 0u);
    EXPECT_EQ(codeB, 0u);
    EXPECT_TRUE(other.Running());
}

TEST(Processes, KillProcessNeverEndsTheCaller) {
    const std::wstring self = Processes::GetSelfFileName();
    const std::wstring ownName = base::FileNameOf(self);
    {
        fx::FakeProcess twin(ScratchFolder(L"twin"), ownName);
        ASSERT_TRUE(twin.Started());
        EXPECT_TRUE(Processes::KillProcess(base::UpperAscii(ownName)));
        EXPECT_TRUE(twin.EndsWithin(5000));
    }
    // Still here; and with only the caller left, nothing is ended.
    EXPECT_FALSE(Processes::KillProcess(ownName));
    EXPECT_TRUE(Processes::CheckAnyProcess({ownName.c_str()}));
}

TEST(Processes, CheckAnyProcessFindsAnyOfTheNamesInOneLook) {
    const std::wstring ownName = base::UpperAscii(base::FileNameOf(Processes::GetSelfFileName()));
    EXPECT_TRUE(Processes::CheckAnyProcess({L"kst-nobody-1.exe", ownName.c_str()}));
    EXPECT_TRUE(Processes::CheckAnyProcess({ownName.c_str(), L"kst-nobody-1.exe"}));
    EXPECT_FALSE(Processes::CheckAnyProcess({L"kst-nobody-1.exe", L"kst-nobody-2.exe"}));
    EXPECT_FALSE(Processes::CheckAnyProcess({}));
}

// ---- Own file name -----------------------------------------------------------------

TEST(Processes, SelfFileNameAndPath) {
    wchar_t buf[MAX_PATH * 4] = {};
    ::GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
    EXPECT_EQ(Processes::GetSelfFileName(), buf);
    const std::wstring path = Processes::GetSelfPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), L'\\');
    EXPECT_EQ(path + base::FileNameOf(buf), buf);
}

TEST(Processes, SelfFileNameIsWholeBeyond256Characters) {
    // A folder chosen so that the program's full path is 258 characters: past
    // the old 256-character buffer, inside what any Windows can start.
    std::wstring dir = TempRoot() + L"kst_long";
    ::CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring exeName = L"selfname.exe";
    const size_t want = 258 - 1 - exeName.size();
    while (dir.size() + 1 < want) {
        size_t n = std::min<size_t>(60, want - dir.size() - 1);
        dir += L"\\" + std::wstring(n, L'd');
        ASSERT_TRUE(::CreateDirectoryW(dir.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    }
    const std::wstring exe = dir + L"\\" + exeName;
    ASSERT_EQ(exe.size(), 258u);
    ASSERT_TRUE(::CopyFileW((Processes::GetSelfPath() + exeName).c_str(), exe.c_str(), FALSE));
    const std::wstring out = TempRoot() + L"kst_selfname.txt";
    ::DeleteFileW(out.c_str());

    std::wstring cmd = L"\"" + exe + L"\" \"" + out + L"\"";
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                 &si, &pi));
    base::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    ASSERT_EQ(::WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);
    std::string bytes;
    ASSERT_TRUE(base::ReadFileBytes(out, bytes));
    EXPECT_EQ(base::ToWide(bytes, CP_UTF8), exe);
}

}  // namespace

