// The pattern every modulation panel follows: open (queries, show, modal
// wait, refresh), apply (focus, read, data-file check, driver calls in the
// panel's order, store), browse for a data file, and the carrier calls
// with their shared texts.  A panel is a DialogPanel row (dialog.h); its queries
// and calls stay explicit in its own functions.
#pragma once

#include "binding.h"
#include "check.h"
#include "codes.h"
#include "connection.h"
#include "dialog.h"
#include "file_names.h"
#include "lifecycle.h"
#include "main_panel.h"
#include "settings.h"
#include "visa.h"

// The panels with a data-file box give the focus to control 3 on apply.
inline constexpr int DATA_FILE_FOCUS = 3;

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
    void (*ownCalls)(const Applied& in);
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
void typed_program(const Applied& in)
{
    kind.ownCalls(in);
    if (!in.fileName.empty())
        check(kind.load(instrument_session, in.fileName.c_str()), kind.loadTitle, kind.loadPhrase,
              BACK_ON);
    select_modulation_mode();
    select_modulation_type(kind.type, kind.typeTitle, kind.typePhrase);
    set_carrier(in.real64(kind.carrierFrequency), in.int16(kind.baseline));
}

template <const TypedKind& kind>
void typed_record(const Applied&)
{
    record_modulation(kind.type);
}

// The row of a modulation panel: opened from the main panel, which is
// refreshed when it closes.
constexpr DialogPanel modulation_row(int resource, int (*wait)(int), Bindings rows)
{
    return {.resource = resource,
            .handle = &modulation_panel,
            .parent = &main_panel,
            .wait = wait,
            .rows = rows,
            .closed = refresh_main_panel};
}

template <const TypedKind& kind>
DialogPanel typed_panel(int resource, int (*wait)(int), Bindings rows, const DataFile& file)
{
    DialogPanel row = modulation_row(resource, wait, rows);
    row.file = &file;
    row.query = typed_query<kind>;
    row.focus = DATA_FILE_FOCUS;
    row.program = typed_program<kind>;
    row.record = typed_record<kind>;
    return row;
}
