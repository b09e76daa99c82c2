#include "dispatch.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int FUNCTION_MODES = 8;
constexpr int STANDARD_WAVEFORMS = 10;  // 1 to 9; 0 is no row
constexpr int MODULATION_TYPES = 11;
constexpr int MAX_ROWS = MODULATION_TYPES;

constexpr int FIRST_ROW[] = {0, 1, 0};
constexpr int ROW_COUNT[] = {FUNCTION_MODES, STANDARD_WAVEFORMS, MODULATION_TYPES};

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
    return value >= FIRST_ROW[list] && value < ROW_COUNT[list];
}

ListFiller list_filler(int functionMode)
{
    return is_dispatch_row(FUNCTION_MODE_LIST, functionMode) ? fillers[functionMode] : nullptr;
}

void open_dispatched_panel(DispatchList list, int value)
{
    if (!is_dispatch_row(list, value)) return;
    if (openers[list][value]) openers[list][value]();
}
