// The active segment, as the arbitrary AM panel reads it: the segment that
// TRAC:DATA reaches.
#include "driver.h"

using namespace kx7468k::detail;

ViStatus kx7468k_query_active_segment(ViSession session, ViInt16* segment)
{
    return query_values("kx7468k_query_active_segment", session,
                        {integer_out("segment", segment, cmd::trace_select, 1, int16_max)});
}
