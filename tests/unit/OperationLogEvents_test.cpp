// The operation's log file as the events make it: the lines of one run, the
// line that says where, a folder that cannot be written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs/OperationLogEvents.h"
#include "jobs/Operations.h"
#include "base/Text.h"

namespace {

using Lines = std::vector<std::wstring>;

// What the front end is told, in order; every call that is not a log line
// is noted by name.
class Shown : public JobEvents {
public:
    // One list for all kinds of call, so a test can check their order against each other as well
    // as their text. Log lines go in bare; the rest carry a prefix.
    Lines calls;
    void Log(const std::wstring& line) override { calls.push_back(line); }
    void Status(const std::wstring& text) override { calls.push_back(L"status:" + text); }
    void VersionStarted(const std::wstring& v) override { calls.push_back(L"version:" + v); }
    void ProgressStarted() override { calls.push_back(L"progress"); }
    void ProgressMoved(int p) override { calls.push_back(L"moved:" + std::to_wstring(p)); }
    void ProgressEnded() override { calls.push_back(L"progress ended"); }
    void StepStarted(const StepIdentity& step) override { calls.push_back(L"step:" + step.Label()); }
    // Notes how many output lines came with the step, not the lines themselves or the result.
    void StepEnded(const StepIdentity& step, StepResult, const std::vector<std::wstring>& output) override {
        calls.push_back(L"step ended:" + step.Label() + L" " + std::to_wstring(output.size()));
    }
    void StepsProgressed(const StepProgress& p) override { calls.push_back(L"steps:" + p.Text()); }
    void Tell(const std::wstring& text, const std::wstring&, UINT) override { calls.push_back(L"tell:" + text); }
    // The fixed answer lets a test see that a reply finds its way back through OperationLogEvents.
    int Ask(const std::wstring& text, const std::wstring&, UINT) override {
        calls.push_back(L"ask:" + text);
        return IDOK;
    }
    void OperationStarted(const Operation& op) override { calls.push_back(L"started:" + std::wstring(op.idleCaption)); }
    void OperationStopped(const Operation& op) override { calls.push_back(L"stopped:" + std::wstring(op.idleCaption)); }
    // A run that did not complete is marked "(stopped)", so the flag can be checked in the same
    // list.
    void OperationEnded(const Operation& op, bool completed) override {
        calls.push_back(L"ended:" + std::wstring(op.idleCaption) + (completed ? L"" : L" (stopped)"));
    }
};

// CreateDirectoryW makes one level at a time, so C:\kt comes first. The path is returned with its
// closing backslash, the form in which OperationLogEvents is given a folder and FolderOf gives one
// back.
std::wstring Folder(const std::wstring& name) {
    std::wstring f = L"C:\\kt\\" + name + L"\\";
    ::CreateDirectoryW(L"C:\\kt", nullptr);
    ::CreateDirectoryW(f.c_str(), nullptr);
    return f;
}

// The file's lines, after its byte-order mark; its end line (when the run
// ended, how long it took) checked and left out.
Lines FileLines(const std::wstring& path) {
    std::string bytes;
    EXPECT_TRUE(base::ReadFileBytes(path, bytes)) << base::FromWide(path, CP_UTF8);
    // The UTF-8 byte-order mark. It is cut off before decoding so that it does not become part of
    // the first line.
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    Lines lines;
    std::wstring text = base::ToWide(bytes.substr(3), CP_UTF8), line;
    for (size_t from = 0; from < text.size();) {
        size_t end = text.find(L"\r\n", from);
        EXPECT_NE(end, std::wstring::npos) << "every line ends in CR LF";
        // EXPECT_NE does not leave the function. Without this break, end + 2 would wrap round from
        // npos to 1 and the loop would go on from there without end.
        if (end == std::wstring::npos) break;
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    EXPECT_FALSE(lines.empty());
    // Guards back() and pop_back(), which must not be called on an empty vector.
    if (!lines.empty()) {
        EXPECT_TRUE(lines.back().starts_with(L"==== 结束于 ") && lines.back().find(L"，用时 ") != std::wstring::npos)
            << base::FromWide(lines.back(), CP_UTF8);
        // The end line holds a time and a duration that differ from run to run, so its fixed parts
        // are checked here and the tests compare the rest exactly.
        lines.pop_back();
    }
    return lines;
}

const Operation& Compile() { return OperationFor(OperationKind::Compile); }
const Operation& Install() { return OperationFor(OperationKind::Install); }

}  // namespace

// Sends a full run through OperationLogEvents and checks both of its outlets: the file, which gets
// the log lines, and the wrapped JobEvents, which gets everything.
TEST(OperationLogEvents, TheRunsLinesGoIntoItsFileAndTheLastLineSaysWhere) {
    const std::wstring folder = Folder(L"ole-one");
    Shown shown;
    OperationLogEvents events(shown, folder);

    // No run has started, so this line has no file to go to and is just passed on.
    events.Log(L"before the run: the window's only");
    events.OperationStarted(Compile());
    events.Status(L"正在编译");
    events.VersionStarted(L"xe2");
    events.Log(L"正在编译Dev的xe2版本,请稍候...");
    events.ProgressStarted();
    events.ProgressMoved(40);
    const StepIdentity step{L"xe2", L"Win32", L"dxCoreRS16"};
    events.StepStarted(step);
    events.Log(L"【编译错误】：dxCore.pas(12) Error: 未知标识符 ü");
    // The same text went through Log a moment ago. It must stand in the file once, so the output
    // handed over with StepEnded is not written as well.
    events.StepEnded(step, StepResult::Failed, {L"【编译错误】：dxCore.pas(12) Error: 未知标识符 ü"});
    events.StepsProgressed({step, 1, 2, 1, 2});
    events.ProgressEnded();
    // An empty log line is a line like the others and is kept in the file.
    events.Log(L"");
    events.Log(L"Dev 的xe2版本已成功编译！！");
    events.Status(L"编译工作全部完成谢谢合作！");
    events.OperationEnded(Compile(), true);

    // Asked for after OperationEnded, when the file has its end line.
    const std::wstring file = events.LastFile();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(base::FolderOf(file), folder);
    // The file name ends in the caption of the operation, the same text Shown notes for the start
    // and the end.
    EXPECT_NE(file.find(L"-编译.log"), std::wstring::npos) << base::FromWide(file, CP_UTF8);
    // Line for line what the window was given while the run ran.
    EXPECT_EQ(FileLines(file), (Lines{L"正在编译Dev的xe2版本,请稍候...", L"【编译错误】：dxCore.pas(12) Error: 未知标识符 ü",
                                      L"", L"Dev 的xe2版本已成功编译！！"}));
    // Everything else passes through unchanged, and the window's log ends
    // with where the file is, before the run's end is shown.
    EXPECT_EQ(shown.calls, (Lines{L"before the run: the window's only", L"started:编译", L"status:正在编译", L"version:xe2",
                                  L"正在编译Dev的xe2版本,请稍候...", L"progress", L"moved:40",
                                  L"step:[xe2 Win32 dxCoreRS16]", L"【编译错误】：dxCore.pas(12) Error: 未知标识符 ü",
                                  L"step ended:[xe2 Win32 dxCoreRS16] 1", L"steps:xe2 32位 1/2", L"progress ended", L"",
                                  L"Dev 的xe2版本已成功编译！！", L"status:编译工作全部完成谢谢合作！",
                                  OperationLogEvents::WrittenLine(file), L"ended:编译"}));
}

TEST(OperationLogEvents, EachRunHasItsOwnFileAndTellsAndAsksPassThrough) {
    const std::wstring folder = Folder(L"ole-two");
    Shown shown;
    OperationLogEvents events(shown, folder);
    // Asked outside a run. The IDOK is the answer of Shown, handed back unchanged.
    EXPECT_EQ(events.Ask(L"确定？", L"警告", MB_OKCANCEL), IDOK);

    events.OperationStarted(Install());
    events.Log(L"first");
    events.Tell(L"a box", L"信息", MB_ICONINFORMATION);
    events.OperationEnded(Install(), true);
    const std::wstring first = events.LastFile();

    // Same operation, same folder and hardly any time after the first run: the names must still
    // differ, or the second run would write into the first one's file.
    events.OperationStarted(Install());
    events.Log(L"second");
    events.OperationEnded(Install(), true);
    const std::wstring second = events.LastFile();

    ASSERT_NE(first, second);
    EXPECT_EQ(FileLines(first), Lines{L"first"});
    EXPECT_EQ(FileLines(second), Lines{L"second"});
    // Files lists both, the earlier run first, and nothing else in the folder.
    EXPECT_EQ(OperationLog::Files(folder), (Lines{first, second}));
    EXPECT_EQ(shown.calls.front(), L"ask:确定？");
    // The calls so far are the question at 0, the start at 1, "first" at 2 and the box at 3: a box
    // does not end up in the file but keeps its place among the calls.
    EXPECT_EQ(shown.calls[3], L"tell:a box");
}

TEST(OperationLogEvents, AFolderThatCannotBeWrittenIsToldAndTheRunGoesOn) {
    // A file stands where the log folder would be made.
    const std::wstring blocker = Folder(L"ole-blocked") + L"Logs";
    // An ordinary file now holds the name Logs, so no directory of that name can be made.
    base::WriteFileBytes(blocker, "not a folder");
    // Two ways to have no usable folder: a name already taken by a file, and no name at all. Both
    // must end alike.
    for (const std::wstring& folder : {blocker + L"\\", std::wstring()}) {
        Shown shown;
        OperationLogEvents events(shown, folder);
        events.OperationStarted(Compile());
        events.Log(L"a line");
        events.OperationEnded(Compile(), true);
        // An empty LastFile tells the caller that the run left no file.
        EXPECT_TRUE(events.LastFile().empty());
        // The start, the line, the notice that the log could not be written, and the end. The
        // notice takes the place WrittenLine has in a good run, just before the end.
        ASSERT_EQ(shown.calls.size(), 4u);
        EXPECT_EQ(shown.calls[3], L"ended:编译");
        // The folder named, and why where the system says it.
        const std::wstring bare = OperationLogEvents::NotWrittenLine(folder);
        // The line shown may carry a reason just before its closing two characters. So the plain
        // line is compared without those two, and they are looked for at the very end.
        EXPECT_TRUE(shown.calls[2].starts_with(bare.substr(0, bare.size() - 2)) && shown.calls[2].ends_with(L"）。"))
            << base::FromWide(shown.calls[2], CP_UTF8);
        // With the notice taken out, the rest must be what a run with a working log would show,
        // apart from the line naming the file.
        shown.calls.erase(shown.calls.begin() + 2);
        EXPECT_EQ(shown.calls, (Lines{L"started:编译", L"a line", L"ended:编译"}));
    }
    // Checked apart from the loop, as only this folder has a name to look for.
    EXPECT_NE(OperationLogEvents::NotWrittenLine(blocker + L"\\").find(blocker), std::wstring::npos);
}

TEST(OperationLogEvents, ARunWithoutALineLeavesNoFileAndNoLine) {
    const std::wstring folder = Folder(L"ole-empty");
    Shown shown;
    OperationLogEvents events(shown, folder);
    events.OperationStarted(Install());
    // A box is not a log line, so it does not bring a file into being.
    events.Tell(L"系统检测发现Dev的xe2版本未编译。", L"警告", MB_ICONWARNING);
    events.OperationEnded(Install(), false);
    EXPECT_TRUE(events.LastFile().empty());
    EXPECT_TRUE(OperationLog::Files(folder).empty());
    // No file means neither a line that says where it is nor one that says it could not be
    // written.
    EXPECT_EQ(shown.calls, (Lines{L"started:安装", L"tell:系统检测发现Dev的xe2版本未编译。", L"ended:安装 (stopped)"}));
}

// A header is set before a run and belongs to that run alone, whether or not the run writes a
// file.
TEST(OperationLogEvents, TheHeaderBeginsTheNextRunsFileOnlyAndIsNotShown) {
    const std::wstring folder = Folder(L"ole-header");
    Shown shown;
    OperationLogEvents events(shown, folder);
    // Has to come before OperationStarted, as the header is meant for the next run to start.
    events.SetHeader({L"==== Kestrune 1.6.0 ====", L"操作：编译"});
    events.OperationStarted(Compile());
    events.Log(L"a line");
    events.OperationEnded(Compile(), true);
    // The header stands above the first log line, in the order given.
    EXPECT_EQ(FileLines(events.LastFile()), (Lines{L"==== Kestrune 1.6.0 ====", L"操作：编译", L"a line"}));
    EXPECT_EQ(shown.calls, (Lines{L"started:编译", L"a line", OperationLogEvents::WrittenLine(events.LastFile()),
                                  L"ended:编译"}));

    // The next run has a header of its own or none; a run that logs nothing
    // leaves no file for its header alone.
    events.SetHeader({L"==== Kestrune 1.6.0 ===="});
    events.OperationStarted(Install());
    events.OperationEnded(Install(), false);
    // Still the one file of the first run: the second had a header but no log line.
    EXPECT_EQ(OperationLog::Files(folder).size(), 1u);
    events.OperationStarted(Install());
    events.Log(L"second");
    events.OperationEnded(Install(), true);
    // The header set for the run before was used up although it was never written, so it does not
    // turn up here.
    EXPECT_EQ(FileLines(events.LastFile()), Lines{L"second"});
}

// The window's file keeps what the compilers said; the window is shown only
// the log lines. Without it (the command line keeps its file itself) the
// file holds the log lines alone.
TEST(OperationLogEvents, TheCompilersLinesGoIntoTheFileWhenAskedAndAreNotShown) {
    // The same calls run with the switch on and off; the file may differ, what is shown may not.
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        // A folder for each setting, so the two passes do not share files.
        const std::wstring folder = Folder(keep ? L"ole-output" : L"ole-no-output");
        Shown shown;
        OperationLogEvents events(shown, folder);
        // Set before the run starts, so it holds for the whole run.
        events.KeepOutputInFile(keep);
        events.OperationStarted(Compile());
        events.Log(L"正在编译Dev的d12版本,请稍候...");
        events.Output(L"Embarcadero Delphi for Win32 compiler version 36.0");
        events.Output(L"dxCore.pas(12) Error: E2003 Undeclared identifier: 'x'");
        events.Log(L"【编译错误】：[d12 Win32 dxCoreRS29] dxCore.pas(12) Error: E2003 Undeclared identifier: 'x'");
        events.OperationEnded(Compile(), false);
        // The two log lines in order. They are the whole file when output is not kept, and its
        // first and last lines when it is.
        const Lines logged{L"正在编译Dev的d12版本,请稍候...",
                           L"【编译错误】：[d12 Win32 dxCoreRS29] dxCore.pas(12) Error: E2003 Undeclared identifier: 'x'"};
        // Kept output stands between the log lines in the order of the calls: it is neither
        // gathered at the end nor set apart.
        EXPECT_EQ(FileLines(events.LastFile()),
                  keep ? (Lines{logged[0], L"Embarcadero Delphi for Win32 compiler version 36.0",
                                L"dxCore.pas(12) Error: E2003 Undeclared identifier: 'x'", logged[1]})
                       : logged);
        // The same list for both settings: the compiler's lines do not turn up as log lines even
        // when the file keeps them.
        EXPECT_EQ(shown.calls, (Lines{L"started:编译", logged[0], logged[1],
                                      OperationLogEvents::WrittenLine(events.LastFile()), L"ended:编译 (stopped)"}));
    }
    // Output alone makes no file.
    const std::wstring folder = Folder(L"ole-output-only");
    Shown shown;
    OperationLogEvents events(shown, folder);
    // Keeping output is switched on, so the missing file can only be due to there being no log
    // line.
    events.KeepOutputInFile(true);
    events.OperationStarted(Compile());
    events.Output(L"a line of a script");
    events.OperationEnded(Compile(), false);
    // Output joins a file that a log line calls for but does not start one, so a run with nothing
    // logged leaves the folder empty.
    EXPECT_EQ(events.LastFile(), L"");
    EXPECT_TRUE(OperationLog::Files(folder).empty());
}
