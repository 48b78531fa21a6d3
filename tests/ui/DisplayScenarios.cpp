// The window at any display scale: the control table laid out for the DPI
// of the window's monitor, at start and when that DPI changes; and the
// window made larger, smaller, maximised, and where it opens next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ControlIds.h"
#include "keptstate/KeptSettings.h"
#include "tests/ui/driver/Scenario.h"

using namespace ui;

namespace {

// The driver reads the window in pixels, whatever the scale: on Windows a
// program that is not DPI-aware would get other coordinates.
const bool kAware = [] {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    auto set = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    return set && set((HANDLE)-4);  // per monitor, v2
}();

struct Row {
    int id, parent;
    int l, t, w, h;  // at 96 DPI
};

// The control table at 96 DPI (the spine scenarios check it there, with every style).
const Row kTable[] = {
    {IDC_LOG_LABEL, 0, 15, 5, 60, 13},
    {IDC_VERSIONS_LABEL, 0, 439, 5, 60, 13},
    {IDC_LOG, 0, 8, 24, 417, 162},
    {IDC_VERSION_LIST, 0, 431, 24, 113, 162},
    {IDC_OPTIONS_GROUP, 0, 8, 192, 417, 109},
    {IDC_STOP_ON_ERROR, IDC_OPTIONS_GROUP, 11, 18, 157, 17},
    {IDC_ONLY_ERRORS, IDC_OPTIONS_GROUP, 168, 18, 144, 17},
    {IDC_CLEAR_LOG, IDC_OPTIONS_GROUP, 313, 14, 46, 25},
    {IDC_SAVE_LOG, IDC_OPTIONS_GROUP, 362, 14, 46, 25},
    {IDC_DELETE_OUTPUT, IDC_OPTIONS_GROUP, 11, 39, 296, 17},
    {IDC_WIN64, IDC_OPTIONS_GROUP, 311, 41, 97, 17},
    {IDC_CPP_BUILDER, IDC_OPTIONS_GROUP, 11, 60, 157, 17},
    {IDC_DEBUG_DCU, IDC_OPTIONS_GROUP, 168, 60, 144, 17},
    {IDC_SUITE_FOLDER, IDC_OPTIONS_GROUP, 9, 83, 321, 21},
    {IDC_CHOOSE_FOLDER, IDC_OPTIONS_GROUP, 335, 81, 25, 25},
    {IDC_CHECK_SOURCES, IDC_OPTIONS_GROUP, 363, 81, 45, 25},
    {IDC_OPERATIONS_PANEL, 0, 425, 192, 127, 109},
    {IDC_COMPILE, IDC_OPERATIONS_PANEL, 6, 5, 113, 25},
    {IDC_INSTALL, IDC_OPERATIONS_PANEL, 6, 34, 113, 25},
    {IDC_UNINSTALL, IDC_OPERATIONS_PANEL, 6, 63, 113, 25},
    {IDC_STATUS_BAR, 0, 0, 306, 560, 19},
};

// A length at `dpi`, rounded as Windows' MulDiv rounds.
int Scaled(int v, int dpi) { return ::MulDiv(v, dpi, 96); }

std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

// Edges scale, so that what touches or keeps a gap at 96 still does.
RECT ScaledRect(const Row& row, int dpi) {
    return {Scaled(row.l, dpi), Scaled(row.t, dpi), Scaled(row.l + row.w, dpi), Scaled(row.t + row.h, dpi)};
}

bool Overlap(const RECT& a, const RECT& b) {
    RECT i;
    return ::IntersectRect(&i, &a, &b) != FALSE;
}

// The width of a text in the window's font at that pixel height, as this
// prefix's fonts draw it (Chinese characters through the font's fallback).
int TextWidth(const std::wstring& text, int pixelHeight) {
    HDC screen = ::GetDC(nullptr);
    HFONT font = ::CreateFontW(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    HGDIOBJ old = ::SelectObject(screen, font);
    SIZE size{};
    ::GetTextExtentPoint32W(screen, text.c_str(), (int)text.size(), &size);
    ::SelectObject(screen, old);
    ::DeleteObject(font);
    ::ReleaseDC(nullptr, screen);
    return size.cx;
}

// Every control where the table puts it at `dpi`, inside its parent and
// clear of its siblings, a check box's text inside its own box; the client
// area and the status bar's panels too.
void ExpectLayoutAt(const App& app, int dpi) {
    SCOPED_TRACE("at " + std::to_string(dpi) + " DPI");
    Window form = app.Main();
    EXPECT_EQ(Text(form.ClientRect()), Text(RECT{0, 0, Scaled(560, dpi), Scaled(325, dpi)}));
    for (const Row& row : kTable) {
        SCOPED_TRACE("control " + std::to_string(row.id));
        Window c = form.Control(row.id);
        RECT r = c.Rect();
        EXPECT_EQ(Text(r), Text(ScaledRect(row, dpi)));
        Window parent = row.parent ? form.Control(row.parent) : form;
        RECT inside = parent.ClientRect(), both;
        ::IntersectRect(&both, &r, &inside);
        EXPECT_TRUE(::EqualRect(&both, &r)) << "cut off by its parent " << parent.Describe();
        // No two controls of one parent share a pixel: a check box's empty
        // end over its neighbour hides the neighbour's text where fonts run wider.
        for (const Row& other : kTable)
            if (other.id != row.id && other.parent == row.parent) {
                EXPECT_FALSE(Overlap(r, form.Control(other.id).Rect())) << "overlaps control " << other.id;
            }
        if (c.ClassName() == L"Button" && (c.Style() & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
            // The tick box and its gap, then the text.
            const int box = ::MulDiv(::GetSystemMetrics(SM_CXMENUCHECK), dpi, 96) + Scaled(4, dpi);
            EXPECT_LE(box + TextWidth(c.Text(), Scaled(11, dpi)), r.right - r.left) << "its text is cut off";
        }
    }
    StatusBar status = app.Status(IDC_STATUS_BAR);
    ASSERT_EQ(status.PanelCount(), 2);
    EXPECT_EQ(status.PanelRect(0).right, Scaled(406, dpi));
    EXPECT_EQ(status.PanelRect(1).right, Scaled(560, dpi));
}

// The DPI the rig gave the display of this scenario, 0 when none.
int RigDpi() {
    const char* v = std::getenv("KESTRUNE_WINE_DPI");
    return v ? std::atoi(v) : 0;
}

// The DPI of the monitor the window is on (what the program lays out for).
int DpiOf(const Window& w) {
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static HMODULE shcore = ::LoadLibraryW(L"shcore.dll");
    auto get = shcore ? reinterpret_cast<GetDpiForMonitorFn>(
                            reinterpret_cast<void*>(::GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    UINT x = 0, y = 0;
    if (get && SUCCEEDED(get(::MonitorFromWindow(w.Handle(), MONITOR_DEFAULTTONEAREST), 0, &x, &y)) && y) return (int)y;
    HDC screen = ::GetDC(nullptr);
    int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi;
}

// Tells the window that its monitor's DPI is now `dpi`, as Windows does
// when it is moved to another monitor, with the suggested place in the
// program's own memory.
bool SendDpiChanged(const App& app, int dpi, POINT topLeft) {
    Window form = app.Main();
    RECT now = form.ScreenRect();
    RECT suggested{topLeft.x, topLeft.y, topLeft.x + now.right - now.left, topLeft.y + now.bottom - now.top};
    RemoteBuffer buffer(app.ProcessId(), sizeof(RECT));
    buffer.Write(&suggested, sizeof(suggested));
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), (LPARAM)buffer.Address(),
                                 SMTO_ABORTIFHUNG, kTimeout, &result) != 0;
}

// The label's text as Tahoma of that pixel height draws it.
double LabelFontDifference(const App& app, int pixelHeight) {
    Window label = app.Control(IDC_LOG_LABEL);
    Pixels shown;
    WaitUntil([&] {
        shown = CaptureClient(label);
        return std::any_of(shown.data.begin(), shown.data.end(), [&](uint32_t p) { return p != shown.data[0]; });
    });
    if (shown.data.empty()) return 1.0;
    uint32_t background = shown.At(shown.width - 1, shown.height - 1);
    return PixelDifference(shown,
                           RenderText(label.Text(), shown.width, shown.height, L"Tahoma", pixelHeight, background));
}

}  // namespace

// The rig starts this one with the display at 144 DPI (150 %).
TEST(Dpi, ControlTableAt144Dpi) {
    RegisterIde();
    auto app = StartKestrune();
    int dpi = DpiOf(app->Main());
    if (RigDpi()) {
        ASSERT_EQ(dpi, RigDpi()) << "the display's DPI is not the one the rig set";
    }
    ExpectLayoutAt(*app, dpi);
    // The font grows with the rest: Tahoma 11 pixels at 96 DPI.
    EXPECT_LT(LabelFontDifference(*app, Scaled(11, dpi)), 0.01);
    if (dpi != 96) {
        EXPECT_GT(LabelFontDifference(*app, 11), 0.02) << "the comparison tells the sizes apart";
    }
    // The first size is also the smallest at this scale.
    const RECT r = app->Main().ScreenRect();
    ::SetWindowPos(app->Main().Handle(), nullptr, r.left, r.top, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(app->Settle());
    ExpectLayoutAt(*app, dpi);
}

TEST(Dpi, RelaidWhenTheMonitorsDpiChanges) {
    RegisterIde();
    auto app = StartKestrune();
    ASSERT_EQ(DpiOf(app->Main()), 96) << "this scenario starts at 96 DPI";
    // 125, 150, 200 % and back: nothing drifts, the table is kept at 96.
    for (int dpi : {120, 144, 192, 96}) {
        POINT at{10 + dpi / 8, 20 + dpi / 8};
        ASSERT_TRUE(SendDpiChanged(*app, dpi, at));
        ExpectLayoutAt(*app, dpi);
        RECT r = app->Main().ScreenRect();
        EXPECT_EQ(r.left, at.x) << "the window goes where the system suggests";
        EXPECT_EQ(r.top, at.y);
        EXPECT_LT(LabelFontDifference(*app, Scaled(11, dpi)), 0.01) << dpi << " DPI";
    }
}

namespace {

// Sizes the window (its outer rectangle) as a drag of its frame would.
void SizeWindow(const App& app, int x, int y, int width, int height) {
    ::SetWindowPos(app.Main().Handle(), nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(app.Settle());
}

void CloseAndWait(std::unique_ptr<App>& app) {
    app->Close();
    ASSERT_TRUE(app->WaitExit()) << "the program did not end";
    app.reset();
}

}  // namespace

TEST(Resize, TheLogAndTheListTakeTheRoomAndThePlaceComesBack) {
    RegisterIde();
    auto app = StartKestrune();
    ExpectLayoutAt(*app, 96);
    const RECT first = app->Main().ScreenRect();
    const int frameWidth = (first.right - first.left) - 560, frameHeight = (first.bottom - first.top) - 325;

    // Larger by 200 x 150: the log grows both ways, the list grows down and
    // moves right, the rest keeps to the bottom and the right.
    SizeWindow(*app, 40, 30, 560 + 200 + frameWidth, 325 + 150 + frameHeight);
    Window form = app->Main();
    EXPECT_EQ(Text(form.ClientRect()), Text(RECT{0, 0, 760, 475}));
    struct Moved {
        int id, l, t, w, h;
    };
    for (const Moved& m : {Moved{IDC_LOG, 8, 24, 417 + 200, 162 + 150}, Moved{IDC_VERSION_LIST, 431 + 200, 24, 113, 162 + 150},
                           Moved{IDC_VERSIONS_LABEL, 439 + 200, 5, 60, 13}, Moved{IDC_LOG_LABEL, 15, 5, 60, 13},
                           Moved{IDC_OPTIONS_GROUP, 8, 192 + 150, 417, 109}, Moved{IDC_OPERATIONS_PANEL, 425 + 200, 192 + 150, 127, 109},
                           Moved{IDC_STATUS_BAR, 0, 306 + 150, 560 + 200, 19}}) {
        SCOPED_TRACE("control " + std::to_string(m.id));
        EXPECT_EQ(Text(form.Control(m.id).Rect()), Text(RECT{m.l, m.t, m.l + m.w, m.t + m.h}));
    }
    StatusBar status = app->Status(IDC_STATUS_BAR);
    EXPECT_EQ(status.PanelRect(0).right, 406 + 200) << "the status text takes the new width";
    EXPECT_EQ(status.PanelRect(1).right, 760);

    // Never smaller than its first size.
    SizeWindow(*app, 40, 30, 200, 100);
    EXPECT_EQ(Text(app->Main().ClientRect()), Text(RECT{0, 0, 560, 325}));
    ExpectLayoutAt(*app, 96);

    // Size and place come back at the next start.
    SizeWindow(*app, 40, 30, 700 + frameWidth, 400 + frameHeight);
    const RECT left = app->Main().ScreenRect();
    CloseAndWait(app);
    app = StartKestrune();
    EXPECT_EQ(Text(app->Main().ScreenRect()), Text(left));
    EXPECT_EQ(Text(app->Control(IDC_LOG).Rect()), Text(RECT{8, 24, 8 + 417 + 140, 24 + 162 + 75}));

    // Maximised, it fills the screen and opens so again.
    ::ShowWindow(app->Main().Handle(), SW_MAXIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return ::IsZoomed(app->Main().Handle()) != FALSE; }));
    ASSERT_TRUE(app->Settle());
    RECT client = app->Main().ClientRect();
    EXPECT_GT(client.right, 760);
    EXPECT_EQ(app->Control(IDC_LOG).Rect().right, client.right - (560 - 425));
    CloseAndWait(app);
    app = StartKestrune();
    EXPECT_TRUE(::IsZoomed(app->Main().Handle()));
    CloseAndWait(app);

    // A place on no monitor there is now, or with its caption off the
    // screen: centred as at the first start.
    for (const RECT& nowhere : {RECT{30000, 30000, 30800, 30400}, RECT{100, -380, 900, 20}}) {
        SCOPED_TRACE(Text(nowhere));
        KeptSettingsStore().WriteWindow(nowhere, false);
        app = StartKestrune();
        RECT work{}, r = app->Main().ScreenRect();
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        EXPECT_NEAR(r.left - work.left, work.right - r.right, 1);
        EXPECT_NEAR(r.top - work.top, work.bottom - r.bottom, 1);
        EXPECT_EQ(Text(app->Main().ClientRect()), Text(RECT{0, 0, 560, 325}));
        CloseAndWait(app);
    }
}

namespace {

// What the program drew reaches the screen a moment after it drew it (Wine
// copies a window's drawing to the display once its thread is idle): the
// window's picture once three looks a while apart agree: a loaded machine
// may hold the program back for a moment, a control never drawn stays so.
bool Steady(const Window& form) {
    Pixels last = CaptureClient(form);
    int same = 0;
    return WaitUntil(
        [&] {
            Pixels now = CaptureClient(form);
            same = now.width == last.width && now.height == last.height && now.data == last.data ? same + 1 : 0;
            last = std::move(now);
            return same >= 2;
        },
        2 * kTimeout, 300);
}

// Drawn as the control draws itself: not one plain colour, and what the
// screen shows is what a fresh paint of the whole window shows.
void ExpectEveryControlDrawn(const App& app) {
    Window form = app.Main();
    ASSERT_TRUE(Steady(form));
    std::vector<std::pair<int, Pixels>> before;
    for (const Row& row : kTable) {
        if (row.id == IDC_OPERATIONS_PANEL) continue;  // a plain panel: its buttons are looked at
        before.emplace_back(row.id, CaptureClient(form.Control(row.id)));
    }
    ::RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    ASSERT_TRUE(app.Settle());
    ASSERT_TRUE(Steady(form));
    for (const auto& [id, shown] : before) {
        SCOPED_TRACE("control " + std::to_string(id));
        ASSERT_FALSE(shown.data.empty());
        EXPECT_TRUE(std::any_of(shown.data.begin(), shown.data.end(), [&](uint32_t p) { return p != shown.data[0]; }))
            << "not drawn: one plain colour";
        const Pixels fresh = CaptureClient(form.Control(id));
        ASSERT_EQ(fresh.width, shown.width);
        EXPECT_LT(PixelDifference(shown, fresh), 0.01) << "not what a fresh paint draws";
    }
}

}  // namespace

// Maximised, made smaller, larger and maximised again: each time the whole
// window is drawn, its controls at their new places included.
TEST(Resize, EveryControlIsDrawnAtEverySize) {
    RegisterIde();
    auto app = StartKestrune();
    Window form = app->Main();
    // Away from every control: a hint shown over one would be in the picture.
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    ASSERT_TRUE(app->Settle());
    ExpectEveryControlDrawn(*app);
    ::ShowWindow(form.Handle(), SW_MAXIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return ::IsZoomed(form.Handle()) != FALSE; }));
    ASSERT_TRUE(app->Settle());
    {
        SCOPED_TRACE("maximised");
        ExpectEveryControlDrawn(*app);
    }
    ::ShowWindow(form.Handle(), SW_RESTORE);
    ASSERT_TRUE(WaitUntil([&] { return ::IsZoomed(form.Handle()) == FALSE; }));
    const RECT r = form.ScreenRect();
    for (int grow : {120, 40, 260}) {
        SCOPED_TRACE("larger by " + std::to_string(grow));
        ::SetWindowPos(form.Handle(), nullptr, r.left, r.top, r.right - r.left + grow, r.bottom - r.top + grow,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(app->Settle());
        ExpectEveryControlDrawn(*app);
    }
    // Minimised and back: the box is there, and the window comes back whole.
    ::ShowWindow(form.Handle(), SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return ::IsIconic(form.Handle()) != FALSE; }));
    ::ShowWindow(form.Handle(), SW_RESTORE);
    ASSERT_TRUE(WaitUntil([&] { return ::IsIconic(form.Handle()) == FALSE; }));
    ASSERT_TRUE(app->Settle());
    ExpectEveryControlDrawn(*app);
}
