// What the arbitrary-mode and Lumetra panels share: the opening queries.
#pragma once

#include "visa.h"

#include "check.h"
#include "codes.h"

// Queries amplitude, offset, sample clock, its source and the active
// segment, then (models with resolution control) the resolution and the
// shared flag, into the settings; `resolution` receives the resolution, 0
// on the models without it.  A failed query is reported and leaves its
// setting as it was.
void query_arbitrary_settings(ViInt32& resolution);
