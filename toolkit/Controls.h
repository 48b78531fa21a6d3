#pragma once
// A small window toolkit: each control wraps one Win32 window. Containers
// (form, group box, panel) reflect WM_COMMAND and WM_NOTIFY back to the
// control objects, which raise typed events. Bounds in CreateArgs are in
// 96-DPI units: the toolkit lays every control out scaled by the DPI of the
// form's monitor and again when that DPI changes. A control's anchors say
// which edges of its parent it keeps its distance to when the parent grows
// beyond its own first size: right and left, it grows; right alone, it moves.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "base/UniqueHandle.h"

namespace tk {

struct Bounds {
    int left = 0, top = 0, width = 0, height = 0;
};

enum Anchor : int { kAnchorLeft = 1, kAnchorTop = 2, kAnchorRight = 4, kAnchorBottom = 8 };
constexpr int kAnchorAll = kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom;

class Container;

// What every control is created from; the form's control table is a list of these.
struct CreateArgs {
    Container* parent = nullptr;
    std::wstring text;
    Bounds bounds;
    int id = 0;
    std::wstring hint;
    bool tabStop = true;
    bool enabled = true;
    bool checked = false;
    int anchors = kAnchorLeft | kAnchorTop;
};

class Control {
public:
    Control() = default;
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    HWND Handle() const { return hwnd_; }
    int Id() const { return id_; }
    Container* Parent() const { return parent_; }

    virtual void SetEnabled(bool enabled);
    bool Enabled() const;
    void SetVisible(bool visible);
    void SetText(const std::wstring& text);
    std::wstring Text() const;
    void SetFocus();
    // Places the control in pixels, where it is now; a DPI change does not
    // move it again. For a place that scales, SetDesignBounds.
    void SetBounds(const Bounds& b);
    // Places the control in 96-DPI units, kept across DPI changes.
    void SetDesignBounds(const Bounds& b);
    // Lays the control out again for a new DPI: its place and its font.
    virtual void ApplyDpi(UINT dpi);
    // Puts the control where its design bounds and anchors say, in its
    // parent as the parent is now.
    virtual void Place(UINT dpi);
    // The DPI the control is laid out for: its form's.
    UINT Dpi() const;
    void SetHint(const std::wstring& hint);
    void Destroy();

    // Reflected notifications; true when handled.
    virtual bool HandleCommand(WORD code) { return false; }
    virtual bool HandleNotify(NMHDR* nm, LRESULT& result) { return false; }

    static Control* FromHandle(HWND hwnd);

protected:
    void CreateWindowOf(const CreateArgs& args, const wchar_t* className, DWORD style, DWORD exStyle = 0);
    void Attach(HWND hwnd, int id, Container* parent);

    HWND hwnd_ = nullptr;
    int id_ = 0;
    Container* parent_ = nullptr;
    // The design bounds at `dpi`, moved and grown with the parent's room
    // beyond its own design size as the anchors say.
    Bounds AnchoredBounds(UINT dpi) const;

    Bounds designBounds_;     // in 96-DPI units
    bool designed_ = false;   // placed from designBounds_
    int anchors_ = kAnchorLeft | kAnchorTop;
};

// A window that holds child controls and reflects their notifications.
class Container : public Control {
public:
    HFONT Font() const;
    // A disabled container cannot be used; its controls also show it, greyed,
    // and come back as they were (one that was disabled on its own stays so).
    void SetEnabled(bool enabled) override;
    // The client size the container's children were designed in (96-DPI units).
    virtual SIZE DesignClientSize() const { return {designBounds_.width, designBounds_.height}; }

protected:
    static LRESULT CALLBACK ContainerProc(HWND, UINT, WPARAM, LPARAM);
    // Reflection shared by every container; true when the message was taken.
    bool Reflect(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

private:
    std::vector<HWND> greyed_;  // the controls that SetEnabled(false) disabled
};

struct FormArgs {
    std::wstring className;
    std::wstring caption;
    int clientWidth = 0;
    int clientHeight = 0;
    std::wstring fontName = L"Tahoma";
    int fontHeight = 11;  // pixels at 96 DPI
    // The window's icon: an icon group of the program's resources; the
    // system's application icon when the program has none of that name.
    std::wstring icon = L"MAINICON";
};

// A top-level window with a sizing border, system menu, maximise and close
// buttons, centred on the screen when first shown unless it was placed. Its
// design client size is also its smallest.
class Form : public Container {
public:
    void Create(const FormArgs& args);
    // Where the window is to open: its restored rectangle on the screen,
    // never smaller than the design size, and maximised or not; false, and
    // nothing changed, when no monitor shows the middle of its caption.
    // Before Show.
    bool PlaceAt(const RECT& restored, bool maximized);
    // The restored rectangle (on the screen) and whether the window is
    // maximised now.
    void Placement(RECT& restored, bool& maximized) const;
    void Show();
    void Close();  // asks OnCloseQuery first
    HWND Tooltip() const { return tooltip_; }
    // Registers a hint for a control of this form. The tooltip window itself
    // is made once the form is shown: a top-level window of its own is not
    // cheap, and nobody can hover before the form shows.
    void AddHint(HWND control, const std::wstring& hint);
    // An item at the end of the window's system menu, after a separator;
    // added once the form is shown, as the hints are.
    void AddSystemMenuItem(const std::wstring& text, std::function<void()> onClick);
    // The DPI of the monitor the form is on, which its controls are laid out for.
    UINT Dpi() const { return dpi_; }
    SIZE DesignClientSize() const override { return {clientWidth_, clientHeight_}; }

    int Tag = 0;
    std::function<void()> OnShow;
    std::function<bool()> OnCloseQuery;  // false refuses the close
    std::function<void()> OnDestroy;

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    base::UniqueFont MakeFont(UINT dpi) const;
    void LoadIcons(UINT dpi);
    // Sizes the window so that its client area is the control table's at
    // the form's DPI, at `topLeft` (or where it is).
    void FitClient(const POINT* topLeft, SIZE extra = {});
    // WM_DPICHANGED: the font, the icons, the window and every control anew.
    void ChangeDpi(UINT dpi, const RECT* suggested);
    // Every control placed for the client size the window has now.
    void LayOut();
    // The window's size whose client area is the design size at the form's DPI.
    SIZE SmallestSize() const;

    base::UniqueFont font_;
    base::UniqueIcon bigIcon_, smallIcon_;
    std::wstring fontName_, iconName_;
    int fontHeight_ = 11, clientWidth_ = 0, clientHeight_ = 0;
    UINT dpi_ = 96;
    void CreateTooltip();
    void CreateSystemMenuItems();
    HWND tooltip_ = nullptr;
    struct SystemMenuItem {
        std::wstring text;
        std::function<void()> onClick;
        bool added = false;
    };
    std::vector<SystemMenuItem> systemMenuItems_;
    std::vector<std::pair<HWND, std::wstring>> pendingHints_;
    bool shown_ = false;
    bool placed_ = false;   // PlaceAt chose where the window opens
    bool maximizeAtShow_ = false;
    SIZE laidOut_{};        // the client size the controls were last placed for
    bool repaintPosted_ = false;  // a whole repaint is on its way
    friend class Container;
};

class GroupBox : public Container {
public:
    void Create(const CreateArgs& args);
};

class Panel : public Container {
public:
    void Create(const CreateArgs& args);
};

class Label : public Control {
public:
    void Create(const CreateArgs& args);
};

class Button : public Control {
public:
    void Create(const CreateArgs& args);
    std::function<void()> OnClick;
    bool HandleCommand(WORD code) override;
};

class CheckBox : public Control {
public:
    void Create(const CreateArgs& args);
    bool Checked() const;
    // Like a click by the user, a change from code raises OnClick.
    void SetChecked(bool checked);
    std::function<void()> OnClick;
    bool HandleCommand(WORD code) override;
};

// One-line text box.
class Edit : public Control {
public:
    void Create(const CreateArgs& args, bool readOnly = true);
};

// Multi-line text box with both scroll bars and no word wrap. It keeps its
// own line count, so an empty line and no line are told apart.
class Memo : public Control {
public:
    void Create(const CreateArgs& args, bool readOnly = true);
    void Add(const std::wstring& line);
    // Many lines in one edit: the box lays its text out once.
    void Add(const std::vector<std::wstring>& lines);
    void Clear();
    void SetLines(const std::vector<std::wstring>& lines);
    std::vector<std::wstring> Lines() const;
    int Count() const { return count_; }
    std::function<void()> OnDblClick;

private:
    static LRESULT CALLBACK MemoProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    int count_ = 0;
};

// A list with a tick box per item (a list view with check boxes).
class CheckListBox : public Control {
public:
    void Create(const CreateArgs& args);
    void Clear();
    int Add(const std::wstring& text);
    int Count() const;
    std::wstring Item(int index) const;
    bool Checked(int index) const;
    void SetChecked(int index, bool checked);
    int ItemIndex() const;  // -1 when none is selected
    void SetItemIndex(int index);
    std::function<void()> OnDblClick;
    bool HandleNotify(NMHDR* nm, LRESULT& result) override;
    void Place(UINT dpi) override;

private:
    void FitColumn();
};

class StatusBar : public Control {
public:
    // Panel widths; the last panel reaches the right edge.
    void Create(const CreateArgs& args, const std::vector<int>& panelWidths);
    void SetPanelText(int index, const std::wstring& text);
    std::wstring PanelText(int index) const;
    RECT PanelRect(int index) const;
    // Puts a child window of the bar over a panel and keeps it there when
    // the panels are laid out again for another DPI.
    void PlaceInPanel(Control& child, int index);
    // The first panel takes the room the bar has beyond its design width.
    void Place(UINT dpi) override;
    // Other panels from now on (a job's progress gets one of its own); the
    // children placed over panels follow.
    void SetPanelWidths(const std::vector<int>& panelWidths);

private:
    void SetParts(UINT dpi);
    void PlaceChildren();
    std::vector<int> panelWidths_;  // in 96-DPI units
    std::vector<std::pair<HWND, int>> placed_;
};

class ProgressBar : public Control {
public:
    // A bar with no owner object, as a child of an arbitrary window.
    void Create(HWND parent, const Bounds& bounds, int id);
    void SetRange(int min, int max);
    void SetStep(int step);
    int Position() const;
    void SetPosition(int position);
    int Max() const;
};

}  // namespace tk
