/*
 * Makes a static text that is never a tab stop and shows ampersands as they are.
 */
#include "toolkit/Controls.h"

namespace tk {

void Label::Create(const CreateArgs& args) {
    CreateArgs a = args;
    a.tabStop = false;
    CreateWindowOf(a, L"STATIC", SS_LEFT | SS_NOPREFIX);
}

}  // namespace tk
