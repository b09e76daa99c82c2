// The toolkit's callback signature as the program's callbacks spell it.
#pragma once

#include "userint.h"

// Parameters of every control callback; most callbacks use only some.
#define FP_CALLBACK_ARGS \
    [[maybe_unused]] int panel, [[maybe_unused]] int control, [[maybe_unused]] int event, \
        [[maybe_unused]] void *callbackData, [[maybe_unused]] int eventData1, \
        [[maybe_unused]] int eventData2

// Registers the program's callbacks by the names the panel resource file uses:
//   FP_REGISTER_CALLBACKS(main_panel_callbacks, {"quit", quit}, {"reset", reset})
#define FP_REGISTER_CALLBACKS(tag, ...) \
    static const userint::CallbackRegistration tag##_registration { __VA_ARGS__ }

inline constexpr const char* PANEL_FILE = "kx7468fp.uir";
