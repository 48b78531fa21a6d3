/*
 * Makes a one-line edit box that scrolls sideways while typing.
 */
#include "toolkit/Controls.h"

namespace tk {

void Edit::Create(const CreateArgs& args, bool readOnly) {
    CreateWindowOf(args, L"EDIT", ES_AUTOHSCROLL | (readOnly ? ES_READONLY : 0), WS_EX_CLIENTEDGE);
}

}  // namespace tk
