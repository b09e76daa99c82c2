// One rule for every driver and VISA call: a negative status is reported in
// the error popup, and the caller goes on.
#pragma once

#include "visa.h"

// The popup turns the busy cursor off.  A caller that goes on talking to the
// generator after the report asks for it back; one that is done leaves it off.
enum class CursorAfterReport { LeaveOff, BackOn };
// The two values by the names every caller uses.
inline constexpr CursorAfterReport BACK_ON = CursorAfterReport::BackOn;
inline constexpr CursorAfterReport LEAVE_OFF = CursorAfterReport::LeaveOff;

// Reports a failed call (negative status) with its title and "while" phrase.
// Returns true when the call failed.
bool check(ViStatus status, const char* title, const char* phrase, CursorAfterReport cursor);
