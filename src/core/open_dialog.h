// The dialog panel being waited on, for windows beside the panels: the
// output preview reads the values entered in it before they are applied.
#pragma once

#include "dialog.h"

// The innermost when one opens another, and its panel handle; {nullptr, 0}
// when none is open.
struct OpenDialog {
    const DialogPanel* dialog = nullptr;
    int panel = 0;
};
OpenDialog open_dialog_panel();
