// Every module with state registers its start values: one call puts the
// whole program back as it was loaded, so that a test can run it again.
#include "connection.h"
#include "lifecycle.h"
#include "main_panel.h"
#include "settings.h"
#include "standard_panels.h"
#include "start_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Changes a list of global variables, calls restore_start_values() once and checks that each is
// back at its start value. A row pairs the change with its check, so state of a further module is
// covered by adding a row.
TEST(StartValuesTest, OneCallRestoresTheStateOfEveryModule)
{
    struct Row {
        const char* name;
        std::function<void()> change;
        // Start values are not zero throughout: current_freq starts at 1000000 and channel_count
        // at 1, so each row states its own.
        std::function<bool()> atStart;
    };
    const Row rows[] = {
        {"settings", [] { current_freq = 7; }, [] { return current_freq == 1000000; }},
        {"text settings", [] { std::strcpy(current_fm_filename, "a.wvf"); },
         [] { return current_fm_filename[0] == '\0'; }},
        {"tables", [] { seq_table_seg[10] = 5; }, [] { return seq_table_seg[10] == 0; }},
        {"last status", [] { last_status = -5; }, [] { return last_status == 0; }},
        {"connection", [] { demo_mode = 1; }, [] { return demo_mode == 0; }},
        {"model", [] { std::strcpy(instrument_model, "7400"); },
         [] { return instrument_model[0] == '\0'; }},
        {"channel count", [] { channel_count = 2; }, [] { return channel_count == 1; }},
        {"main panel", [] { main_panel = 3; }, [] { return main_panel == 0; }},
        {"panel handles", [] { waveform_panel = 4; }, [] { return waveform_panel == 0; }},
        {"handler", [] { handler = 4; }, [] { return handler == 0; }},
        {"close flags", [] { close_sine_panel = 1; }, [] { return close_sine_panel == 0; }},
        {"close flags of other modules", [] { close_params_panel = 1; },
         [] { return close_params_panel == 0; }},
    };
    // The changes are all made before the restore, so that a single call has to undo them
    // together.
    for (const Row& row : rows)
        row.change();
    restore_start_values();
    // EXPECT lets the loop go on after a failure, and the name tells which value was not restored.
    for (const Row& row : rows)
        EXPECT_TRUE(row.atStart()) << row.name;
}

}  // namespace
