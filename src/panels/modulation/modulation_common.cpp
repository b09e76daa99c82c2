/*
 * Holds the driver calls that the modulation panels share: reading the carrier frequency and
 * baseline into the settings, and sending mode, type and carrier to the generator. The sending
 * calls use the one instrument_session and pass their status to check with the error texts. None
 * of them touches the mode and type settings; record_modulation does that, without a driver call.
 */
#include "modulation_common.h"

#include "connection.h"
#include "file_names.h"
#include "focus.h"
#include "kx7468k.h"
#include "lifecycle.h"
#include "main_panel.h"

#include <string>

// ---------------------------------------------------------------------------

void query_carrier()
{
    check(query_into(kx7468k_query_carrier_frequency, current_carrier_frequency),
          "Carrier Frequency Query Error", "reading carrier frequency ", BACK_ON);
    // Asked whatever became of the frequency query, since the result of the first check goes
    // unused.
    check(query_into(kx7468k_query_carrier_baseline, current_baseline),
          "Carrier Baseline Query Error", "reading carrier baseline ", BACK_ON);
}

void select_modulation_mode()
{
    check(kx7468k_select_waveform_mode(instrument_session, MODULATION_MODE),
          "Select Function Mode  Modulation Error", "selecting the modulation mode", BACK_ON);
}

void select_modulation_type(ViInt16 type, const char* title, const char* phrase)
{
    check(kx7468k_set_modulation_type(instrument_session, type), title, phrase, BACK_ON);
}

void set_carrier(double frequency, ViInt16 baseline, const char* baselineTitle)
{
    check(kx7468k_set_carrier_frequency(instrument_session, frequency),
          "Set Carrier Frequency Error", "setting carrier frequency", BACK_ON);
    check(kx7468k_set_carrier_baseline(instrument_session, baseline), baselineTitle,
          "setting carrier baseline", BACK_ON);
}

void record_modulation(ViInt16 type)
{
    current_function_mode = MODULATION_MODE;
    current_modulation_type = type;
}
