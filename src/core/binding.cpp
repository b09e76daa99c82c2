/*
 * Moves values between panel controls, settings and an EnteredValues buffer, following the rows a
 * panel binds. read_controls or read_settings fills the buffer, and store_entered later writes it
 * to the settings; show_settings goes straight from settings to controls. In each case std::visit
 * picks the code by the pointer type held in the row, so a value keeps its setting's type on the
 * way. Asking the buffer for a control or type it does not hold ends the program through stop.
 */
#include "binding.h"

#include "userint.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Merges several lambdas into one callable whose overloads std::visit chooses between; a setting
// type without a matching lambda fails to compile.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

[[noreturn]] void stop(const char* text)
{
    std::fputs(text, stderr);
    std::abort();
}

}  // namespace

const EnteredValues::Value& EnteredValues::find(int control, const char* what) const
{
    // The first match wins, so a control bound twice gets the value of its earlier row.
    for (int i = 0; i < count; ++i)
        if (values[i].control == control) return values[i];
    // refuse does not return, so no reference has to be made up here.
    refuse(control, what);
}

void EnteredValues::refuse(int control, const char* what)
{
    char text[128];
    std::snprintf(text, sizeof text, "kx7468fp: control %d was not read as a %s\n", control, what);
    stop(text);
}

void show_settings(int panel, Bindings rows)
{
    for (const Binding& row : rows)
        std::visit(
            Overloaded{[&](ViInt16* s) { SetCtrlVal(panel, row.control, *s); },
                       [&](ViInt32* s) { SetCtrlVal(panel, row.control, static_cast<int>(*s)); },
                       [&](ViReal64* s) { SetCtrlVal(panel, row.control, *s); },
                       [&](SettingText* s) { SetCtrlVal(panel, row.control, *s); }},
            row.setting.target);
}

void read_controls(int panel, Bindings rows, EnteredValues& entered)
{
    // Checked before the first write, because values has MAX_BOUND_CONTROLS places: 16 rows fit,
    // 17 stop the program.
    if (rows.size() > static_cast<std::size_t>(MAX_BOUND_CONTROLS))
        stop("kx7468fp: a panel binds more controls than an entry holds\n");
    entered.count = 0;
    for (const Binding& row : rows) {
        EnteredValues::Value& value = entered.values[entered.count++];
        value.control = row.control;
        // The pointer only selects the type here; the setting itself is neither read nor changed.
        std::visit(Overloaded{[&](ViInt16*) {
                                  ViInt16 number = 0;
                                  GetCtrlVal(panel, row.control, &number);
                                  value.value = number;
                              },
                              [&](ViInt32*) {
                                  // Read through an int and then converted, since ViInt32 need not
                                  // be the same type as int.
                                  int number = 0;
                                  GetCtrlVal(panel, row.control, &number);
                                  value.value = ViInt32{number};
                              },
                              [&](ViReal64*) {
                                  ViReal64 number = 0.0;
                                  GetCtrlVal(panel, row.control, &number);
                                  value.value = number;
                              },
                              [&](SettingText*) {
                                  EnteredValues::Text text{};
                                  GetCtrlVal(panel, row.control, text.data(),
                                             static_cast<int>(text.size()));
                                  value.value = text;
                              }},
                   row.setting.target);
    }
}

// Fills the buffer in the same layout as read_controls, so store_entered works on it unchanged.
void read_settings(Bindings rows, EnteredValues& entered)
{
    if (rows.size() > static_cast<std::size_t>(MAX_BOUND_CONTROLS))
        stop("kx7468fp: a panel binds more controls than an entry holds\n");
    entered.count = 0;
    for (const Binding& row : rows) {
        EnteredValues::Value& value = entered.values[entered.count++];
        value.control = row.control;
        std::visit(Overloaded{[&](ViInt16* s) { value.value = *s; },
                              [&](ViInt32* s) { value.value = *s; },
                              [&](ViReal64* s) { value.value = *s; },
                              [&](SettingText* s) {
                                  EnteredValues::Text text{};
                                  std::snprintf(text.data(), text.size(), "%s", *s);
                                  value.value = text;
                              }},
                   row.setting.target);
    }
}

void store_entered(Bindings rows, const EnteredValues& entered)
{
    for (const Binding& row : rows)
        std::visit(Overloaded{[&](ViInt16* s) { *s = entered.int16(row.control); },
                              [&](ViInt32* s) { *s = entered.int32(row.control); },
                              [&](ViReal64* s) { *s = entered.real64(row.control); },
                              [&](SettingText* s) {
                                  // s points to the whole array, so sizeof *s is SETTING_TEXT_LEN;
                                  // a longer text would be cut to fit and still terminated.
                                  std::snprintf(*s, sizeof *s, "%s", entered.text(row.control));
                              }},
                   row.setting.target);
}
