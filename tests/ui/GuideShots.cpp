// Pictures for the guide (docs/使用说明.md), made from the demo so that they
// show the program as it is: works the window as a person would and saves
// the screen at each step as <folder>\NN-name.png. Run by docs/tools/make-pictures
// in the demo's prefix, with the suite folder as the current folder.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/ControlIds.h"
#include "tests/ui/driver/UiDriver.h"

using namespace ui;

namespace {

std::wstring g_folder;

// The screen is taken from outside (X draws the Wine desktop's frames, which
// a picture taken inside does not hold): a NAME.want file asks for it, and
// NAME.png comes back.
void Shoot(const std::wstring& name) {
    ::Sleep(500);  // what was just drawn reaches the screen
    std::wstring want = g_folder + name + L".want", png = g_folder + name + L".png";
    FILE* f = _wfopen(want.c_str(), L"wb");
    if (!f) throw DriverError("cannot write " + Narrow(want));
    fclose(f);
    if (!WaitUntil([&] { return ::GetFileAttributesW(png.c_str()) != INVALID_FILE_ATTRIBUTES; }, 60000, 50))
        throw DriverError("no picture came for " + Narrow(name));
    std::printf("%s\n", Narrow(png).c_str());
}

bool Idle(const App& app) {
    const std::pair<int, const wchar_t*> buttons[] = {
        {IDC_COMPILE, L"编译"}, {IDC_INSTALL, L"安装"}, {IDC_UNINSTALL, L"卸载"}};
    for (const auto& [id, idle] : buttons) {
        Window b = app.Control(id);
        if (b.Text() != idle || !b.Enabled()) return false;
    }
    return !app.Status(IDC_STATUS_BAR).bar.Find(IDC_JOB_PROGRESS);
}

// The window a question's Help opens over it: pictured, then closed.
void ShootList(const App& app, const MessageBoxWindow& question, const std::wstring& name) {
    question.Answer(IDHELP);
    Window list;
    if (!WaitUntil([&] {
            for (const Window& d : app.Dialogs())
                if (d != question.window && !d.FindAll(L"Edit").empty()) list = d;
            return list.Exists();
        }))
        throw DriverError("Help opened no list");
    Shoot(name);
    MessageBoxWindow(list).Answer(IDCANCEL);
    MessageBoxWindow(list).WaitClosed();
}

// Clicks a button and lets the work run to its end; each message box that
// comes meanwhile is pictured (name-1, name-2, ...) and answered with yes or
// OK (a question with Help: its list too, name-N-全部修改). `during`, when
// given, pictures the run once it shows the whole run's count.
void RunStep(const App& app, int button, const std::wstring& name, const std::wstring& during = {}) {
    if (!app.Control(button).Click()) throw DriverError("cannot click " + Narrow(name));
    int boxes = 0;
    bool shotDuring = during.empty();
    bool done = WaitUntil(
        [&] {
            if (!shotDuring) {
                const std::wstring status = app.Status(IDC_STATUS_BAR).PanelText(0);
                // Halfway or so: both versions under way.
                const size_t slash = status.find(L'/'), close = status.find(L']');
                if (status.starts_with(L"[") && slash != std::wstring::npos && close != std::wstring::npos &&
                    std::stoi(status.substr(1, slash - 1)) * 4 >= std::stoi(status.substr(slash + 1, close - slash - 1))) {
                    Shoot(during);
                    shotDuring = true;
                }
            }
            for (const Window& d : app.Dialogs()) {
                MessageBoxWindow box(d);
                Shoot(name + L"-" + std::to_wstring(++boxes));
                const auto buttons = box.ButtonIds();
                if (std::find(buttons.begin(), buttons.end(), IDHELP) != buttons.end())
                    ShootList(app, box, name + L"-" + std::to_wstring(boxes) + L"-全部修改");
                auto ids = box.ButtonIds();
                int answer = ids.empty() ? IDOK : ids.front();
                for (int id : ids)
                    if (id == IDYES || id == IDOK) answer = id;
                box.Answer(answer);
                box.WaitClosed();
                return false;
            }
            return Idle(app);
        },
        180000, 100);
    if (!done) throw DriverError(Narrow(name) + " did not end");
    app.Settle();
    Shoot(name);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: GuideShots FOLDER\n");
        return 2;
    }
    g_folder = argv[1];
    if (g_folder.back() != L'\\') g_folder += L'\\';
    ::CreateDirectoryW(g_folder.c_str(), nullptr);
    try {
        // No pointer over the window: a hint would show in every picture.
        ::SetCursorPos(0, 0);
        wchar_t cwd[MAX_PATH];
        ::GetCurrentDirectoryW(MAX_PATH, cwd);
        LaunchOptions options;
        options.workDir = cwd;
        App app(options);
        if (!app.WaitMainWindow()) throw DriverError("Kestrune did not show its window");
        app.Settle();
        Shoot(L"01-主窗口");

        // Step 2 from a clean start: the folder choice, then the check.
        if (!app.Control(IDC_CHOOSE_FOLDER).Click()) throw DriverError("cannot open the folder dialog");
        auto dialog = app.WaitFolderDialog();
        if (!dialog) throw DriverError("no folder dialog");
        Shoot(L"06-选择目录");
        dialog->Cancel();
        dialog->WaitClosed();
        app.Settle();

        RunStep(app, IDC_CHECK_SOURCES, L"02-检查");

        CheckList list = app.List(IDC_VERSION_LIST);
        auto tick = [&](std::initializer_list<const wchar_t*> versions) {
            for (int i = 0; i < list.Count(); ++i)
                list.SetChecked(i, std::any_of(versions.begin(), versions.end(),
                                               [&](const wchar_t* v) { return list.Item(i) == v; }));
        };
        // A Delphi left running (started from the list): every operation asks first.
        tick({L"d7"});
        const int d7 = [&] {
            for (int i = 0; i < list.Count(); ++i)
                if (list.Item(i) == L"d7") return i;
            throw DriverError("no d7 in the list");
        }();
        list.DoubleClickItem(d7);
        ::Sleep(3000);  // the IDE is up
        RunStep(app, IDC_COMPILE, L"03-编译");
        RunStep(app, IDC_INSTALL, L"04-安装");
        RunStep(app, IDC_UNINSTALL, L"05-卸载");

        // Two versions side by side, one of them package by package.
        tick({L"xe2", L"d12"});
        RunStep(app, IDC_COMPILE, L"08-同时编译-完成", L"07-同时编译");

        // An error: a package file gone from the source.
        const std::wstring dpk = std::wstring(cwd) + L"\\ExpressCore Library\\Packages\\dcldxCoreD7.dpk";
        const std::wstring aside = dpk + L".aside";
        ::MoveFileW(dpk.c_str(), aside.c_str());
        tick({L"d7"});
        RunStep(app, IDC_COMPILE, L"09-编译错误");
        ::MoveFileW(aside.c_str(), dpk.c_str());

        // About, from the window's system menu.
        ::PostMessageW(app.Main().Handle(), WM_SYSCOMMAND, 0x0100, 0);
        auto about = app.WaitMessageBox();
        if (!about) throw DriverError("no About box");
        Shoot(L"10-关于");
        about->Answer(IDOK);
        about->WaitClosed();
        app.Close();
        app.WaitExit();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "GuideShots: %s\n", e.what());
        return 1;
    }
    return 0;
}
