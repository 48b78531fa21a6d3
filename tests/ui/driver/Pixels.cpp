// Screen pixels: what a font or an icon looks like cannot be read from
// another process, but what it drew can be compared with our own drawing.
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "tests/ui/driver/UiDriver.h"

namespace ui {

namespace {

using UniqueDc = base::UniqueAny<HDC, ::DeleteDC>;
using UniqueBitmap = base::UniqueAny<HBITMAP, base::DeleteGdi>;
using UniqueFontHandle = base::UniqueAny<HFONT, base::DeleteGdi>;
using UniqueBrush = base::UniqueAny<HBRUSH, base::DeleteGdi>;

// The negative height puts the top row first in memory. At 32 bits a pixel the rows need no
// padding, so pixel (x, y) is simply at y * width + x.
BITMAPINFO TopDownInfo(int width, int height) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

// A memory surface we draw on and read back.
class Surface {
public:
    // The bitmap's memory is mapped directly at bits_, so GDI draws into the same pixels that Take
    // copies. bits_ belongs to the bitmap and is not freed separately.
    Surface(int width, int height, uint32_t background) : width_(width), height_(height) {
        BITMAPINFO bi = TopDownInfo(width, height);
        dc_.reset(::CreateCompatibleDC(nullptr));
        bitmap_.reset(::CreateDIBSection(dc_.get(), &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0));
        if (!dc_ || !bitmap_) throw DriverError("cannot make a drawing surface");
        // The DC's first bitmap is kept, because it must be selected again before ours can be
        // deleted.
        old_ = ::SelectObject(dc_.get(), bitmap_.get());
        std::fill(bits_, bits_ + (size_t)width * height, background);
    }
    // Runs before the members are destroyed, so bitmap_ is no longer selected in the DC when it is
    // deleted.
    ~Surface() { ::SelectObject(dc_.get(), old_); }
    HDC Dc() const { return dc_.get(); }
    Pixels Take() const {
        ::GdiFlush();
        // GDI may batch its drawing, hence the flush before the bits are read. The result is a
        // copy and outlives the surface.
        return {width_, height_, std::vector<uint32_t>(bits_, bits_ + (size_t)width_ * height_)};
    }

private:
    int width_, height_;
    UniqueDc dc_;
    UniqueBitmap bitmap_;
    uint32_t* bits_ = nullptr;
    HGDIOBJ old_ = nullptr;
};


Pixels CaptureScreen(int x, int y, int width, int height) {
    Surface s(width, height, 0);
    // The DC of the whole screen: the capture shows whatever is visible there, including another
    // window lying over the wanted one.
    HDC screen = ::GetDC(nullptr);
    ::BitBlt(s.Dc(), 0, 0, width, height, screen, x, y, SRCCOPY);
    ::ReleaseDC(nullptr, screen);
    return s.Take();
}

}  // namespace

Pixels CaptureClient(const Window& w) {
    RECT r = w.ClientRect();
    POINT origin{0, 0};
    ::ClientToScreen(w.Handle(), &origin);
    // A window without a client area gives empty Pixels, which callers test through data.empty().
    if (r.right <= 0 || r.bottom <= 0) return {};
    return CaptureScreen(origin.x, origin.y, r.right, r.bottom);
}

Pixels RenderText(const std::wstring& text, int width, int height, const wchar_t* fontName, int pixelHeight,
                  uint32_t background) {
    Surface s(width, height, background);
    // A negative height asks for the character height, where a positive one would mean the cell
    // height with its internal leading.
    UniqueFontHandle font(::CreateFontW(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                        DEFAULT_PITCH | FF_DONTCARE, fontName));
    // font is destroyed before s, so it must be out of the DC by then; that is why the old font is
    // put back.
    HGDIOBJ old = ::SelectObject(s.Dc(), font.get());
    ::SetBkMode(s.Dc(), TRANSPARENT);
    ::SetTextColor(s.Dc(), ::GetSysColor(COLOR_WINDOWTEXT));
    RECT r{0, 0, width, height};
    ::DrawTextW(s.Dc(), text.c_str(), (int)text.size(), &r, DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    ::SelectObject(s.Dc(), old);
    return s.Take();
}

Pixels RenderIcon(HICON icon, int width, int height, uint32_t background) {
    // The zero sizes in the DrawIconEx call below keep the icon at its own size. width and height
    // set the surface, they do not scale the icon.
    Surface s(width, height, background);
    ::DrawIconEx(s.Dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    return s.Take();
}

double PixelDifference(const Pixels& a, const Pixels& b) {
    // Different sizes or no pixels count as wholly different. This also keeps the loop inside b
    // and the division away from zero.
    if (a.width != b.width || a.height != b.height || a.data.empty()) return 1.0;
    size_t differ = 0;
    // Compares the three colour bytes and leaves out the top one, which holds no colour. One
    // differing pixel out of four gives 0.25.
    for (size_t i = 0; i < a.data.size(); ++i)
        if ((a.data[i] & 0xFFFFFF) != (b.data[i] & 0xFFFFFF)) ++differ;
    return (double)differ / (double)a.data.size();
}

bool SaveScreenshot(const std::wstring& path) {
    int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    Pixels p = CaptureScreen(0, 0, w, h);
    for (uint32_t& px : p.data) px |= 0xFF000000;  // opaque, or viewers show a blank sheet
    BITMAPINFO bi = TopDownInfo(w, h);
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(bi.bmiHeader);
    // Two headers of 14 and 40 bytes and 4 bytes a pixel: a 2 by 2 picture makes 54 + 16 = 70.
    fh.bfSize = fh.bfOffBits + (DWORD)(p.data.size() * 4);
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return false;
    bool ok = fwrite(&fh, sizeof(fh), 1, f) == 1 && fwrite(&bi.bmiHeader, sizeof(bi.bmiHeader), 1, f) == 1 &&
              fwrite(p.data.data(), 4, p.data.size(), f) == p.data.size();
    // fclose comes first so that the file is closed even after a failed write; an error on its
    // last flush makes the result false too.
    return fclose(f) == 0 && ok;
}

}  // namespace ui
