#include "standard_common.h"

#include "kx7468k.h"
#include "report_error.h"
#include "settings.h"
#include "userint.h"

#include <cmath>
#include <limits>

bool report_failure(ViStatus status, const char* title, const char* phrase)
{
    if (status >= 0) return false;
    ReportError(title, phrase, status);
    SetWaitCursor(1);
    return true;
}

void query_output_settings(const char* phrase)
{
    ViReal64 amplitude = current_ampl;
    ViReal64 frequency = current_freq;
    ViReal64 offset = current_offset;
    ViInt16 filterType = current_filter_type;  // not used here
    const ViStatus status =
        kx7468k_status_query(instrument_session, &amplitude, &frequency, &offset, &filterType);
    if (report_failure(status, "Status Query Error", phrase)) return;
    current_freq = frequency;
    current_ampl = amplitude;
    current_offset = offset;
}

void show_output_settings(int panel, int freqCtrl, int amplCtrl, int offsetCtrl)
{
    SetCtrlVal(panel, freqCtrl, current_freq);
    SetCtrlVal(panel, amplCtrl, current_ampl);
    SetCtrlVal(panel, offsetCtrl, current_offset);
}

ViInt16 truncate_to_int16(double value)
{
    constexpr double lowest = std::numeric_limits<ViInt16>::min();
    constexpr double highest = std::numeric_limits<ViInt16>::max();
    if (std::isnan(value)) return 0;
    if (value <= lowest) return std::numeric_limits<ViInt16>::min();
    if (value >= highest) return std::numeric_limits<ViInt16>::max();
    return static_cast<ViInt16>(value);  // the conversion truncates toward zero
}
