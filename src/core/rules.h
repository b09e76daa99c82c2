// Settings derived from others, one rule each.
#pragma once

#include "visa.h"

// An ASCII waveform line holds 16 points in the wide format mode, else 10.
ViInt32 ascii_num_points_for(ViInt16 formatMode);
