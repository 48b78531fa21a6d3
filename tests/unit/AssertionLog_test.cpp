/*
 * Checks the text of a single assertion record, then the log that failing assertions leave on
 * disk. The first test gives FormatAssertionRecord fixed values. The second makes two KASSERTs
 * fail, reads the log back, cuts it into records and compares each with the message and row noted
 * at the failure. InOwnImage tells whether a reported address lies inside the running program.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/AssertionLog.h"
#include "platform/Processes.h"
#include "base/Exceptions.h"
#include "base/Text.h"


namespace {

// ---- Assertion log -----------------------------------------------------------------

TEST(AssertionLog, RecordFormat) {
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 7;
    t.wHour = 13;
    t.wMinute = 5;
    t.wSecond = 9;
    const std::wstring record =
        FormatAssertionRecord(L"列表为空", L"jobs\\ScriptJob.cpp", 1234, (const void*)0x0040ab0cu, t);
    ASSERT_EQ(record.front(), L'[');
    const size_t close = record.find(L']');
    ASSERT_NE(close, std::wstring::npos);
    const std::wstring stamp = record.substr(1, close - 1);
    // Only pieces of the stamp are looked for, which leaves the order of the date and its
    // separators open. Minute 5 and second 9 must show two digits.
    EXPECT_NE(stamp.find(L"2024"), std::wstring::npos);
    EXPECT_NE(stamp.find(L"05"), std::wstring::npos);
    EXPECT_NE(stamp.find(L"09"), std::wstring::npos);
    EXPECT_NE(stamp.find(L' '), std::wstring::npos);  // date, a blank, time
    EXPECT_EQ(record.substr(close + 1),
              L"ErrorMsg=列表为空\r\n"
              L"ErrorAddress=0040AB0C\r\n"
              L"FileName=jobs\\ScriptJob.cpp\r\n"
              L"Row=1234\r\n");
    // A null address still fills eight digits, and a negative row keeps its sign.
    EXPECT_NE(FormatAssertionRecord(L"", L"", -5, nullptr, t).find(L"ErrorAddress=00000000\r\nFileName=\r\nRow=-5\r\n"),
              std::wstring::npos);
}

// The code range of this program, to check the reported address.
bool InOwnImage(uintptr_t address) {
    // The module handle of the program is its load address, and the headers found from there give
    // the size of the mapped image.
    auto base = reinterpret_cast<const BYTE*>(::GetModuleHandleW(nullptr));
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return address >= (uintptr_t)base && address < (uintptr_t)base + nt->OptionalHeader.SizeOfImage;
}

TEST(AssertionLog, FailedAssertionsAppendRecordsAndAbortSilently) {
    const std::wstring log = Processes::GetSelfPath() + L"Debug_Log.Log";
    ::DeleteFileW(log.c_str());

    KASSERT(1 + 1 == 2, L"never logged");
    EXPECT_FALSE(tk::FileExists(log));

    // Each KASSERT must stay on the line right after its assignment, since the expected row is
    // __LINE__ + 1.
    int firstLine = 0, secondLine = 0;
    EXPECT_THROW(
        {
            firstLine = __LINE__ + 1;
            KASSERT(false, L"第一个断言");
        },
        tk::EAbort);
    ASSERT_TRUE(tk::FileExists(log));
    EXPECT_THROW(
        {
            secondLine = __LINE__ + 1;
            KASSERT(1 > 2, L"second");
        },
        tk::EAbort);

    std::string bytes;
    ASSERT_TRUE(tk::ReadFileBytes(log, bytes));
    ::DeleteFileW(log.c_str());
    // Written in the ANSI code page.
    const std::wstring text = tk::ToWide(bytes, CP_ACP);
    EXPECT_EQ(tk::FromWide(text, CP_ACP), bytes);
    // With fewer than four characters the subtraction below would wrap around.
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(text.size() - 4), L"\r\n\r\n");

    std::vector<std::wstring> records;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find(L"\r\n\r\n", pos);
        ASSERT_NE(end, std::wstring::npos);
        // end + 2 keeps the line break of the Row line, and end + 4 skips the blank line. With the
        // break pair found at 90, the record is 0 to 91 and the next starts at 94.
        records.push_back(text.substr(pos, end + 2 - pos));
        pos = end + 4;
    }
    ASSERT_EQ(records.size(), 2u);
    const std::pair<const wchar_t*, int> expected[] = {{L"第一个断言", firstLine}, {L"second", secondLine}};
    for (size_t i = 0; i < 2; ++i) {
        const std::wstring& r = records[i];
        const auto lines = tk::SplitLines(r);
        ASSERT_EQ(lines.size(), 4u) << tk::FromWide(r, CP_UTF8);
        EXPECT_EQ(lines[0].front(), L'[');
        EXPECT_NE(lines[0].find(std::wstring(L"]ErrorMsg=") + expected[i].first), std::wstring::npos);
        // 13 characters of "ErrorAddress=" and eight hex digits.
        ASSERT_EQ(lines[1].size(), 13u + 8u);
        EXPECT_EQ(lines[1].substr(0, 13), L"ErrorAddress=");
        const std::wstring hex = lines[1].substr(13);
        EXPECT_EQ(hex, tk::UpperAscii(hex));
        EXPECT_TRUE(InOwnImage(std::stoul(hex, nullptr, 16))) << tk::FromWide(hex, CP_UTF8);
        EXPECT_EQ(lines[2].substr(0, 9), L"FileName=");
        EXPECT_NE(lines[2].find(L"AssertionLog_test.cpp"), std::wstring::npos);
        EXPECT_EQ(lines[3], L"Row=" + std::to_wstring(expected[i].second));
    }
}


}  // namespace

