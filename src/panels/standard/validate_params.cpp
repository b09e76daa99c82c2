// The amplitude and offset check run before anything is programmed.
#include "standard_panels.h"

#include "check.h"
#include "connection.h"
#include "kx7468k.h"
#include "model_groups.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>

namespace {

// Each revision buffer must hold the longest text the driver writes there.
constexpr std::size_t REVISION_BUFFER_LEN = 40;
static_assert(KX7468K_REVISION_LEN <= static_cast<int>(REVISION_BUFFER_LEN));

constexpr double OUTPUT_LIMIT = 8.0;
constexpr double RANGE_80MV = 0.08;
constexpr double RANGE_800MV = 0.8;
constexpr double LAST_OLD_FIRMWARE = 1.5;

// The leading decimal number of a revision text, by the standard
// text-to-number rule; a text that does not begin with a number counts as 0.
// Read in the "C" locale: the Qt view sets the user's locale, whose decimal
// comma would read "1.51" as 1.
double revision_number(const char* text)
{
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return c_locale ? strtod_l(text, nullptr, c_locale) : 0.0;
}

}  // namespace

int validate_params(double amplitude, double offset)
{
    const double peak = amplitude / 2.0;
    const double excursion = std::fabs(offset) + peak;

    // Written so that a value that is not a number is refused too.
    if (!(OUTPUT_LIMIT >= excursion)) {
        MessagePopup("Amplitude/Offset Out of Range", " Amplitude/2 + |Offset| > 8.00  ");
        return -1;
    }
    if (lacks_firmware_range_rule()) return 0;
    if (demo_mode) return 0;

    char driverRevision[REVISION_BUFFER_LEN];
    char firmwareRevision[REVISION_BUFFER_LEN] = "1.6";
    SetWaitCursor(1);
    const ViStatus status =
        kx7468k_revision_query(instrument_session, driverRevision, firmwareRevision);
    SetWaitCursor(0);
    // After a failed query the values are accepted without the range rule.
    if (check(status, "Revision Query Error", "reading the firmware revision", LEAVE_OFF)) return 0;
    firmwareRevision[REVISION_BUFFER_LEN - 1] = '\0';
    if (revision_number(firmwareRevision) > LAST_OLD_FIRMWARE) return 0;

    // Old firmware: the 80 mV and 800 mV ranges hold the offset too.
    if (peak <= RANGE_80MV) {
        if (excursion > RANGE_80MV) {
            MessagePopup("Amplitude/Offset 80 mV Range Error", "Amplitude/2 + |Offset| > 0.080 ");
            return -1;
        }
        return 0;
    }
    if (peak <= RANGE_800MV) {
        if (excursion > RANGE_800MV) {
            MessagePopup("Amplitude/Offset 800 mV Range Error", "Amplitude/2 + |Offset| > 0.800 ");
            return -1;
        }
        return 0;
    }
    return 0;
}
