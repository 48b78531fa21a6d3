/*
 * Gathers lines of text about the program, the machine and one run, for the About box and the head
 * of a log. The functions return strings and leave it to the caller where they go. RunHeader draws
 * on the others: it takes the version from Version, the system from MachineLine and the rest from
 * the job request. A fact that cannot be learned becomes a bracketed phrase or is left out, so one
 * failed query does not cost the other lines.
 */
#include "jobs/ProgramFacts.h"

#include <cwchar>

#include "KestruneVersion.h"
#include "environment/DelphiVersion.h"
#include "base/Text.h"
#include "keptstate/BackupFolder.h"
#include "keptstate/KeptSettings.h"
#include "keptstate/OperationLog.h"
#include "files/Folders.h"
#include "jobs/StepRunner.h"

namespace facts {

namespace {

const wchar_t* YesNo(bool b) { return b ? L"是" : L"否"; }

// A compiler's path, and a word when it is not there.
std::wstring Compiler(const std::wstring& folder, const std::wstring& exe) {
    // The folder may carry blanks around it or lack its last backslash; both are settled before
    // the file name is joined on.
    std::wstring path = base::Trim(folder);
    Folders::BackSlash(path);
    path += exe;
    return base::FileExists(path) ? path : path + L"（不存在）";
}

// The version Windows reports of itself (not the one a manifest lets a
// program see): RtlGetVersion.
std::wstring WindowsVersion() {
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    // The first member is the structure's own size, which the call needs to know which form it was
    // given; the rest starts at zero.
    OSVERSIONINFOEXW info{sizeof info};
    // ntdll.dll is loaded in every Windows process, so a plain handle will do and there is no
    // reference to release.
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    auto get = ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")))
                     : nullptr;
    if (!get || get(&info) != 0) return L"Windows（版本未知）";
    std::wstring text = L"Windows " + std::to_wstring(info.dwMajorVersion) + L"." + std::to_wstring(info.dwMinorVersion) +
                        L"." + std::to_wstring(info.dwBuildNumber);
    if (info.szCSDVersion[0]) text += L" " + std::wstring(info.szCSDVersion);
    return text;
}

}  // namespace

std::wstring MachineLine() {
    // The native call tells the machine's own architecture even to a 32-bit program on 64-bit
    // Windows, where GetSystemInfo would answer x86.
    SYSTEM_INFO info{};
    ::GetNativeSystemInfo(&info);
    const wchar_t* arch = info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64   ? L"x64"
                          : info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_ARM64 ? L"ARM64"
                          : info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL ? L"x86"
                                                                                         : L"其他";
    MEMORYSTATUSEX memory{sizeof memory};
    std::wstring ram;
    // Half a GB is added before the shift, which rounds to the nearest GB: 15.8 GB becomes 16.3
    // and shows as 16, where the shift alone gives 15. If the call fails, the line ends after the
    // processors.
    if (::GlobalMemoryStatusEx(&memory))
        ram = L"，内存 " + std::to_wstring((memory.ullTotalPhys + (512ull << 20)) >> 30) + L" GB";
    return L"系统：" + WindowsVersion() + L"（" + arch + L"），处理器 " + std::to_wstring(info.dwNumberOfProcessors) +
           L" 个" + ram;
}

std::wstring Version() { return KESTRUNE_VERSION_TEXT; }

std::vector<std::wstring> AboutLines() {
    const std::wstring logs = OperationLog::DefaultFolder(), backups = BackupFolder::DefaultFolder();
    return {
        L"Kestrune " + Version(),
        L"Dev 汉化版控件（DevExpress VCL）的辅助编译安装工具",
        KESTRUNE_COPYRIGHT_TEXT,
        L"按 MIT 许可证发布，见程序旁的 LICENSE 文件。",
        L"日志文件：" + (logs.empty() ? std::wstring(L"（无本地应用数据目录）") : logs),
        L"注册表备份：" + (backups.empty() ? std::wstring(L"（无本地应用数据目录）") : backups),
        L"记住的设置：HKEY_CURRENT_USER\\" + std::wstring(KeptSettingsStore::kKey),
    };
}

std::vector<std::wstring> RunHeader(const std::wstring& operation, const JobRequest& request,
                                    const SYSTEMTIME& t, const std::wstring& commandLine) {
    wchar_t started[32];
    swprintf(started, 32, L"%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    const JobOptions& o = request.options;
    std::vector<std::wstring> lines = {
        L"==== Kestrune " + Version() + L" ====",
        L"操作：" + operation + L"（开始于 " + started + L"）",
    };
    if (!commandLine.empty()) lines.push_back(L"命令行：" + commandLine);
    // A job count of 0 means automatic; the number it comes to on this machine is then shown
    // beside the word.
    lines.push_back(std::wstring(L"选项：当出现错误时自动终止=") + YesNo(o.stopOnError) + L"，强制先删除原编译输出=" +
                    YesNo(o.deleteBeforeCompile) + L"，同时编译64位=" + YesNo(o.win64) + L"，同时生成C++Builder文件=" +
                    YesNo(o.cppBuilder) + L"，同时编译调试版DCU=" + YesNo(o.debugDcu) + L"，同时运行的编译器=" +
                    (o.jobs ? std::to_wstring(o.jobs) : L"自动（" + std::to_wstring(DefaultParallelism()) + L"）") +
                    L"，只预览=" + YesNo(o.dryRun));
    lines.push_back(MachineLine());
    lines.push_back(L"Dev源代码目录：" + (request.suite.Path().empty() ? std::wstring(L"（未选择）") : request.suite.Path()));
    if (request.ides.empty()) lines.push_back(L"所选 IDE：（无）");
    for (const SelectedIde& s : request.ides) {
        std::wstring line = L"所选 IDE：" + s.ide.version + L"，文件夹：" + s.ide.folder + L"，编译器：" +
                            Compiler(s.ide.folder, DccExeName);
        // Named only when 64-bit output was asked for and this version can make it, so a compiler
        // the run does not need is not reported as absent.
        if (o.win64 && DelphiVersion::HasWin64(s.ide.version)) line += L"，64位编译器：" + Compiler(s.ide.folder, Dcc64ExeName);
        lines.push_back(line);
    }
    lines.push_back(std::wstring(40, L'='));
    return lines;
}

}  // namespace facts
