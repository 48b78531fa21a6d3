// The toolkit's form at any DPI: a control table in 96-DPI units laid out
// for the form's DPI and again on WM_DPICHANGED, the font and the status
// bar's panels with it; and the window's icon from the program's resources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/Application.h"
#include "toolkit/Controls.h"
#include "toolkit/Dpi.h"

using namespace tk;
using namespace base;

namespace {

std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

RECT RectIn(HWND control) {
    RECT r;
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

RECT Expected(const Bounds& b96, UINT dpi) {
    Bounds b = ScaleToDpi(b96, dpi);
    return {b.left, b.top, b.left + b.width, b.top + b.height};
}

int FontHeight(HWND w) {
    LOGFONTW lf{};
    ::GetObjectW((HFONT)::SendMessageW(w, WM_GETFONT, 0, 0), sizeof(lf), &lf);
    return lf.lfHeight;
}

// A small form as the program's is made: a group box with a button in it,
// a button beside it, a status bar with two panels and a bar over the first.
struct TestForm {
    Form form;
    GroupBox group;
    Button inGroup, beside;
    StatusBar status;
    ProgressBar progress;
    Label placedInPixels;

    explicit TestForm(const std::wstring& icon = L"MAINICON") {
        form.Create({.className = L"TkLayoutTest",
                     .caption = L"layout",
                     .clientWidth = 300,
                     .clientHeight = 120,
                     .icon = icon});
        group.Create({.parent = &form, .text = L"组", .bounds = {8, 8, 201, 80}, .id = 10});
        inGroup.Create({.parent = &group, .text = L"里", .bounds = {9, 20, 75, 25}, .id = 11});
        beside.Create({.parent = &form, .text = L"旁", .bounds = {209, 8, 83, 25}, .id = 12});
        status.Create({.parent = &form, .bounds = {0, 101, 300, 19}, .id = 13}, {203, 50});
        progress.Create(status.Handle(), {}, 14);
        status.PlaceInPanel(progress, 0);
        placedInPixels.Create({.parent = &form, .text = L"px", .bounds = {0, 0, 10, 10}, .id = 15});
        placedInPixels.SetBounds({250, 60, 33, 17});
    }
};

void ExpectLayout(TestForm& t, UINT dpi) {
    SCOPED_TRACE("at " + std::to_string(dpi) + " DPI");
    EXPECT_EQ(t.form.Dpi(), dpi);
    RECT client;
    ::GetClientRect(t.form.Handle(), &client);
    EXPECT_EQ(Text(client), Text(RECT{0, 0, ScaleToDpi(300, dpi), ScaleToDpi(120, dpi)}));
    EXPECT_EQ(Text(RectIn(t.group.Handle())), Text(Expected({8, 8, 201, 80}, dpi)));
    EXPECT_EQ(Text(RectIn(t.inGroup.Handle())), Text(Expected({9, 20, 75, 25}, dpi)));
    EXPECT_EQ(Text(RectIn(t.beside.Handle())), Text(Expected({209, 8, 83, 25}, dpi)));
    EXPECT_EQ(Text(RectIn(t.status.Handle())), Text(Expected({0, 101, 300, 19}, dpi)));
    // The group box and its neighbour still touch and do not overlap.
    EXPECT_EQ(RectIn(t.group.Handle()).right, RectIn(t.beside.Handle()).left);

    int edges[2] = {};
    ASSERT_EQ(::SendMessageW(t.status.Handle(), SB_GETPARTS, 2, (LPARAM)edges), 2);
    EXPECT_EQ(edges[0], ScaleToDpi(203, dpi));
    EXPECT_EQ(edges[1], -1);
    EXPECT_EQ(Text(RectIn(t.progress.Handle())), Text(t.status.PanelRect(0))) << "the bar follows its panel";

    EXPECT_EQ(FontHeight(t.inGroup.Handle()), -ScaleToDpi(11, dpi));
    EXPECT_EQ(FontHeight(t.status.Handle()), -ScaleToDpi(11, dpi));
}

void ChangeDpi(TestForm& t, UINT dpi, POINT at) {
    RECT now;
    ::GetWindowRect(t.form.Handle(), &now);
    RECT suggested{at.x, at.y, at.x + now.right - now.left, at.y + now.bottom - now.top};
    ::SendMessageW(t.form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), (LPARAM)&suggested);
}

SIZE IconSize(HICON icon) {
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon, &info)) return {};
    BITMAP bm{};
    ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm);
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    return {bm.bmWidth, info.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
}

}  // namespace

TEST(DpiScale, ExactAt96AndEdgesKeptAtEveryScale) {
    for (int v : {0, 1, 13, 417, 560}) EXPECT_EQ(ScaleToDpi(v, 96), v);
    EXPECT_EQ(ScaleToDpi(11, 144), 17);  // 16.5 rounds up, as MulDiv does
    EXPECT_EQ(ScaleToDpi(406, 192), 812);
    // Neighbours that touch at 96 touch at every scale; a gap stays a gap.
    for (UINT dpi : {120u, 144u, 168u, 192u}) {
        Bounds a = ScaleToDpi(Bounds{8, 24, 417, 162}, dpi), b = ScaleToDpi(Bounds{425, 24, 6, 162}, dpi),
               c = ScaleToDpi(Bounds{431, 24, 113, 162}, dpi);
        EXPECT_EQ(a.left + a.width, b.left) << dpi;
        EXPECT_EQ(b.left + b.width, c.left) << dpi;
        EXPECT_GT(b.width, 0) << dpi;
    }
}

TEST(FormLayout, LaidOutForTheDpiAndAgainWhenItChanges) {
    TestForm t;
    UINT start = t.form.Dpi();
    EXPECT_EQ(start, DpiOfWindow(t.form.Handle()));
    ExpectLayout(t, start);
    for (UINT dpi : {120u, 144u, 192u, start}) {
        POINT at{40, 30};
        ChangeDpi(t, dpi, at);
        ExpectLayout(t, dpi);
        RECT r;
        ::GetWindowRect(t.form.Handle(), &r);
        EXPECT_EQ(r.left, at.x);
        EXPECT_EQ(r.top, at.y);
    }
    // A place given in pixels is the caller's: a DPI change does not move it.
    EXPECT_EQ(Text(RectIn(t.placedInPixels.Handle())), Text(RECT{250, 60, 283, 77}));
}

TEST(FormIcon, TheProgramsIconSizedForTheDisplay) {
    TestForm t;
    auto big = (HICON)::SendMessageW(t.form.Handle(), WM_GETICON, ICON_BIG, 0);
    auto small = (HICON)::SendMessageW(t.form.Handle(), WM_GETICON, ICON_SMALL, 0);
    UINT dpi = t.form.Dpi();
    EXPECT_EQ(IconSize(big).cx, SystemMetricForDpi(SM_CXICON, dpi));
    EXPECT_EQ(IconSize(small).cx, SystemMetricForDpi(SM_CXSMICON, dpi));
    // At 200 % the caption gets the 32-pixel picture, not a stretched 16.
    ChangeDpi(t, 192, {0, 0});
    small = (HICON)::SendMessageW(t.form.Handle(), WM_GETICON, ICON_SMALL, 0);
    EXPECT_EQ(IconSize(small).cx, SystemMetricForDpi(SM_CXSMICON, 192));
}

TEST(FormIcon, WithoutTheResourceTheSystemsIconStays) {
    TestForm t(L"NOSUCHICON");
    EXPECT_EQ(::SendMessageW(t.form.Handle(), WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(::GetClassLongPtrW(t.form.Handle(), GCLP_HICON), 0);
}
