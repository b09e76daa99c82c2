/*
 * Reports negative statuses and tells the caller; zero and positive ones, VISA's warnings
 * included, pass silently.
 */
#include "check.h"

#include "report_error.h"
#include "userint.h"

bool check(ViStatus status, const char* title, const char* phrase, CursorAfterReport cursor)
{
    if (status >= VI_SUCCESS) return false;
    ReportError(title, phrase, status);
    if (cursor == CursorAfterReport::BackOn) SetWaitCursor(1);
    return true;
}
