/*
 * Wraps the system push button and turns its click notification into the OnClick event.
 */
#include "toolkit/Controls.h"

namespace tk {

void Button::Create(const CreateArgs& args) { CreateWindowOf(args, L"BUTTON", BS_PUSHBUTTON); }

bool Button::HandleCommand(WORD code) {
    if (code != BN_CLICKED) return false;
    if (OnClick) OnClick();
    return true;
}

}  // namespace tk
