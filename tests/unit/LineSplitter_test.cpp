/*
 * Feeds LineSplitter output in chunks, as reads would deliver it, and compares the pieces that
 * come out. A piece is either a whole line or the beginning of one not yet ended, and a beginning
 * repeats the line from its start. The splitter carries state from one chunk to the next: the
 * unfinished line, a CR whose LF may still come, and the first bytes of a split character. Finish
 * closes the output and clears that state. Most cases sit in a table run by one parameterized
 * test; those that need other calls or another code page follow it.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "processes/ProcessRuns.h"
#include "base/Text.h"

using Piece = LineSplitter::Piece;
using Pieces = std::vector<Piece>;

// GoogleTest finds this by argument-dependent lookup, which is why it stands outside the unnamed
// namespace. The letters match the helpers E and B below, so a failure reads like the table.
void PrintTo(const Piece& p, std::ostream* os) {
    *os << (p.type == LinePart::Whole ? "E\"" : "B\"") << base::FromWide(p.text, CP_UTF8) << "\"";
}

namespace {

std::string Gbk(const std::wstring& s) { return base::FromWide(s, 936); }
Piece E(const std::wstring& s) { return {s, LinePart::Whole}; }
Piece B(const std::wstring& s) { return {s, LinePart::Beginning}; }

struct Case {
    const char* name;
    std::vector<std::string> chunks;  // raw output bytes, one read each
    Pieces expected;                  // after every chunk and the end of the output
};

// 错 is B4 ED in GBK: both of its bytes are lead-byte values.
const std::string kCuo = Gbk(L"错");

// The table is built at run time in order of definition, so kCuo has to stand above it. Strings
// with NUL bytes are given their length, since a plain literal would end at the first NUL. In
// LineOverThreeReads the reads "ab", "cd", "e" give the beginnings "ab" and "abcd" and then the
// whole line "abcde".
const Case kCases[] = {
    {"CrLf", {"a\r\nb\r\n"}, {E(L"a"), E(L"b")}},
    {"LoneCrAndLoneLf", {"a\rb\nc\r\n"}, {E(L"a"), E(L"b"), E(L"c")}},
    {"EmptyLines", {"\r\n\r\n", "\n", "\r"}, {E(L""), E(L""), E(L""), E(L"")}},
    {"CrLfSplitBetweenReads", {"a\r", "\nb\r\n"}, {E(L"a"), E(L"b")}},
    {"CrThenCrLfIsAnEmptyLine", {"a\r", "\r\n"}, {E(L"a"), E(L"")}},
    {"LfThenCrAreTwoLineEnds", {"a\n\rb\r\n"}, {E(L"a"), E(L""), E(L"b")}},
    {"LineOverThreeReads", {"ab", "cd", "e\r\nf\r\n"}, {B(L"ab"), B(L"abcd"), E(L"abcde"), E(L"f")}},
    {"UnfinishedLastLineOnce", {"x\r\nlast"}, {E(L"x"), B(L"last")}},
    {"UnfinishedLastLineGrows", {"la", "st"}, {B(L"la"), B(L"last")}},
    {"CrAtTheEndGivesNoExtraLine", {"a\r"}, {E(L"a")}},
    {"NulBytesDropped", {std::string("a\0b\r\n\0", 6), std::string("\0c", 2)}, {E(L"ab"), B(L"c")}},
    {"NulOnlyReadAddsNothing", {"a", std::string("\0\0", 2)}, {B(L"a")}},
    {"GbkLine", {Gbk(L"编译错误：致命\r\n")}, {E(L"编译错误：致命")}},
    {"GbkLeadByteHeldForNextRead",
     {Gbk(L"编译") + kCuo.substr(0, 1), kCuo.substr(1) + Gbk(L"误") + "\r\n"},
     {B(L"编译"), E(L"编译错误")}},
    // An even run of lead-byte values at the end is whole characters.
    {"GbkEndingInWholeCharacters", {Gbk(L"a错误"), "\r\n"}, {B(L"a错误"), E(L"a错误")}},
    // 丂 is 81 40: its trail byte is ASCII.
    {"GbkAsciiTrailByte", {Gbk(L"丂"), Gbk(L"丂") + "\r\n"}, {B(L"丂"), E(L"丂丂")}},
    {"GbkLeadByteThenNul",
     {kCuo.substr(0, 1), std::string("\0", 1) + kCuo.substr(1) + "\r\n"},
     {E(L"错")}},
};

class LineSplitterCases : public ::testing::TestWithParam<Case> {};

TEST_P(LineSplitterCases, Splits) {
    const Case& c = GetParam();
    LineSplitter s(936);
    Pieces out;
    // One vector collects the pieces of all chunks, so the order across reads is checked too.
    for (const auto& chunk : c.chunks) s.FeedBytes(chunk, out);
    s.Finish(out);
    EXPECT_EQ(out, c.expected);
}

// The name of a case becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, LineSplitterCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Feed takes text that is already decoded. The LF that opens the second chunk belongs to the CR
// before it and gives no empty line, and Finish does not repeat "bc", which has already gone out.
TEST(LineSplitter, DecodedChunks) {
    LineSplitter s;
    Pieces out;
    s.Feed(L"a\r", out);
    s.Feed(L"\nb", out);
    s.Feed(L"c", out);
    s.Finish(out);
    EXPECT_EQ(out, (Pieces{E(L"a"), B(L"b"), B(L"bc")}));
}

// With false as the last argument whole lines still come out at once, while a beginning waits for
// DeliverPartial. "ab" and "c" therefore leave as one piece, "abc".
TEST(LineSplitter, HeldBackBeginningGoesOutOnRequest) {
    LineSplitter s(936);
    Pieces out;
    s.FeedBytes("x\r\nab", out, false);
    s.FeedBytes("c", out, false);
    EXPECT_EQ(out, (Pieces{E(L"x")}));
    s.DeliverPartial(out);
    s.DeliverPartial(out);  // nothing new since
    s.FeedBytes("d\r\n", out, false);
    EXPECT_EQ(out, (Pieces{E(L"x"), B(L"abc"), E(L"abcd")}));
}

TEST(LineSplitter, LoneLeadByteAtTheEndIsDecodedAsItStands) {
    LineSplitter s(936);
    Pieces out;
    s.FeedBytes("ab" + kCuo.substr(0, 1), out);
    // The lead byte is held back, as its second byte could come with the next read.
    ASSERT_EQ(out, (Pieces{B(L"ab")}));
    s.Finish(out);
    ASSERT_EQ(out.size(), 2u);
    // No line end came, so the piece stays a beginning even after Finish.
    EXPECT_EQ(out[1].type, LinePart::Beginning);
    EXPECT_EQ(out[1].text, base::ToWide("ab" + kCuo.substr(0, 1), 936));
    // More than the two letters: the lone byte was decoded to something, not dropped.
    EXPECT_GT(out[1].text.size(), 2u);
}

TEST(LineSplitter, Utf8CharacterSplitBetweenReads) {
    LineSplitter s(CP_UTF8);
    Pieces out;
    std::string zh = base::FromWide(L"错误", CP_UTF8);  // three bytes each
    // Four bytes are the first character and one byte of the second, so only the first can be
    // shown.
    s.FeedBytes(zh.substr(0, 4), out);
    s.FeedBytes(zh.substr(4) + "\n", out);
    EXPECT_EQ(out, (Pieces{B(L"错"), E(L"错误")}));
}

TEST(LineSplitter, ReusableAfterFinish) {
    LineSplitter s(936);
    Pieces out;
    // A CR at the end of a read would normally swallow an LF that opens the next one; Finish in
    // between must end that.
    s.FeedBytes("a\r", out);
    s.Finish(out);
    s.FeedBytes("\nb\r\n", out);  // a new output: its LF is a line end of its own
    EXPECT_EQ(out, (Pieces{E(L"a"), E(L""), E(L"b")}));
}

}  // namespace
