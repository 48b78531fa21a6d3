#include "environment/IdeDiscovery.h"
#include "app/MainUnit.h"
#include "support/DirectoryExUnit.h"
#include <windows.h>
// Placeholder: IDE discovery comes with the environment work.
bool IsDelphiRunning() { return false; }
void KillDelphiProcesses() {}
bool IsSuiteInstalled(const std::wstring&) { return false; }
void TForm1::FormCreate() {
    wchar_t buf[MAX_PATH + 1];
    DWORD n = ::GetTempPathW(MAX_PATH + 1, buf);
    TempDir.assign(buf, n);
    DirectoryEx::BackSlash(TempDir);
    LoadInit();
    ShowMsg(L" 欢迎使用！如您在使用中发现问题请加入右侧的QQ群与我们联系。");
    IdePathList = new std::vector<std::wstring>();
    CheckListBox1.Clear();
}
void TForm1::CheckListBox1DblClick() {}
