#include <algorithm>

#include "toolkit/Application.h"
#include "toolkit/Controls.h"
#include "toolkit/Dpi.h"

namespace tk {

void StatusBar::Create(const CreateArgs& args, const std::vector<int>& panelWidths) {
    CreateArgs a = args;
    a.tabStop = false;
    // The bar keeps the place the form gives it; left to itself it would
    // take a height of its own from the font.
    CreateWindowOf(a, STATUSCLASSNAMEW, CCS_BOTTOM | CCS_NORESIZE | CCS_NOPARENTALIGN);
    panelWidths_ = panelWidths;
    SetParts(Dpi());
}

void StatusBar::SetParts(UINT dpi) {
    // The room beyond the design width goes to the first panel.
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    // Never negative: a bar narrower than its design width keeps its scaled edges.
    const int extra = designed_ ? std::max(0, (int)client.right - ScaleToDpi(designBounds_.width, dpi)) : 0;
    std::vector<int> edges;
    int x = 0;
    for (size_t i = 0; i < panelWidths_.size(); ++i) {
        x += panelWidths_[i];
        // Parts are set by right edge, not width, and -1 runs to the end of the bar. Unscaled
        // widths 100, 50, 80 with extra 40 give 140, 190, -1: adding extra to each edge widens
        // just the first panel.
        edges.push_back(i + 1 == panelWidths_.size() ? -1 : ScaleToDpi(x, dpi) + extra);
    }
    ::SendMessageW(hwnd_, SB_SETPARTS, edges.size(), (LPARAM)edges.data());
    ::SendMessageW(hwnd_, WM_SIZE, 0, 0);
}

void StatusBar::SetPanelWidths(const std::vector<int>& panelWidths) {
    if (panelWidths == panelWidths_) return;
    panelWidths_ = panelWidths;
    SetParts(Dpi());
    PlaceChildren();
}

void StatusBar::Place(UINT dpi) {
    Control::Place(dpi);
    SetParts(dpi);
    // Must follow SetParts, since the children are fitted to the new panel rectangles.
    PlaceChildren();
}

void StatusBar::PlaceChildren() {
    for (const auto& [child, index] : placed_) {
        // A child may have been destroyed since it was placed; its entry stays until the next
        // PlaceInPanel.
        if (!::IsWindow(child)) continue;
        RECT r = PanelRect(index);
        ::MoveWindow(child, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

void StatusBar::PlaceInPanel(Control& child, int index) {
    RECT r = PanelRect(index);
    child.SetBounds({r.left, r.top, r.right - r.left, r.bottom - r.top});
    // Children that have gone since (a job's progress bar) are forgotten.
    std::erase_if(placed_, [](const auto& entry) { return !::IsWindow(entry.first); });
    // One entry per handle: placing a child again moves it to the new panel.
    for (auto& entry : placed_)
        if (entry.first == child.Handle()) {
            entry.second = index;
            return;
        }
    placed_.emplace_back(child.Handle(), index);
}

void StatusBar::SetPanelText(int index, const std::wstring& text) {
    ::SendMessageW(hwnd_, SB_SETTEXTW, index, (LPARAM)text.c_str());
}

std::wstring StatusBar::PanelText(int index) const {
    // The low word is the length; the high word holds the drawing style.
    int n = LOWORD(::SendMessageW(hwnd_, SB_GETTEXTLENGTHW, index, 0));
    // One extra character for the terminator the control writes, trimmed off below.
    std::wstring s(n + 1, L'\0');
    ::SendMessageW(hwnd_, SB_GETTEXTW, index, (LPARAM)s.data());
    s.resize(n);
    return s;
}

RECT StatusBar::PanelRect(int index) const {
    RECT r{};
    ::SendMessageW(hwnd_, SB_GETRECT, index, (LPARAM)&r);
    return r;
}

void ProgressBar::Create(HWND parent, const Bounds& b, int id) {
    HWND h = ::CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, b.left, b.top, b.width, b.height,
                               parent, (HMENU)(INT_PTR)id, Application::Instance(), nullptr);
    Attach(h, id, nullptr);
}

void ProgressBar::SetRange(int min, int max) { ::SendMessageW(hwnd_, PBM_SETRANGE32, min, max); }

void ProgressBar::SetStep(int step) { ::SendMessageW(hwnd_, PBM_SETSTEP, step, 0); }

int ProgressBar::Position() const { return (int)::SendMessageW(hwnd_, PBM_GETPOS, 0, 0); }

void ProgressBar::SetPosition(int position) { ::SendMessageW(hwnd_, PBM_SETPOS, position, 0); }

// FALSE asks for the high limit; TRUE would return the low one.
int ProgressBar::Max() const { return (int)::SendMessageW(hwnd_, PBM_GETRANGE, FALSE, 0); }

}  // namespace tk
