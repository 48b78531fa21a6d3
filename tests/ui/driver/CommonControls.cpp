// Reading the common controls of another process: their messages carry
// pointers that are not carried across, so the buffers live over there.
#include <windows.h>
#include <commctrl.h>

#include "tests/ui/driver/UiDriver.h"

#include "app/ControlIds.h"

namespace ui {

namespace {

// The return value of SendMessageTimeoutW tells whether an answer came. The answer itself lands in
// result, so a control that answers 0 does not throw here. For the control messages below, a
// pointer in lp has to be an address in the control's own process, usually from a RemoteBuffer.
LRESULT Send(const Window& w, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD_PTR result = 0;
    // As the driver's own Send: slow under load is not hung.
    if (!::SendMessageTimeoutW(w.Handle(), msg, wp, lp, SMTO_BLOCK, 30000, &result))
        throw DriverError("no answer to message " + std::to_string(msg) + " from " + w.Describe());
    return (LRESULT)result;
}

// Counted in characters, so buffer sizes multiply it by sizeof(wchar_t). The terminator is part of
// it, which leaves room for 1023 characters of text.
constexpr size_t kTextChars = 1024;

}  // namespace

// ---- RemoteBuffer -------------------------------------------------------------

RemoteBuffer::RemoteBuffer(DWORD processId, size_t bytes) {
    // Allocating and freeing over there needs PROCESS_VM_OPERATION; Read and Write need the other
    // two rights.
    process_.reset(::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId));
    if (!process_) throw DriverError("cannot open process " + std::to_string(processId));
    address_ = ::VirtualAllocEx(process_.get(), nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    // When the constructor throws, the destructor does not run, but at this point there is no
    // remote memory to free.
    if (!address_) throw DriverError("cannot allocate memory in process " + std::to_string(processId));
}

RemoteBuffer::~RemoteBuffer() {
    // MEM_RELEASE demands a size of 0 and the address VirtualAllocEx returned. The body runs
    // before the members are destroyed, so the process handle is still open.
    if (address_) ::VirtualFreeEx(process_.get(), address_, 0, MEM_RELEASE);
}

void RemoteBuffer::Write(const void* data, size_t bytes, size_t offset) {
    SIZE_T done = 0;
    // A write that stops short counts as a failure, so no caller goes on with half a structure
    // over there.
    if (!::WriteProcessMemory(process_.get(), Address(offset), data, bytes, &done) || done != bytes)
        throw DriverError("cannot write to the other process");
}

void RemoteBuffer::Read(void* data, size_t bytes, size_t offset) const {
    SIZE_T done = 0;
    if (!::ReadProcessMemory(process_.get(), Address(offset), data, bytes, &done) || done != bytes)
        throw DriverError("cannot read from the other process");
}

std::wstring RemoteBuffer::ReadString(size_t offset, size_t maxChars) const {
    // Reads the full maxChars whatever the text's length, so that range must lie inside the
    // buffer. The result is cut at the first null; without one it keeps all maxChars characters.
    std::wstring s(maxChars, L'\0');
    Read(s.data(), maxChars * sizeof(wchar_t), offset);
    s.resize(wcsnlen(s.c_str(), maxChars));
    return s;
}

// ---- Status bar ------------------------------------------------------------------

int StatusBar::PanelCount() const { return (int)Send(bar, SB_GETPARTS, 0, 0); }

std::wstring StatusBar::PanelText(int panel) const {
    // The low word is the length without the terminator; the high word describes how the panel is
    // drawn and must be dropped. "Ready" gives n = 5, so the buffer holds 6 characters, 12 bytes.
    size_t n = LOWORD(Send(bar, SB_GETTEXTLENGTHW, panel, 0));
    RemoteBuffer buf(bar.ProcessId(), (n + 1) * sizeof(wchar_t));
    // Starts the buffer as an empty string, so a panel that writes nothing reads back as empty
    // text.
    buf.Write(L"", sizeof(wchar_t));
    Send(bar, SB_GETTEXTW, panel, (LPARAM)buf.Address());
    return buf.ReadString(0, n + 1);
}

RECT StatusBar::PanelRect(int panel) const {
    RemoteBuffer buf(bar.ProcessId(), sizeof(RECT));
    // The control answers 0 for a panel it does not have; without the check the caller would get
    // an empty rectangle.
    if (!Send(bar, SB_GETRECT, panel, (LPARAM)buf.Address()))
        throw DriverError("the status bar has no panel " + std::to_string(panel));
    RECT r{};
    buf.Read(&r, sizeof(r));
    return r;
}

// ---- Check list (list view with check boxes) -------------------------------------

int CheckList::Count() const { return (int)Send(list, LVM_GETITEMCOUNT, 0, 0); }

std::wstring CheckList::Item(int index) const {
    // One remote block holds both parts: the LVITEMW at offset 0 and the text area right behind
    // it.
    RemoteBuffer buf(list.ProcessId(), sizeof(LVITEMW) + kTextChars * sizeof(wchar_t));
    LVITEMW item{};
    item.iSubItem = 0;
    // This is an address in the list's process, to be followed there and not here. The text is
    // fetched later by its offset in the buffer.
    item.pszText = static_cast<wchar_t*>(buf.Address(sizeof(LVITEMW)));
    item.cchTextMax = (int)kTextChars;
    buf.Write(&item, sizeof(item));
    buf.Write(L"", sizeof(wchar_t), sizeof(LVITEMW));
    // The item index travels in wParam, which is why iItem and mask stay zero in the structure.
    Send(list, LVM_GETITEMTEXTW, index, (LPARAM)buf.Address());
    return buf.ReadString(sizeof(LVITEMW), kTextChars);
}

std::vector<std::wstring> CheckList::Items() const {
    std::vector<std::wstring> out;
    // The count is taken once, before the loop, so rows added while it runs are not picked up.
    for (int i = 0, n = Count(); i < n; ++i) out.push_back(Item(i));
    return out;
}

bool CheckList::Checked(int index) const {
    // A list view keeps the check box as a state image number in bits 12 to 15: 1 is unticked, 2
    // is ticked. A ticked item gives 0x2000, and 0x2000 >> 12 is 2. An item without a state image
    // gives 0 and counts as unticked.
    UINT state = (UINT)Send(list, LVM_GETITEMSTATE, index, LVIS_STATEIMAGEMASK);
    return (state & LVIS_STATEIMAGEMASK) >> 12 == 2;
}

// Starting from -1 makes the search include item 0. The answer is -1 when nothing is selected.
int CheckList::Selected() const { return (int)Send(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED); }

RECT CheckList::ItemRect(int index, int part) const {
    RemoteBuffer buf(list.ProcessId(), sizeof(RECT));
    RECT r{};
    // LVM_GETITEMRECT reads which part is wanted from the left field of the rectangle it then
    // fills, so the structure has to be written before the message and read after it.
    r.left = part;
    buf.Write(&r, sizeof(r));
    if (!Send(list, LVM_GETITEMRECT, index, (LPARAM)buf.Address()))
        throw DriverError("the list has no item " + std::to_string(index));
    buf.Read(&r, sizeof(r));
    return r;
}

bool CheckList::SetChecked(int index, bool ticked, DWORD timeoutMs) const {
    // False covers two cases: the list cannot take a click, or the tick did not change in time. A
    // missing tick box throws instead.
    if (!list.Enabled() || !list.Visible()) return false;
    if (Checked(index) == ticked) return true;
    // The click goes to client coordinates, so the row must be scrolled into view before its
    // rectangle is asked for. FALSE asks for the whole row, not a part of it.
    Send(list, LVM_ENSUREVISIBLE, index, FALSE);
    // Where the tick box lies is the list view's business: ask it.
    RECT bounds = ItemRect(index);
    int y = (bounds.top + bounds.bottom) / 2;
    RemoteBuffer buf(list.ProcessId(), sizeof(LVHITTESTINFO));
    std::optional<POINT> box;
    // Walks right along the middle of the row, up to 40 pixels, until the list reports the state
    // icon of this very item. With the first hit at x = 2 the click lands at x = 5, a little
    // inside the box instead of on its edge.
    for (int x = bounds.left; x < bounds.left + 40 && !box; ++x) {
        LVHITTESTINFO hit{};
        hit.pt = {x, y};
        buf.Write(&hit, sizeof(hit));
        int at = (int)Send(list, LVM_HITTEST, 0, (LPARAM)buf.Address());
        buf.Read(&hit, sizeof(hit));
        if (at == index && (hit.flags & LVHT_ONITEMSTATEICON)) box = POINT{x + 3, y};
    }
    if (!box) throw DriverError("no tick box found for item " + std::to_string(index));
    // Packs x into the low word and y into the high word, as mouse messages expect.
    LPARAM at = MAKELPARAM(box->x, box->y);
    ::PostMessageW(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(list.Handle(), WM_LBUTTONUP, 0, at);
    // Posted messages return before the list has handled them, so success is judged by the state
    // read back.
    return WaitUntil([&] { return Checked(index) == ticked; }, timeoutMs);
}

bool CheckList::DoubleClickItem(int index) const {
    if (!list.Enabled() || !list.Visible()) return false;
    Send(list, LVM_ENSUREVISIBLE, index, FALSE);
    // Aims at the middle of the label, away from the tick box. True means the messages were
    // posted, not that the program has reacted.
    RECT r = ItemRect(index, LVIR_LABEL);
    return list.DoubleClick({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// ---- Progress bar ------------------------------------------------------------------

int ProgressBar::Position() const { return (int)Send(bar, PBM_GETPOS, 0, 0); }

std::pair<int, int> ProgressBar::Range() const {
    // TRUE asks for the low limit and FALSE for the high one, so the pair is low, high.
    return {(int)Send(bar, PBM_GETRANGE, TRUE, 0), (int)Send(bar, PBM_GETRANGE, FALSE, 0)};
}

// ---- Memo and tooltips ---------------------------------------------------------------

std::vector<std::wstring> MemoLines(const Window& memo) {
    std::wstring text = memo.Text();
    std::vector<std::wstring> out;
    // An empty memo has no lines; without this the loop would return one empty line.
    if (text.empty()) return out;
    size_t start = 0;
    for (;;) {
        size_t p = text.find(L"\r\n", start);
        // For "a\r\nb" the first pass finds p = 1, stores "a" and goes on at 3; the second finds
        // no break and stores "b". Text that ends in a line break yields a last empty line.
        out.push_back(text.substr(start, p == std::wstring::npos ? std::wstring::npos : p - start));
        if (p == std::wstring::npos) break;
        start = p + 2;
    }
    return out;
}

std::vector<std::pair<HWND, std::wstring>> TooltipTools(const Window& tooltip) {
    std::vector<std::pair<HWND, std::wstring>> out;
    int n = (int)Send(tooltip, TTM_GETTOOLCOUNT, 0, 0);
    // One buffer serves every tool: the structure first, then the text area that lpszText points
    // to.
    RemoteBuffer buf(tooltip.ProcessId(), sizeof(TTTOOLINFOW) + kTextChars * sizeof(wchar_t));
    for (int i = 0; i < n; ++i) {
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        ti.lpszText = static_cast<wchar_t*>(buf.Address(sizeof(TTTOOLINFOW)));
        buf.Write(&ti, sizeof(ti));
        // Clears the text of the tool before, which would otherwise be read again for a tool that
        // supplies none.
        buf.Write(L"", sizeof(wchar_t), sizeof(TTTOOLINFOW));
        // A tool that cannot be fetched is skipped, so the result may be shorter than the tool
        // count.
        if (!Send(tooltip, TTM_ENUMTOOLSW, i, (LPARAM)buf.Address())) continue;
        buf.Read(&ti, sizeof(ti));
        // With TTF_IDISHWND the tool is a window named by uId and hwnd is not the tool itself;
        // otherwise the tool is an area within hwnd.
        HWND tool = (ti.uFlags & TTF_IDISHWND) ? (HWND)ti.uId : ti.hwnd;
        out.emplace_back(tool, buf.ReadString(sizeof(TTTOOLINFOW), kTextChars));
    }
    return out;
}

namespace {
// The property's value is used as a plain number, not as a handle. GetPropW gives null for a name
// that is not set, so a missing property reads as 0.
INT_PTR StatusProp(const Window& bar, const std::wstring& name) {
    return reinterpret_cast<INT_PTR>(::GetPropW(bar.Handle(), name.c_str()));
}
}  // namespace

int StatusBar::OperationsStarted() const { return (int)StatusProp(bar, KESTRUNE_RUNS_PROP); }

// Taking 1 off keeps "nothing recorded" apart from a recorded zero: a missing property gives -1, a
// stored 1 gives 0.
int StatusBar::HighestCountShown() const { return (int)StatusProp(bar, KESTRUNE_COUNT_PROP) - 1; }
int StatusBar::CountTotalShown() const { return (int)StatusProp(bar, KESTRUNE_TOTAL_PROP) - 1; }
int StatusBar::CountTotalsShown() const { return (int)StatusProp(bar, KESTRUNE_TOTALS_PROP); }
bool StatusBar::CountNamed(const std::wstring& where) const { return StatusProp(bar, KESTRUNE_NAMED_PROP + where) != 0; }

std::vector<int> StatusBar::JobBarsShown() const {
    std::vector<int> highest;
    const INT_PTR bars = StatusProp(bar, KESTRUNE_BARS_PROP);
    // Bars are numbered from 1 in the property names, while the result starts at index 0: with two
    // bars, entry 0 belongs to bar 1 and entry 1 to bar 2. A bar without a property gives -1.
    for (INT_PTR n = 1; n <= bars; ++n)
        highest.push_back((int)StatusProp(bar, KESTRUNE_BAR_PROP + std::to_wstring(n)) - 1);
    return highest;
}

}  // namespace ui
