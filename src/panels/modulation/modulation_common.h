// The pattern every modulation panel follows: open (queries, show, modal
// wait, refresh), apply (focus, read, data-file check, driver calls in the
// panel's order, store), browse for a data file, and the carrier calls
// with their shared texts.  A panel is a ModulationPanel row; its queries
// and calls stay explicit in its own functions.
#pragma once

#include "binding.h"
#include "check.h"
#include "codes.h"
#include "connection.h"
#include "file_names.h"
#include "settings.h"
#include "visa.h"

// The modulation panels go on talking to the generator after a failed
// call, so the busy cursor comes back on after each report.
inline constexpr CursorAfterReport MODULATION_CURSOR = CursorAfterReport::BackOn;

// The panels with a data-file box give the focus to control 3 on apply.
inline constexpr int DATA_FILE_FOCUS = 3;

struct ModulationPanel {
    int resource;
    int (*wait)(int);
    Bindings rows;
    int focus;                // the control apply makes active
    const DataFile* file;     // nullptr: no data-file box
    void (*query)();          // opening: the queries, in order
    void (*show)(int panel);  // opening: model-dependent dimming, or none
    // apply: the driver calls in order; `fileName` is empty when none is named
    void (*program)(const EnteredValues& entered, const char* fileName);
    // apply: what it records besides the bound values (mode, type, ...)
    void (*record)(const EnteredValues& entered);
};

int open_modulation_panel(const ModulationPanel& panel);
int apply_modulation_panel(const ModulationPanel& panel, int panelHandle, int event);

// Shared calls and their texts.
void query_carrier();
void select_modulation_mode();
void select_modulation_type(ViInt16 type, const char* title, const char* phrase);
void set_carrier(double frequency, ViInt16 baseline,
                 const char* baselineTitle = "Set Carrier Baseline Error");
// Records function mode 4 and the type.
void record_modulation(ViInt16 type);

// The types with a code and a data file: own parameters, the file when one
// is named, then mode, type and carrier; each is a TypedKind row.
struct TypedKind {
    ViInt16 type;
    bool carrierFirst;  // FM and FSK ask the carrier first; ASK, PSK and hopping last
    void (*ownQueries)();
    void (*ownCalls)(const EnteredValues& entered);
    ViStatus (*load)(ViSession, ViConstString);
    const char* loadTitle;
    const char* loadPhrase;
    const char* typeTitle;
    const char* typePhrase;
    int carrierFrequency, baseline;  // controls
};

template <const TypedKind& kind>
void typed_query()
{
    if (kind.carrierFirst) query_carrier();
    kind.ownQueries();
    if (!kind.carrierFirst) query_carrier();
}

template <const TypedKind& kind>
void typed_program(const EnteredValues& in, const char* fileName)
{
    kind.ownCalls(in);
    if (fileName[0] != '\0')
        check(kind.load(instrument_session, fileName), kind.loadTitle, kind.loadPhrase,
              MODULATION_CURSOR);
    select_modulation_mode();
    select_modulation_type(kind.type, kind.typeTitle, kind.typePhrase);
    set_carrier(in.real64(kind.carrierFrequency), in.int16(kind.baseline));
}

template <const TypedKind& kind>
void typed_record(const EnteredValues&)
{
    record_modulation(kind.type);
}

template <const TypedKind& kind>
constexpr ModulationPanel typed_panel(int resource, int (*wait)(int), Bindings rows,
                                      const DataFile& file)
{
    return {resource,
            wait,
            rows,
            DATA_FILE_FOCUS,
            &file,
            typed_query<kind>,
            nullptr,
            typed_program<kind>,
            typed_record<kind>};
}
