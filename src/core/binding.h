// Panel bindings: which control shows which setting.  A panel lists its rows
//   const Binding PULSE_ROWS[] = {{PULSE_FREQ, current_freq}, {PULSE_DELAY, current_pulse_delay}};
// and the helpers below move values along them.  An apply reads the controls
// into entered values first and stores them in the settings only after its
// checks and driver calls, so that a refused entry changes no setting.
#pragma once

#include "connection.h"
#include "settings.h"

#include <span>
#include <tuple>

enum class SettingType { Int16, Int32, Real64, Text };

// A setting of one of the four setting types, taken from the variable itself.
struct SettingRef {
    constexpr SettingRef(ViInt16& setting) : type(SettingType::Int16), target(&setting) {}
    constexpr SettingRef(ViInt32& setting) : type(SettingType::Int32), target(&setting) {}
    constexpr SettingRef(ViReal64& setting) : type(SettingType::Real64), target(&setting) {}
    constexpr SettingRef(char (&setting)[SETTING_TEXT_LEN])
        : type(SettingType::Text), target(setting)
    {
    }

    SettingType type;
    void* target;
};

struct Binding {
    int control;
    SettingRef setting;
};
using Bindings = std::span<const Binding>;

inline constexpr int MAX_BOUND_CONTROLS = 16;

// Values read from the controls of a panel, by control.
struct EnteredValues {
    struct Value {
        int control;
        SettingType type;
        ViInt16 int16;
        ViInt32 int32;
        ViReal64 real64;
        char text[SETTING_TEXT_LEN];
    };
    Value values[MAX_BOUND_CONTROLS];
    int count = 0;

    // The value entered in `control`; 0 or "" for a control not read.
    ViInt16 int16(int control) const;
    ViInt32 int32(int control) const;
    ViReal64 real64(int control) const;
    const char* text(int control) const;

private:
    const Value* find(int control) const;
};

// Shows every setting in its control.
void show_settings(int panel, Bindings rows);
// Reads every control, by its setting's type, into `entered`.
void read_controls(int panel, Bindings rows, EnteredValues& entered);
// Stores the entered values in the settings.
void store_entered(Bindings rows, const EnteredValues& entered);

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
