/*
 * Wraps the system's self-toggling check box, whose window holds the state, and raises OnClick
 * when that state changes.
 */
#include "toolkit/Controls.h"

namespace tk {

void CheckBox::Create(const CreateArgs& args) {
    CreateWindowOf(args, L"BUTTON", BS_AUTOCHECKBOX);
    if (args.checked) ::SendMessageW(hwnd_, BM_SETCHECK, BST_CHECKED, 0);
}

bool CheckBox::Checked() const { return ::SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBox::SetChecked(bool checked) {
    if (Checked() == checked) return;
    ::SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    // BM_SETCHECK sends no BN_CLICKED, so the event is raised by hand.
    if (OnClick) OnClick();
}

bool CheckBox::HandleCommand(WORD code) {
    if (code != BN_CLICKED) return false;
    if (OnClick) OnClick();
    return true;
}

}  // namespace tk
