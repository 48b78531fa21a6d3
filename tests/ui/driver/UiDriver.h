#pragma once
// The UI test driver: starts Kestrune.exe (or another program of bin/) and
// works its windows from outside, through window messages, as a person would.
// Actions are posted, never sent: a handler that opens a modal box would block
// a sent message until the box is closed. Reads that carry pointers keep their
// buffers in the target process.
//
// Misuse and broken expectations of the driver itself (no such control, a
// dialog without its file name box) throw ui::DriverError; GoogleTest reports
// it as a failure of the test. Waits return false or an empty result instead,
// so a test can assert with its own words.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/UniqueHandle.h"

namespace ui {

class DriverError : public std::runtime_error {
public:
    explicit DriverError(const std::string& what) : std::runtime_error(what) {}
};

constexpr DWORD kTimeout = 10000;       // a single step of the program
constexpr DWORD kStartTimeout = 30000;  // from start to the main window

// The folder of the running test program, ending in "\"; Kestrune.exe, the
// fixture programs and the probes lie there.
std::wstring BinDir();

// Polls `cond` until it holds or `timeoutMs` passes; true when it held.
bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs = kTimeout, DWORD pollMs = 20);

// Lists every folder from the drive down to `folder`. Wine's folder dialog
// cannot open at a folder one of whose parents changed since it was last
// listed (it falls back to the top of the tree); a listing mends that.
void ListFoldersOnTheWay(const std::wstring& folder);

// UTF-16 for GoogleTest messages and the other way round.
std::string Narrow(const std::wstring& s);

// ---- A window of another process ---------------------------------------------

class Window {
public:
    Window() = default;
    explicit Window(HWND h) : h_(h) {}
    HWND Handle() const { return h_; }
    bool Exists() const { return h_ && ::IsWindow(h_); }
    explicit operator bool() const { return Exists(); }
    bool operator==(const Window& o) const { return h_ == o.h_; }

    int Id() const;
    std::wstring ClassName() const;
    std::wstring Text() const;  // WM_GETTEXT: caption, button text, edit contents
    LONG Style() const;
    LONG ExStyle() const;
    DWORD ThreadId() const;
    DWORD ProcessId() const;

    // The state a person meets: the window and every ancestor enabled. A
    // child of a disabled group box cannot be used though its own bit is clear.
    bool Enabled() const;
    bool OwnEnabled() const;  // its own WS_DISABLED bit only
    bool Visible() const;     // it and its ancestors visible
    bool Checked() const;     // BM_GETCHECK: a check box is ticked

    RECT Rect() const;        // in its parent's client coordinates (the screen's for a top-level window)
    RECT ScreenRect() const;
    RECT ClientRect() const;  // left and top 0
    Window Parent() const;    // empty for a top-level window
    // Direct children in Z order, which is the dialog manager's tab order.
    std::vector<Window> Children() const;
    // The first descendant with that control ID, searched depth first (controls
    // sit in group boxes and panels); empty when there is none.
    Window Find(int id) const;
    // As Find, but a missing control throws.
    Window Control(int id) const;
    // Descendants of a window class (case ignored), depth first.
    std::vector<Window> FindAll(const std::wstring& className) const;

    // Actions. Click and DoubleClick do what a person's mouse could: nothing,
    // and false, when the window is disabled or hidden.
    bool Click() const;                       // posts BM_CLICK
    bool DoubleClick(POINT client) const;     // posts WM_LBUTTONDBLCLK at a client point
    bool DoubleClick() const;                 // ... at the middle of the client area
    bool PressKey(UINT vk) const;             // posts the key's down and up to this window
    void PostClose() const;                   // posts WM_CLOSE
    // Sets the text directly (WM_SETTEXT); for boxes the program reads, not for
    // what only a person's typing should change.
    void SetText(const std::wstring& text) const;

    // A one-line description of the window, for failure messages.
    std::string Describe() const;
    // The window and all its descendants, one line each, indented.
    std::string DescribeTree(int depth = 0) const;

private:
    HWND h_ = nullptr;
};

// ---- Common controls (buffers in the target process) --------------------------

// Memory in another process, freed again on destruction.
class RemoteBuffer {
public:
    RemoteBuffer(DWORD processId, size_t bytes);
    ~RemoteBuffer();
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;
    void* Address(size_t offset = 0) const { return static_cast<char*>(address_) + offset; }
    void Write(const void* data, size_t bytes, size_t offset = 0);
    void Read(void* data, size_t bytes, size_t offset = 0) const;
    std::wstring ReadString(size_t offset, size_t maxChars) const;

private:
    base::UniqueHandle process_;
    void* address_ = nullptr;
};

struct StatusBar {
    Window bar;
    int PanelCount() const;
    std::wstring PanelText(int panel) const;  // SB_GETTEXTW
    RECT PanelRect(int panel) const;          // SB_GETRECT, in the bar's client coordinates
    // The window's own record: operations started so far, and the highest
    // position of each job progress bar the last one showed.
    int OperationsStarted() const;
    std::vector<int> JobBarsShown() const;
    // The highest count of steps ended the status text showed in the last operation.
    int HighestCountShown() const;
    // The run's total the count was shown of (-1: none), how many different
    // totals it was shown of, and whether it named "d12 32位".
    int CountTotalShown() const;
    int CountTotalsShown() const;
    bool CountNamed(const std::wstring& where) const;
};

// A list view with check boxes, as the version check list is built.
struct CheckList {
    Window list;
    int Count() const;
    std::wstring Item(int index) const;  // LVM_GETITEMTEXTW
    std::vector<std::wstring> Items() const;
    bool Checked(int index) const;       // state image 2 is a tick
    int Selected() const;                // -1 when none is selected
    RECT ItemRect(int index, int part = LVIR_BOUNDS) const;
    // Clicks the item's tick box (posted button down and up) and waits until
    // its tick is as asked; false when the list is disabled or nothing changed.
    bool SetChecked(int index, bool ticked, DWORD timeoutMs = kTimeout) const;
    // Posts a double-click on the item's text.
    bool DoubleClickItem(int index) const;
};

struct ProgressBar {
    Window bar;
    int Position() const;
    std::pair<int, int> Range() const;
};

// The lines of a multi-line edit box; an empty box has none.
std::vector<std::wstring> MemoLines(const Window& memo);

// The tools of a tooltip window: the control each tip belongs to and its text.
std::vector<std::pair<HWND, std::wstring>> TooltipTools(const Window& tooltip);

// ---- Dialogs ----------------------------------------------------------------

enum class BoxIcon { None, Information, Warning, Error, Question, Unknown };
const char* IconName(BoxIcon icon);

struct BoxButton {
    int id = 0;
    std::wstring text;
};

// A message box: a top-level "#32770" window with a static text and buttons.
class MessageBoxWindow {
public:
    explicit MessageBoxWindow(Window w);
    Window window;
    std::wstring Caption() const;
    // The text as the program gave it; line breaks as "\n" whatever form they had.
    std::wstring Text() const;
    std::vector<BoxButton> Buttons() const;  // visible buttons, left to right
    std::vector<int> ButtonIds() const;
    int DefaultButton() const;  // 0 when none
    // Compares the shown icon with the system's standard ones, by their pixels.
    BoxIcon Icon() const;
    // Posts the button's command, as its click would; false when the box has no such button.
    bool Answer(int buttonId) const;
    // What its Help button (or F1) does: WM_HELP. Wine's box ignores a click
    // of its Help button.
    bool AskForHelp() const;
    bool WaitClosed(DWORD timeoutMs = kTimeout) const;
    std::string Describe() const;
};

// The file save dialog (explorer style).
class SaveDialogWindow {
public:
    explicit SaveDialogWindow(Window w);
    Window window;
    std::wstring Title() const;
    Window FileNameBox() const;
    // The file name box of any dialog; empty when it has none.
    static Window FindFileNameBox(const Window& dialog);
    std::wstring FileName() const;
    void SetFileName(const std::wstring& name) const;
    void Save() const;    // presses the Save button
    void Cancel() const;
    bool WaitClosed(DWORD timeoutMs = kTimeout) const;
};

// The shell's folder dialog (SHBrowseForFolder).
class FolderDialogWindow {
public:
    explicit FolderDialogWindow(Window w);
    Window window;
    std::wstring Caption() const;
    std::wstring Title() const;  // the text above the tree
    Window Tree() const;
    // The display names from the tree's root to the selected item; empty when
    // nothing is selected.
    std::vector<std::wstring> SelectedItemPath() const;
    // Selects a folder by its path, as the program's own start folder is set
    // (BFFM_SETSELECTIONW), and waits until the tree shows it.
    bool Select(const std::wstring& folder, DWORD timeoutMs = kTimeout) const;
    void Ok() const;
    void Cancel() const;
    bool WaitClosed(DWORD timeoutMs = kTimeout) const;
};

// ---- The program under test ---------------------------------------------------

struct LaunchOptions {
    std::wstring exe = L"Kestrune.exe";  // a name without a folder is taken from BinDir()
    std::wstring workDir;                // the program's current folder; empty: the test's own
    std::wstring arguments;
    // Added to the test's environment; an empty value removes the variable.
    std::vector<std::pair<std::wstring, std::wstring>> env;
};

class App {
public:
    explicit App(const LaunchOptions& options = {});
    ~App();  // ends the program if it still runs
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    DWORD ProcessId() const { return pid_; }
    bool Running() const;

    // Waits for the program's visible main window (class "KestruneWindow" unless
    // given); empty when the program ended first or the time ran out.
    Window WaitMainWindow(DWORD timeoutMs = kStartTimeout, const std::wstring& className = L"KestruneWindow");
    // The main window found by WaitMainWindow; throws when there is none.
    Window Main() const;
    Window Control(int id) const { return Main().Control(id); }
    CheckList List(int id) const { return {Control(id)}; }
    StatusBar Status(int id) const { return {Control(id)}; }

    // Visible top-level windows of the program, optionally of one class.
    std::vector<Window> TopWindows(const std::wstring& className = {}) const;
    // The window with the keyboard focus in the program's UI thread.
    Window Focused() const;
    // The program's tooltip window (class "tooltips_class32"), also when hidden.
    Window Tooltip() const;

    // Dialogs of the program: message boxes, the save dialog and the folder
    // dialog are all "#32770" top-level windows; they are told apart by their
    // controls (a file name box, a tree).
    std::vector<Window> Dialogs() const;
    std::optional<MessageBoxWindow> WaitMessageBox(DWORD timeoutMs = kTimeout) const;
    std::optional<SaveDialogWindow> WaitSaveDialog(DWORD timeoutMs = kTimeout) const;
    std::optional<FolderDialogWindow> WaitFolderDialog(DWORD timeoutMs = kTimeout) const;
    // True when no dialog of the program appears within `ms`.
    bool NoDialogFor(DWORD ms) const;

    // Lets the program handle what was posted to it so far: returns once its
    // UI thread has answered two sent messages in a row (or the time ran out).
    bool Settle(DWORD timeoutMs = kTimeout) const;

    // Posts WM_CLOSE to the main window.
    void Close() const;
    // The exit code once the program has ended; empty when it still runs after `timeoutMs`.
    std::optional<DWORD> WaitExit(DWORD timeoutMs = kTimeout) const;
    void Kill();

private:
    base::UniqueHandle process_;
    DWORD pid_ = 0;
    HWND main_ = nullptr;
};

// ---- Pixels ------------------------------------------------------------------

// Pixels as 32-bit DIBs hold them (0x00RRGGBB), rows top down.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> data;
    uint32_t At(int x, int y) const { return data[(size_t)y * width + x]; }
};
// A window's client area as the screen shows it.
Pixels CaptureClient(const Window& w);
// Text drawn as a left-aligned static control draws it, in a font of our own,
// on `background`.
Pixels RenderText(const std::wstring& text, int width, int height, const wchar_t* fontName, int pixelHeight,
                  uint32_t background);
// An icon of our own process drawn at the top left of `background`.
Pixels RenderIcon(HICON icon, int width, int height, uint32_t background);
// The share of pixels that differ (0 to 1); sizes must agree.
double PixelDifference(const Pixels& a, const Pixels& b);
// Saves the screen as a BMP file, for a look at a failure.
bool SaveScreenshot(const std::wstring& path);

}  // namespace ui
