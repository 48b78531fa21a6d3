#include <gtest/gtest.h>

#include "base/Text.h"

using namespace base;

TEST(Text, CodePageRoundTripAndLoss) {
    std::wstring chinese = L"编译工作全部完成谢谢合作！";
    // Starts as true, so the check proves that FromWide clears the flag when nothing is lost.
    bool lossy = true;
    std::string gbk = FromWide(chinese, 936, &lossy);
    EXPECT_FALSE(lossy);
    EXPECT_EQ(ToWide(gbk, 936), chinese);
    // Korean and Thai letters have no GBK form; a pinyin letter has.
    EXPECT_FALSE(FitsCodePage(L"C:\\한글", 936));
    EXPECT_FALSE(FitsCodePage(L"C:\\ไทย", 936));
    EXPECT_TRUE(FitsCodePage(L"C:\\Café", 936));
    EXPECT_TRUE(FitsCodePage(L"C:\\中文 目录", 936));
}

TEST(Text, TrimLowerReplace) {
    EXPECT_EQ(Trim(L" \t x y \r\n"), L"x y");
    EXPECT_EQ(Trim(L"   "), L"");
    EXPECT_EQ(LowerAscii(L"ABC Ä 错误"), L"abc Ä 错误");
    EXPECT_EQ(ReplaceAll(L"%1-%1-%11", L"%1", L"RS16"), L"RS16-RS16-RS161");
    // Inserted text is not scanned again.
    EXPECT_EQ(ReplaceAll(L"aa", L"a", L"aa"), L"aaaa");
}

TEST(Text, PathParts) {
    EXPECT_EQ(FileNameOf(L"C:\\a\\b.exe"), L"b.exe");
    EXPECT_EQ(FileNameOf(L"C:b.exe"), L"b.exe");
    EXPECT_EQ(FolderOf(L"C:\\a\\b.exe"), L"C:\\a\\");
    EXPECT_EQ(FolderOf(L"b.exe"), L"");
}

TEST(Text, SplitLines) {
    using V = std::vector<std::wstring>;
    EXPECT_EQ(SplitLines(L"a\r\nb\rc\nd"), (V{L"a", L"b", L"c", L"d"}));
    // A line break ends a line and does not open another, so two breaks after "a" give one empty
    // line, not two.
    EXPECT_EQ(SplitLines(L"a\r\n\r\n"), (V{L"a", L""}));
    EXPECT_EQ(SplitLines(L""), V{});
}

TEST(Text, SplitAtKeepsEveryPart) {
    using V = std::vector<std::wstring>;
    EXPECT_EQ(SplitAt(L"a;;b;", L";"), (V{L"a", L"", L"b", L""}));
    EXPECT_EQ(SplitAt(L"a\r\nb", L"\r\n"), (V{L"a", L"b"}));
    EXPECT_EQ(SplitAt(L"", L"|"), V{L""});
}

TEST(Text, SameIgnoringCaseAsWindowsComparesNames) {
    EXPECT_TRUE(SameIgnoringCase(L"C:\\Dev\\ÄBC", L"c:\\dev\\äbc"));
    EXPECT_TRUE(SameIgnoringCase(L"", L""));
    EXPECT_FALSE(SameIgnoringCase(L"abc", L"abcd"));
    EXPECT_FALSE(SameIgnoringCase(L"a", L""));
}
