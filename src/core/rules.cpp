/*
 * Treats any nonzero format mode as wide when deriving settings.
 */
#include "rules.h"

ViInt32 ascii_num_points_for(ViInt16 formatMode) { return formatMode != 0 ? 16 : 10; }
