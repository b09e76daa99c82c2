// Panel bindings: which control shows which setting.  A panel lists its rows
//   const Binding PULSE_ROWS[] = {{PULSE_FREQ, current_freq}, {PULSE_DELAY, current_pulse_delay}};
// and the helpers below move values along them.  An apply reads the controls
// into entered values first and stores them in the settings only after its
// checks and driver calls, so that a refused entry changes no setting.
#pragma once

#include "connection.h"
#include "settings.h"

#include <array>
#include <span>
#include <tuple>
#include <variant>

// A setting of one of the four setting types, taken from the variable
// itself: a row cannot name a setting of another type than it holds.
using SettingText = char[SETTING_TEXT_LEN];
struct SettingRef {
    constexpr SettingRef(ViInt16& setting) : target(&setting) {}
    constexpr SettingRef(ViInt32& setting) : target(&setting) {}
    constexpr SettingRef(ViReal64& setting) : target(&setting) {}
    constexpr SettingRef(SettingText& setting) : target(&setting) {}

    std::variant<ViInt16*, ViInt32*, ViReal64*, SettingText*> target;
};

struct Binding {
    int control;
    SettingRef setting;
};
using Bindings = std::span<const Binding>;

inline constexpr int MAX_BOUND_CONTROLS = 16;

// Values read from the controls of a panel, by control, each of its
// setting's type.  Asking for a control that was not read, or for another
// type than its setting's, is a programming error: it stops the program
// with a message rather than hand back a made-up 0.
struct EnteredValues {
    using Text = std::array<char, SETTING_TEXT_LEN>;
    struct Value {
        int control;
        std::variant<ViInt16, ViInt32, ViReal64, Text> value;
    };
    Value values[MAX_BOUND_CONTROLS];
    int count = 0;

    ViInt16 int16(int control) const { return get<ViInt16>(control, "16-bit integer"); }
    ViInt32 int32(int control) const { return get<ViInt32>(control, "32-bit integer"); }
    ViReal64 real64(int control) const { return get<ViReal64>(control, "real number"); }
    const char* text(int control) const { return get<Text>(control, "text").data(); }

private:
    template <class T>
    const T& get(int control, const char* what) const
    {
        const Value& v = find(control, what);
        if (const T* value = std::get_if<T>(&v.value)) return *value;
        refuse(control, what);
    }
    const Value& find(int control, const char* what) const;
    [[noreturn]] static void refuse(int control, const char* what);
};

// Shows every setting in its control.
void show_settings(int panel, Bindings rows);
// Reads every control, by its setting's type, into `entered`.
void read_controls(int panel, Bindings rows, EnteredValues& entered);
// Stores the entered values in the settings.
void store_entered(Bindings rows, const EnteredValues& entered);
// Takes every setting as its entered value, as the controls showing the
// settings would give it (an apply without its panel: a recalled setup).
void read_settings(Bindings rows, EnteredValues& entered);

// Runs a driver query whose outputs are preset from the settings and stored
// in them only when it succeeds, so a failed query leaves them as they were:
//   check(query_into(kx7468k_sine_phase_query, current_sine_phase), ...);
// An output the caller does not keep may be a local variable.
template <class... Outputs>
ViStatus query_into(ViStatus (*query)(ViSession, Outputs*...), Outputs&... settings)
{
    std::tuple<Outputs...> values{settings...};
    const ViStatus status =
        std::apply([&](Outputs&... value) { return query(instrument_session, &value...); }, values);
    if (status >= VI_SUCCESS) std::tie(settings...) = values;
    return status;
}
