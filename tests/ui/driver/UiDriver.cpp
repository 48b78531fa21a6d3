// Windows of another process and the program under test.
#include "tests/ui/driver/UiDriver.h"

#include <algorithm>
#include <cwctype>
#include <map>

namespace ui {

namespace {

// Long: a loaded machine may keep the window's thread from its messages for
// seconds (past the five after which Windows calls a window hung).
constexpr UINT kSendTimeout = 30000;

std::string Hex(const void* p) {
    char buf[32];
    wsprintfA(buf, "%p", p);
    return buf;
}

// Both lengths are passed, so the whole strings are compared, without regard to case.
bool SameText(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), (int)a.size(), b.c_str(), (int)b.size(), TRUE) == CSTR_EQUAL;
}

// A message that must be answered; a window that does not answer in time is
// a driver error, not a test result. Not SMTO_ABORTIFHUNG: a window whose
// thread is busy for a few seconds on a loaded machine is slow, not hung.
LRESULT Send(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(h, msg, wp, lp, SMTO_BLOCK, kSendTimeout, &result))
        throw DriverError("window " + Hex(h) + " did not answer message " + std::to_string(msg));
    return (LRESULT)result;
}

}  // namespace

std::wstring BinDir() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, path.data(), (DWORD)path.size());
        // A result equal to the buffer size means the path was cut off, so the buffer grows from
        // 260 to 520 characters and so on until the path fits.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    // The closing backslash stays, so that a file name can be appended directly, as App does.
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs, DWORD pollMs) {
    ULONGLONG end = ::GetTickCount64() + timeoutMs;
    for (;;) {
        // The condition is tried before the clock, so it runs at least once even with a timeout of
        // 0, and once more after the last sleep. With 100 ms and a poll of 40 it is tried at about
        // 0, 40, 80 and 120. Time spent inside cond may carry the wait past its limit.
        if (cond()) return true;
        if (::GetTickCount64() >= end) return false;
        ::Sleep(pollMs);
    }
}

std::string Narrow(const std::wstring& s) {
    if (s.empty()) return {};
    // The first call measures and the second converts. With an explicit length no terminator is
    // counted, so n is the exact size of the result.
    int n = ::WideCharToMultiByte(CP_UTF8, 0, s.data(), (int)s.size(), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, s.data(), (int)s.size(), out.data(), n, nullptr, nullptr);
    return out;
}

// ---- Window -------------------------------------------------------------------

int Window::Id() const { return ::GetDlgCtrlID(h_); }

std::wstring Window::ClassName() const {
    // Stays an empty string when the window is gone, since the buffer starts zeroed.
    wchar_t buf[256] = {};
    ::GetClassNameW(h_, buf, 256);
    return buf;
}

std::wstring Window::Text() const {
    // GetWindowText does not ask another process's edit box for its contents.
    size_t n = (size_t)Send(h_, WM_GETTEXTLENGTH, 0, 0);
    // One more than the length, because WM_GETTEXT counts the terminator in the size it is given.
    std::wstring s(n + 1, L'\0');
    n = (size_t)Send(h_, WM_GETTEXT, n + 1, (LPARAM)s.data());
    // The text may have become shorter since its length was asked, so the string is cut to what
    // was really copied and the terminator dropped.
    s.resize(std::min(n, s.size() - 1));
    return s;
}

LONG Window::Style() const { return ::GetWindowLongW(h_, GWL_STYLE); }
LONG Window::ExStyle() const { return ::GetWindowLongW(h_, GWL_EXSTYLE); }
DWORD Window::ThreadId() const { return ::GetWindowThreadProcessId(h_, nullptr); }

DWORD Window::ProcessId() const {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(h_, &pid);
    return pid;
}

bool Window::Enabled() const {
    if (!Exists()) return false;
    HWND desktop = ::GetDesktopWindow();
    // IsWindowEnabled looks at one window's own state, so each parent is asked too. A button in a
    // window that a modal dialog has disabled counts as disabled, though its own style does not
    // say so.
    for (HWND h = h_; h && h != desktop; h = ::GetAncestor(h, GA_PARENT))
        if (!::IsWindowEnabled(h)) return false;
    return true;
}

// The control's own state alone, for telling a control that was disabled itself from one under a
// disabled parent.
bool Window::OwnEnabled() const { return Exists() && !(Style() & WS_DISABLED); }
// IsWindowVisible already takes the parents into account, so no climb is needed here.
bool Window::Visible() const { return Exists() && ::IsWindowVisible(h_); }
// The third state of a three-state box counts as not checked.
bool Window::Checked() const { return Send(h_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

RECT Window::ScreenRect() const {
    RECT r{};
    ::GetWindowRect(h_, &r);
    return r;
}

RECT Window::Rect() const {
    RECT r = ScreenRect();
    // Converts both corners to the parent's client coordinates; a top-level window has no parent
    // here and keeps its screen coordinates.
    if (Window p = Parent()) ::MapWindowPoints(HWND_DESKTOP, p.h_, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

RECT Window::ClientRect() const {
    RECT r{};
    ::GetClientRect(h_, &r);
    return r;
}

Window Window::Parent() const {
    HWND p = ::GetAncestor(h_, GA_PARENT);
    // The desktop is reported as no window, so climbing stops at the top-level window.
    return Window(p == ::GetDesktopWindow() ? nullptr : p);
}

std::vector<Window> Window::Children() const {
    std::vector<Window> out;
    // Direct children only, in z-order from the top; Find and FindAll add the deeper levels.
    for (HWND c = ::GetWindow(h_, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) out.emplace_back(c);
    return out;
}

Window Window::Find(int id) const {
    for (const Window& c : Children()) {
        if (c.Id() == id) return c;
        // Goes down into a child before turning to its next sibling. IDs may repeat in a tree, and
        // the first one in this order wins.
        if (Window w = c.Find(id)) return w;
    }
    return {};
}

Window Window::Control(int id) const {
    // For controls a test cannot do without: Find returns an empty window, this throws.
    Window w = Find(id);
    if (!w) throw DriverError("no control with ID " + std::to_string(id) + " in " + Describe());
    return w;
}

std::vector<Window> Window::FindAll(const std::wstring& className) const {
    std::vector<Window> out;
    for (const Window& c : Children()) {
        // A match is added before those below it, so parents come ahead of their descendants.
        if (SameText(c.ClassName(), className)) out.push_back(c);
        for (const Window& d : c.FindAll(className)) out.push_back(d);
    }
    return out;
}

bool Window::Click() const {
    if (!Enabled() || !Visible()) return false;
    // Posted, because a click that opens a modal dialog would hold a sent message until that
    // dialog closes. True means the click was queued, so callers must wait for its effect.
    return ::PostMessageW(h_, BM_CLICK, 0, 0) != FALSE;
}

bool Window::DoubleClick(POINT p) const {
    if (!Enabled() || !Visible()) return false;
    // The point is in client coordinates, as mouse messages expect.
    LPARAM at = MAKELPARAM(p.x, p.y);
    return ::PostMessageW(h_, WM_LBUTTONDBLCLK, MK_LBUTTON, at) && ::PostMessageW(h_, WM_LBUTTONUP, 0, at);
}

bool Window::DoubleClick() const {
    RECT r = ClientRect();
    return DoubleClick({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

bool Window::PressKey(UINT vk) const {
    if (!Enabled() || !Visible()) return false;
    // Key messages carry the scan code in bits 16 to 23 and a repeat count in the low word. The
    // release also sets bits 30 and 31, for "was down" and "is going up". Enter has scan code
    // 0x1C, giving 0x001C0001 and then 0xC01C0001.
    LPARAM scan = (LPARAM)::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) << 16;
    return ::PostMessageW(h_, WM_KEYDOWN, vk, scan | 1) && ::PostMessageW(h_, WM_KEYUP, vk, scan | 0xC0000001);
}

void Window::PostClose() const { ::PostMessageW(h_, WM_CLOSE, 0, 0); }

// The system itself carries the string of WM_SETTEXT to the other process, so no RemoteBuffer is
// needed.
void Window::SetText(const std::wstring& text) const { Send(h_, WM_SETTEXT, 0, (LPARAM)text.c_str()); }

std::string Window::Describe() const {
    // Asked first, because Text sends a message and would throw for a window that is gone.
    if (!Exists()) return "<no window " + Hex(h_) + ">";
    RECT r = Rect();
    std::string s = Narrow(ClassName()) + " id " + std::to_string(Id()) + " \"" + Narrow(Text()) + "\" at " +
                    std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) +
                    "x" + std::to_string(r.bottom - r.top);
    if (!Enabled()) s += " disabled";
    if (!Visible()) s += " hidden";
    return s;
}

std::string Window::DescribeTree(int depth) const {
    // Two spaces for each level, so the nesting shows in the log.
    std::string s(depth * 2, ' ');
    s += Describe();
    s += '\n';
    for (const Window& c : Children()) s += c.DescribeTree(depth + 1);
    return s;
}

// ---- App ------------------------------------------------------------------------

namespace {

// The test's environment with the given changes, as CreateProcessW wants it.
std::vector<wchar_t> EnvironmentBlock(const std::vector<std::pair<std::wstring, std::wstring>>& changes) {
    // Variable names ignore case, so a change to "PATH" replaces an existing "Path". The same
    // order sorts the finished block, as Windows expects it.
    auto less = [](const std::wstring& a, const std::wstring& b) {
        return ::CompareStringOrdinal(a.c_str(), (int)a.size(), b.c_str(), (int)b.size(), TRUE) == CSTR_LESS_THAN;
    };
    std::map<std::wstring, std::wstring, decltype(less)> vars(less);
    std::vector<std::wstring> drives;  // the "=C:=C:\..." entries come first
    if (wchar_t* env = ::GetEnvironmentStringsW()) {
        // The block is a row of null-terminated strings that ends with an empty one.
        for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
            std::wstring entry = p;
            // Searching from 1 passes over the leading "=" of the drive entries.
            size_t eq = entry.find(L'=', 1);
            if (entry[0] == L'=' || eq == std::wstring::npos)
                drives.push_back(entry);
            else
                vars[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        ::FreeEnvironmentStringsW(env);
    }
    for (const auto& [name, value] : changes) {
        // An empty value removes the variable from the program's environment instead of setting it
        // to nothing.
        if (value.empty())
            vars.erase(name);
        else
            vars[name] = value;
    }
    std::vector<wchar_t> block;
    auto add = [&](const std::wstring& s) {
        block.insert(block.end(), s.begin(), s.end());
        block.push_back(L'\0');
    };
    for (const auto& d : drives) add(d);
    for (const auto& [name, value] : vars) add(name + L"=" + value);
    // A second null ends the block: a single A=1 becomes "A=1", null, null.
    block.push_back(L'\0');
    return block;
}

// What CollectTop looks for and what it has found, handed through the one pointer that EnumWindows
// passes on. An empty className accepts every class.
struct EnumState {
    DWORD pid;
    bool visibleOnly;
    std::wstring className;
    std::vector<Window> found;
};

BOOL CALLBACK CollectTop(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<EnumState*>(lp);
    Window w(h);
    if (w.ProcessId() == s->pid && (!s->visibleOnly || ::IsWindowVisible(h)) &&
        (s->className.empty() || SameText(w.ClassName(), s->className)))
        s->found.push_back(w);
    // TRUE keeps the enumeration going, so all matching windows are collected and not just the
    // first.
    return TRUE;
}

std::vector<Window> TopLevel(DWORD pid, const std::wstring& className, bool visibleOnly) {
    EnumState s{pid, visibleOnly, className, {}};
    ::EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

}  // namespace

App::App(const LaunchOptions& o) {
    std::wstring exe = o.exe;
    // A bare file name is taken from the folder of the test program; anything with a separator or
    // a drive is used as given.
    if (exe.find_first_of(L"\\/:") == std::wstring::npos) exe = BinDir() + exe;
    // The quotes keep a path with spaces together as the first argument.
    std::wstring cmd = L"\"" + exe + L"\"";
    if (!o.arguments.empty()) cmd += L" " + o.arguments;
    std::vector<wchar_t> env = EnvironmentBlock(o.env);

    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, hence cmd.data() and not c_str(). The flag
    // is needed because the environment block is made of wide characters.
    if (!::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, env.data(),
                          o.workDir.empty() ? nullptr : o.workDir.c_str(), &si, &pi))
        throw DriverError("cannot start " + Narrow(exe) + " (error " + std::to_string(::GetLastError()) + ")");
    process_.reset(pi.hProcess);
    // Takes the thread handle just to close it at the end of the constructor; the process handle
    // is the one kept.
    base::UniqueHandle thread(pi.hThread);
    pid_ = pi.dwProcessId;
}

// A program still running when its App goes away is ended, so it cannot carry over into the next
// scenario.
App::~App() { Kill(); }

// A process handle is signalled once the process has ended, so a wait of 0 that times out means it
// still runs.
bool App::Running() const { return process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

Window App::WaitMainWindow(DWORD timeoutMs, const std::wstring& className) {
    Window found;
    WaitUntil(
        [&] {
            auto tops = TopLevel(pid_, className, true);
            if (!tops.empty()) found = tops.front();
            // Also stops when the program has ended, so an early exit does not cost the full
            // timeout. The caller then gets an empty window.
            return found.Exists() || !Running();
        },
        timeoutMs);
    // Remembered for Main, which throws while this is null. Methods built on Main therefore need a
    // successful WaitMainWindow first.
    main_ = found.Handle();
    return found;
}

Window App::Main() const {
    if (!main_ || !::IsWindow(main_)) throw DriverError("the program has no main window (WaitMainWindow first)");
    return Window(main_);
}

std::vector<Window> App::TopWindows(const std::wstring& className) const { return TopLevel(pid_, className, true); }

Window App::Focused() const {
    GUITHREADINFO info{sizeof(info)};
    if (!::GetGUIThreadInfo(Main().ThreadId(), &info)) return {};
    // Empty when no window of the main window's thread has the focus.
    return Window(info.hwndFocus);
}

Window App::Tooltip() const {
    // The list view keeps a tooltip of its own; the hints are in the one the
    // main window owns.
    Window best;
    // Starts below zero so that a tooltip without tools can still be chosen. Among several owned
    // by the main window the one with the most tools wins.
    int most = -1;
    // Hidden windows are included, because a tooltip is shown just while a hint is up.
    for (const Window& t : TopLevel(pid_, TOOLTIPS_CLASSW, false)) {
        if (::GetWindow(t.Handle(), GW_OWNER) != main_) continue;
        int n = (int)Send(t.Handle(), TTM_GETTOOLCOUNT, 0, 0);
        if (n > most) {
            most = n;
            best = t;
        }
    }
    return best;
}

// #32770 is the window class of the system's dialogs, which message boxes use as well.
std::vector<Window> App::Dialogs() const { return TopWindows(L"#32770"); }

namespace {

enum class DialogKind { MessageBox, Save, Folder };

DialogKind KindOf(const Window& dialog) {
    // The order matters: a save dialog may contain a tree too, so its name box is looked for
    // first. What fits neither test counts as a message box.
    if (SaveDialogWindow::FindFileNameBox(dialog)) return DialogKind::Save;
    if (!dialog.FindAll(WC_TREEVIEWW).empty()) return DialogKind::Folder;
    return DialogKind::MessageBox;
}

std::optional<Window> WaitDialog(const App& app, DialogKind kind, DWORD timeoutMs) {
    std::optional<Window> found;
    WaitUntil(
        [&] {
            // Each poll looks at the dialogs open at that moment and takes the first of the wanted
            // kind; others are left alone.
            for (const Window& d : app.Dialogs())
                if (KindOf(d) == kind) {
                    found = d;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

}  // namespace

std::optional<MessageBoxWindow> App::WaitMessageBox(DWORD timeoutMs) const {
    if (auto w = WaitDialog(*this, DialogKind::MessageBox, timeoutMs)) return MessageBoxWindow(*w);
    return std::nullopt;
}

std::optional<SaveDialogWindow> App::WaitSaveDialog(DWORD timeoutMs) const {
    if (auto w = WaitDialog(*this, DialogKind::Save, timeoutMs)) return SaveDialogWindow(*w);
    return std::nullopt;
}

std::optional<FolderDialogWindow> App::WaitFolderDialog(DWORD timeoutMs) const {
    if (auto w = WaitDialog(*this, DialogKind::Folder, timeoutMs)) return FolderDialogWindow(*w);
    return std::nullopt;
}

bool App::NoDialogFor(DWORD ms) const {
    // Success takes the full time, while the first dialog seen ends the wait with false.
    return !WaitUntil([&] { return !Dialogs().empty(); }, ms);
}

bool App::Settle(DWORD timeoutMs) const {
    // A sent message is answered the next time the thread looks at its queue;
    // by the second answer, what was posted before the first has been taken.
    DWORD_PTR r = 0;
    // The timeout applies to each of the two messages, so the call may take up to twice as long.
    for (int i = 0; i < 2; ++i)
        if (!::SendMessageTimeoutW(Main().Handle(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &r)) return false;
    return true;
}

void App::Close() const { Main().PostClose(); }

std::optional<DWORD> App::WaitExit(DWORD timeoutMs) const {
    // No value means the program was still running when the time was up, which keeps that case
    // apart from an exit code of 0.
    if (::WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(process_.get(), &code);
    return code;
}

void App::Kill() {
    if (!process_) return;
    // TerminateProcess returns before the process is gone, hence the wait of up to five seconds. A
    // program that has already ended is left as it is, so its exit code stays readable and a
    // second call does no harm.
    if (Running()) {
        ::TerminateProcess(process_.get(), 1);
        ::WaitForSingleObject(process_.get(), 5000);
    }
}

}  // namespace ui
