// The note of a run under way, and what the next start makes of one that
// was never removed.
#include <gtest/gtest.h>

#include "keptstate/RunningNote.h"

TEST(RunningNote, WrittenReadAndTakenOnce) {
    RunningNote::Remove();
    EXPECT_TRUE(RunningNote::Take().operation.empty()) << "none written";
    ASSERT_TRUE(RunningNote::Write({L"安装", {L"d12", L"xe2"}, {}}));
    RunningNote::AddBackup(L"C:\\Users\\kt\\Backups\\20261225-xe2.reg");
    const RunningNote read = RunningNote::Read();
    EXPECT_EQ(read.operation, L"安装");
    EXPECT_EQ(read.versions, (std::vector<std::wstring>{L"d12", L"xe2"}));
    EXPECT_EQ(read.backups, (std::vector<std::wstring>{L"C:\\Users\\kt\\Backups\\20261225-xe2.reg"}));
    EXPECT_EQ(RunningNote::Take().versions, read.versions);
    EXPECT_TRUE(RunningNote::Take().operation.empty()) << "taken once";
    // Without a run under way there is nothing to add a backup to.
    RunningNote::AddBackup(L"C:\\x.reg");
    EXPECT_TRUE(RunningNote::Read().operation.empty());
}

TEST(RunningNote, TheMessageSaysWhatWasCutShortAndHowToSetItRight) {
    EXPECT_EQ((RunningNote{L"编译", {L"d7", L"d12"}, {}}.Message()),
              L"上次Kestrune的编译工作（Dev的d7、d12版本）没有正常结束，已被中断。请重新编译。");
    EXPECT_EQ((RunningNote{L"卸载", {L"xe2"}, {L"C:\\b\\xe2.reg"}}.Message()),
              L"上次Kestrune的卸载工作（Dev的xe2版本）没有正常结束，已被中断。IDE的注册表设置可能只改了一部分，"
              L"请先用卸载前的备份恢复，再重新卸载：\r\nKestrune restore --yes \"C:\\b\\xe2.reg\"");
}
