/*
 * Turns the FP_SETTINGS list into the variables themselves and into two ways of resetting them, so
 * each expansion gives the list a different pair of macros. The demonstration reset touches
 * RESTORED settings alone, while the start-value function puts back every setting, the texts, the
 * tables and last_status. The latter registers itself during static initialisation and runs when
 * restore_start_values is called.
 */
#include "settings.h"

#include "start_values.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#define FP_DEFINE_SETTING(type, name, start, rule) type current_##name = start;
#define FP_DEFINE_TEXT_SETTING(name, start, rule) char current_##name[SETTING_TEXT_LEN] = start;
FP_SETTINGS(FP_DEFINE_SETTING, FP_DEFINE_TEXT_SETTING)
#undef FP_DEFINE_SETTING
#undef FP_DEFINE_TEXT_SETTING

#define FP_DEFINE_DEFAULT_RESTORED(type, name, start) const type default_##name = start;
#define FP_DEFINE_DEFAULT_KEPT(type, name, start) const type default_##name = start;
#define FP_DEFINE_DEFAULT_NO_DEFAULT(type, name, start)
#define FP_DEFINE_DEFAULT(type, name, start, rule) FP_DEFINE_DEFAULT_##rule(type, name, start)
#define FP_DEFINE_TEXT_DEFAULT(name, start, rule)
FP_SETTINGS(FP_DEFINE_DEFAULT, FP_DEFINE_TEXT_DEFAULT)
#undef FP_DEFINE_DEFAULT
#undef FP_DEFINE_TEXT_DEFAULT

ViInt32 seq_table_seg[TABLE_ENTRIES];
ViInt32 seq_table_repeat[TABLE_ENTRIES];
ViInt8 seq_table_mode[TABLE_ENTRIES];
ViInt32 segment_table_size[TABLE_ENTRIES];

int last_status = 0;

void restore_demonstration_defaults()
{
// The rule word is pasted onto FP_RESTORE_, so KEPT and NO_DEFAULT expand to nothing: ampl goes
// back to 5, active_channel stays.
#define FP_RESTORE_RESTORED(name) current_##name = default_##name;
#define FP_RESTORE_KEPT(name)
#define FP_RESTORE_NO_DEFAULT(name)
#define FP_RESTORE(type, name, start, rule) FP_RESTORE_##rule(name)
#define FP_RESTORE_TEXT(name, start, rule)
    FP_SETTINGS(FP_RESTORE, FP_RESTORE_TEXT)
#undef FP_RESTORE
#undef FP_RESTORE_TEXT
#undef FP_RESTORE_RESTORED
#undef FP_RESTORE_KEPT
#undef FP_RESTORE_NO_DEFAULT
}

namespace {

void restore_settings_start_values()
{
#define FP_START(type, name, start, rule) current_##name = start;
// Arrays cannot be assigned, hence the copy; a start text must fit SETTING_TEXT_LEN with its
// terminator.
#define FP_START_TEXT(name, start, rule) std::strcpy(current_##name, start);
    FP_SETTINGS(FP_START, FP_START_TEXT)
#undef FP_START
#undef FP_START_TEXT
    // Start-up fills the tables; until then they hold zeros.
    std::fill(std::begin(seq_table_seg), std::end(seq_table_seg), 0);
    std::fill(std::begin(seq_table_repeat), std::end(seq_table_repeat), 0);
    std::fill(std::begin(seq_table_mode), std::end(seq_table_mode), ViInt8{0});
    std::fill(std::begin(segment_table_size), std::end(segment_table_size), 0);
    last_status = 0;
}

}  // namespace

FP_REGISTER_START_VALUES(settings, restore_settings_start_values);
