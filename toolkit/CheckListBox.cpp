#include "toolkit/Application.h"
#include "toolkit/Controls.h"
#include "toolkit/Dpi.h"

namespace tk {

// A double-click on an item would toggle its tick in a list view with check
// boxes; here it only selects the item and raises OnDblClick, as in a
// check list box.
static LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    auto* self = reinterpret_cast<CheckListBox*>(ref);
    if (msg == WM_NCDESTROY) {
        ::RemoveWindowSubclass(hwnd, ListProc, 1);
    } else if (msg == WM_LBUTTONDBLCLK) {
        LVHITTESTINFO hit{};
        hit.pt = {(short)LOWORD(lp), (short)HIWORD(lp)};
        int index = (int)::SendMessageW(hwnd, LVM_HITTEST, 0, (LPARAM)&hit);
        if (index >= 0 && (hit.flags & LVHT_ONITEMSTATEICON)) return ::DefSubclassProc(hwnd, msg, wp, lp);
        if (index >= 0) self->SetItemIndex(index);
        ::SetFocus(hwnd);
        if (self->OnDblClick) Guarded(self->OnDblClick);
        return 0;
    }
    return ::DefSubclassProc(hwnd, msg, wp, lp);
}

void CheckListBox::Create(const CreateArgs& args) {
    CreateWindowOf(args, WC_LISTVIEWW,
                   LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                   WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(hwnd_, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    LVCOLUMNW col{};
    col.mask = LVCF_WIDTH;
    ::SendMessageW(hwnd_, LVM_INSERTCOLUMNW, 0, (LPARAM)&col);
    FitColumn();
    ::SetWindowSubclass(hwnd_, ListProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

// One column as wide as the list, leaving room for a vertical scroll bar.
void CheckListBox::FitColumn() {
    int scrollBar = SystemMetricForDpi(SM_CXVSCROLL, Dpi());
    RECT rc;
    ::GetClientRect(hwnd_, &rc);
    if (::GetWindowLongW(hwnd_, GWL_STYLE) & WS_VSCROLL) rc.right += scrollBar;  // shown now, not counted twice
    ListView_SetColumnWidth(hwnd_, 0, rc.right - rc.left - scrollBar);
}

void CheckListBox::Place(UINT dpi) {
    Control::Place(dpi);
    FitColumn();
}

void CheckListBox::Clear() { ListView_DeleteAllItems(hwnd_); }

int CheckListBox::Add(const std::wstring& text) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = Count();
    item.pszText = const_cast<wchar_t*>(text.c_str());
    return (int)::SendMessageW(hwnd_, LVM_INSERTITEMW, 0, (LPARAM)&item);
}

int CheckListBox::Count() const { return ListView_GetItemCount(hwnd_); }

std::wstring CheckListBox::Item(int index) const {
    wchar_t buf[512] = {};
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = buf;
    item.cchTextMax = 512;
    ::SendMessageW(hwnd_, LVM_GETITEMTEXTW, index, (LPARAM)&item);
    return buf;
}

bool CheckListBox::Checked(int index) const { return ListView_GetCheckState(hwnd_, index) != FALSE; }

void CheckListBox::SetChecked(int index, bool checked) { ListView_SetCheckState(hwnd_, index, checked); }

int CheckListBox::ItemIndex() const { return ListView_GetNextItem(hwnd_, -1, LVNI_SELECTED); }

void CheckListBox::SetItemIndex(int index) {
    ListView_SetItemState(hwnd_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (index >= 0) {
        ListView_SetItemState(hwnd_, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(hwnd_, index, FALSE);
    }
}

bool CheckListBox::HandleNotify(NMHDR* nm, LRESULT& result) {
    // Double-clicks come through the subclass; keyboard toggling (space) is
    // the list view's own.
    return false;
}

}  // namespace tk
