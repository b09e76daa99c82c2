// Start values of the program's module-level state.  Each module that keeps
// state registers a function that puts it back as when the program is loaded:
//   FP_REGISTER_START_VALUES(settings, restore_settings_start_values);
#pragma once

struct StartValuesRegistration {
    explicit StartValuesRegistration(void (*restore)());
};

#define FP_REGISTER_START_VALUES(tag, restore) \
    static const StartValuesRegistration tag##_start_values_registration { restore }

// Runs every registered function.  The program never needs it; tests that
// run the program more than once in one process do.
void restore_start_values();
