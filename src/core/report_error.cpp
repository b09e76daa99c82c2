/*
 * Counts and displays driver errors; callers detect a failure by reading errors_reported() before
 * and after their calls, so the count only grows.
 */
#include "report_error.h"

#include "connection.h"
#include "kx7468k.h"
#include "userint.h"

#include <cstdio>

// At most 80 characters of driverText are shown; a status of -1 reads "-1 (FFFFFFFF)".
void compose_error_text(char* buffer, std::size_t size, const char* phrase, ViStatus status,
                        const char* driverText)
{
    // snprintf cuts a message that would not fit instead of overrunning it.
    std::snprintf(buffer, size, "Error while %s\nError code = %d (%X)\nError Message = '%-.80s'\n",
                  phrase ? phrase : "", static_cast<int>(status), static_cast<unsigned>(status),
                  driverText);
}

namespace {
int reported = 0;
}

int errors_reported() { return reported; }

int ReportError(const char* title, const char* phrase, ViStatus status)
{
    ++reported;
    char driverText[KX7468K_ERROR_MESSAGE_LEN] = "";
    char message[512];

    SetWaitCursor(1);
    kx7468k_error_message(instrument_session, status, driverText);
    // Ensures a terminator even if the driver filled the whole buffer, since the text is formatted
    // as a string next.
    driverText[sizeof driverText - 1] = '\0';
    SetWaitCursor(0);
    compose_error_text(message, sizeof message, phrase, status, driverText);
    userint::next_popup_tone(userint::PopupTone::Error);
    MessagePopup(title, message);
    return -1;
}
