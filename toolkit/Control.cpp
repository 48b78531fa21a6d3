/*
 * Ties control objects to native windows and leads messages back to them. A window property maps
 * each handle to its object; a container looks up the sender of a notification through it and
 * passes the message to that child's HandleCommand or HandleNotify. Positions are kept as design
 * bounds, from which Place works out the real ones for a DPI and the parent's current size. A
 * parent needs its window before its children are created, because creation reads its handle and
 * DPI.
 */
#include "toolkit/Controls.h"

#include <algorithm>

#include "toolkit/Application.h"
#include "toolkit/Dpi.h"

namespace tk {

// Our object travels in a window property, not in GWLP_USERDATA: a window
// of somebody else's may keep anything there, and nobody else uses this name.
static const wchar_t kControlProp[] = L"Kestrune.tk.Control";

Control::~Control() { Destroy(); }

void Control::Destroy() {
    if (hwnd_) {
        HWND h = hwnd_;
        // Cleared first, so that a later Destroy, such as the destructor's, finds nothing left to
        // do.
        hwnd_ = nullptr;
        // Destroying a parent window takes its child windows along, so this one may be gone
        // already.
        if (::IsWindow(h)) {
            // A container still hears its own WM_DESTROY (a form's OnDestroy)
            // and drops the property itself; a plain control hears nothing.
            if (!dynamic_cast<Container*>(this)) ::RemovePropW(h, kControlProp);
            ::DestroyWindow(h);
        }
    }
}

Control* Control::FromHandle(HWND hwnd) {
    return hwnd ? static_cast<Control*>(::GetPropW(hwnd, kControlProp)) : nullptr;
}

void Control::Attach(HWND hwnd, int id, Container* parent) {
    hwnd_ = hwnd;
    id_ = id;
    parent_ = parent;
    ::SetPropW(hwnd, kControlProp, this);
    if (parent) ::SendMessageW(hwnd, WM_SETFONT, (WPARAM)parent->Font(), FALSE);
}

void Control::CreateWindowOf(const CreateArgs& a, const wchar_t* className, DWORD style, DWORD exStyle) {
    style |= WS_CHILD | WS_VISIBLE;
    if (a.tabStop) style |= WS_TABSTOP;
    if (!a.enabled) style |= WS_DISABLED;
    designBounds_ = a.bounds;
    designed_ = true;
    anchors_ = a.anchors;
    // Attach has not set parent_ yet, so this gives the scaled bounds without any anchoring; the
    // anchors count from the next Place.
    Bounds b = AnchoredBounds(a.parent->Dpi());
    HWND h = ::CreateWindowExW(exStyle, className, a.text.c_str(), style, b.left, b.top, b.width, b.height,
                               a.parent->Handle(), (HMENU)(INT_PTR)a.id, Application::Instance(), nullptr);
    Attach(h, a.id, a.parent);
    // Has to follow Attach: SetHint climbs from parent_ to the form and registers the hint under
    // hwnd_.
    if (!a.hint.empty()) SetHint(a.hint);
}

void Control::SetEnabled(bool enabled) { ::EnableWindow(hwnd_, enabled); }

bool Control::Enabled() const { return ::IsWindowEnabled(hwnd_) != FALSE; }

void Control::SetVisible(bool visible) { ::ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE); }

void Control::SetText(const std::wstring& text) { ::SetWindowTextW(hwnd_, text.c_str()); }

std::wstring Control::Text() const {
    int n = ::GetWindowTextLengthW(hwnd_);
    // One extra character for the terminating null. The length asked for beforehand may be larger
    // than the real one, so the string is cut to the count actually copied.
    std::wstring s(n + 1, L'\0');
    n = ::GetWindowTextW(hwnd_, s.data(), n + 1);
    s.resize(n);
    return s;
}

void Control::SetFocus() { ::SetFocus(hwnd_); }

void Control::SetBounds(const Bounds& b) {
    // Takes the control out of the design layout: Place skips it from now on, and ApplyDpi changes
    // only its font.
    designed_ = false;
    ::MoveWindow(hwnd_, b.left, b.top, b.width, b.height, TRUE);
}

void Control::SetDesignBounds(const Bounds& b) {
    designBounds_ = b;
    designed_ = true;
    // Scaled only; room gained through the anchors is added by the next Place.
    Bounds p = ScaleToDpi(b, Dpi());
    ::MoveWindow(hwnd_, p.left, p.top, p.width, p.height, TRUE);
}

UINT Control::Dpi() const {
    const Control* top = this;
    while (top->Parent()) top = top->Parent();
    auto* form = dynamic_cast<const Form*>(top);
    return form ? form->Dpi() : DpiOfWindow(hwnd_);
}

Bounds Control::AnchoredBounds(UINT dpi) const {
    Bounds b = ScaleToDpi(designBounds_, dpi);
    if (!parent_ || !(anchors_ & (kAnchorRight | kAnchorBottom))) return b;
    // The room the parent has beyond its design size; never less than none.
    RECT client;
    if (!::GetClientRect(parent_->Handle(), &client)) return b;
    const SIZE design = parent_->DesignClientSize();
    const int extraWidth = std::max(0, (int)client.right - ScaleToDpi(design.cx, dpi));
    const int extraHeight = std::max(0, (int)client.bottom - ScaleToDpi(design.cy, dpi));
    // The conditional picks the field that grows. With no scaling, a design width of 400 and a
    // client width of 460 give 60 extra: anchored left and right, a control 100 wide becomes 160;
    // anchored right only, it keeps its width and its left moves from 290 to 350.
    if (anchors_ & kAnchorRight) (anchors_ & kAnchorLeft ? b.width : b.left) += extraWidth;
    if (anchors_ & kAnchorBottom) (anchors_ & kAnchorTop ? b.height : b.top) += extraHeight;
    return b;
}

void Control::Place(UINT dpi) {
    if (!designed_) return;
    Bounds p = AnchoredBounds(dpi);
    // GetWindowRect answers in screen coordinates; both corners are mapped into the parent's
    // client area, the system in which p is given.
    RECT now;
    ::GetWindowRect(hwnd_, &now);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(hwnd_), reinterpret_cast<POINT*>(&now), 2);
    // A control already in place is left alone: moving it would repaint it.
    if (now.left == p.left && now.top == p.top && now.right - now.left == p.width && now.bottom - now.top == p.height)
        return;
    ::MoveWindow(hwnd_, p.left, p.top, p.width, p.height, TRUE);
}

// The font is fetched from the parent again, so the form must hold its font for the new DPI before
// this runs.
void Control::ApplyDpi(UINT dpi) {
    Place(dpi);
    if (parent_) ::SendMessageW(hwnd_, WM_SETFONT, (WPARAM)parent_->Font(), TRUE);
}

void Control::SetHint(const std::wstring& hint) {
    Container* top = parent_;
    while (top && top->Parent()) top = top->Parent();
    if (auto* form = dynamic_cast<Form*>(top)) form->AddHint(hwnd_, hint);
}

// ---- Containers -----------------------------------------------------------

void Container::SetEnabled(bool enabled) {
    if (!enabled) {
        for (HWND child = ::GetWindow(hwnd_, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            // Only children that are enabled now are noted in greyed_. One that was already
            // disabled on its own account is left out, and so stays disabled when the container is
            // enabled again.
            if (::IsWindowEnabled(child) && std::find(greyed_.begin(), greyed_.end(), child) == greyed_.end()) {
                ::EnableWindow(child, FALSE);
                greyed_.push_back(child);
            }
        }
        Control::SetEnabled(false);
    } else {
        Control::SetEnabled(true);
        for (HWND child : greyed_)
            if (::IsWindow(child)) ::EnableWindow(child, TRUE);
        greyed_.clear();
    }
}

HFONT Container::Font() const {
    const Container* top = this;
    while (top->Parent()) top = top->Parent();
    auto* form = dynamic_cast<const Form*>(top);
    return form ? form->font_.get() : (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
}

bool Container::Reflect(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    // Menu and accelerator commands carry no window handle in lp and are not reflected.
    if (msg == WM_COMMAND && lp) {
        Control* c = FromHandle((HWND)lp);
        if (c && c != this) {
            bool handled = false;
            // If the handler throws, Guarded reports it and handled stays false, so the message
            // goes on to default processing.
            Guarded([&] { handled = c->HandleCommand(HIWORD(wp)); });
            if (handled) {
                result = 0;
                return true;
            }
        }
    } else if (msg == WM_NOTIFY) {
        auto* nm = reinterpret_cast<NMHDR*>(lp);
        Control* c = FromHandle(nm->hwndFrom);
        if (c && c != this) {
            bool handled = false;
            Guarded([&] { handled = c->HandleNotify(nm, result); });
            if (handled) return true;
        }
    }
    return false;
}

LRESULT Container::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    if (Reflect(msg, wp, lp, r)) return r;
    return ::DefWindowProcW(hwnd_, msg, wp, lp);
}

LRESULT CALLBACK Container::ContainerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // This arrives before CreateWindowExW returns, so the object is bound here to receive the
    // remaining creation messages itself.
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        auto* self = static_cast<Container*>(cs->lpCreateParams);
        self->hwnd_ = hwnd;
        ::SetPropW(hwnd, kControlProp, self);
    } else if (msg == WM_NCDESTROY) {
        ::RemovePropW(hwnd, kControlProp);
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    }
    auto* self = static_cast<Container*>(FromHandle(hwnd));
    // Messages sent before WM_NCCREATE find no object yet.
    if (!self) return ::DefWindowProcW(hwnd, msg, wp, lp);
    LRESULT r = 0;
    // An exception must not unwind through the system's window code; it is reported here and the
    // message answers 0.
    try {
        r = self->WndProc(msg, wp, lp);
    } catch (...) {
        Application::HandleException();
    }
    return r;
}

LRESULT CALLBACK Container::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    auto* self = reinterpret_cast<Container*>(ref);
    LRESULT r = 0;
    if (msg == WM_NCDESTROY) {
        ::RemoveWindowSubclass(hwnd, SubclassProc, 1);
    } else if (msg == WM_ERASEBKGND) {
        // A group box paints no background of its own; its children sit on it.
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        ::FillRect((HDC)wp, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    } else if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) {
        // These message numbers are consecutive. The children's colour queries skip the button's
        // own procedure and get the default answer.
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    } else if (self->Reflect(msg, wp, lp, r)) {
        return r;
    }
    return ::DefSubclassProc(hwnd, msg, wp, lp);
}

void GroupBox::Create(const CreateArgs& args) {
    CreateArgs a = args;
    // The box itself takes no focus; WS_EX_CONTROLPARENT lets Tab navigation reach the controls
    // inside it.
    a.tabStop = false;
    CreateWindowOf(a, L"BUTTON", BS_GROUPBOX, WS_EX_CONTROLPARENT);
    // A group box is a button; its children's notifications come to it.
    ::SetWindowSubclass(hwnd_, SubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

static const wchar_t kPanelClass[] = L"TkPanel";

void Panel::Create(const CreateArgs& args) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{sizeof(wc)};
        wc.lpfnWndProc = ContainerProc;
        wc.hInstance = Application::Instance();
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = kPanelClass;
        ::RegisterClassExW(&wc);
        registered = true;
    }
    DWORD style = WS_CHILD | WS_VISIBLE | (args.enabled ? 0 : WS_DISABLED);
    designBounds_ = args.bounds;
    designed_ = true;
    anchors_ = args.anchors;
    Bounds b = AnchoredBounds(args.parent->Dpi());
    HWND h = ::CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, args.text.c_str(), style, b.left, b.top, b.width,
                               b.height, args.parent->Handle(), (HMENU)(INT_PTR)args.id, Application::Instance(),
                               this);
    // ContainerProc has already set the handle and the property; this adds the id, parent and
    // font, which messages during creation could not rely on.
    Attach(h, args.id, args.parent);
}

}  // namespace tk
