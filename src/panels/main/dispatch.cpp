/*
 * Keeps two tables, panel openers by list and code and list fillers by function mode, which static
 * registration objects fill at start-up and the main panel's callbacks read later. Codes serve
 * directly as indexes, so is_dispatch_row guards both writing and reading. A registration with a
 * wrong code aborts the program, while a wrong code at run time is ignored.
 */
#include "dispatch.h"

#include "codes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// Each list's codes run from FIRST_ROW to ROW_END - 1 (the codes table).
constexpr int FIRST_ROW[] = {first_code(FUNCTION_MODE_ROWS), first_code(STANDARD_WAVEFORM_ROWS),
                             first_code(MODULATION_TYPE_ROWS)};
// FIRST_ROW and ROW_END are indexed by DispatchList, so their entries must keep the order of that
// enum.
constexpr int ROW_END[] = {code_end(FUNCTION_MODE_ROWS), code_end(STANDARD_WAVEFORM_ROWS),
                           code_end(MODULATION_TYPE_ROWS)};
constexpr int FUNCTION_MODES = ROW_END[FUNCTION_MODE_LIST];
constexpr int MAX_ROWS = *std::max_element(std::begin(ROW_END), std::end(ROW_END));

// Filled by the registrations before main; plain arrays, so they are empty
// before the first one runs whatever the order of initialisation.
PanelOpener openers[3][MAX_ROWS];
ListFiller fillers[FUNCTION_MODES];

void refuse_registration(const char* what, int value)
{
    std::fprintf(stderr, "kx7468fp: %s %d is no row of its list\n", what, value);
    std::abort();
}

}  // namespace

DispatchRegistration::DispatchRegistration(DispatchList list, int value, PanelOpener opener)
{
    if (!is_dispatch_row(list, value)) refuse_registration("panel opener for", value);
    // A second registration for the same row replaces the first without notice.
    openers[list][value] = opener;
}

DispatchRegistration::DispatchRegistration(int functionMode, ListFiller filler)
{
    if (!is_dispatch_row(FUNCTION_MODE_LIST, functionMode))
        refuse_registration("list filler for function mode", functionMode);
    fillers[functionMode] = filler;
}

bool is_dispatch_row(DispatchList list, int value)
{
    return value >= FIRST_ROW[list] && value < ROW_END[list];
}

ListFiller list_filler(int functionMode)
{
    return is_dispatch_row(FUNCTION_MODE_LIST, functionMode) ? fillers[functionMode] : nullptr;
}

void open_dispatched_panel(DispatchList list, int value)
{
    if (!is_dispatch_row(list, value)) return;
    // A valid row with no registered opener is still a null pointer, and nothing opens.
    if (openers[list][value]) openers[list][value]();
}
