// Discovery: finds the supported generators on the bus, lets the operator
// pick one when there are several, connects to it, or falls back to the
// demonstration.
#pragma once

#include "visa.h"

// 0 = go on (connected, or demonstration accepted); -1 = the operator
// declined the demonstration and the program is to end.
int autoconnect();

// 1 when the resource is a supported generator (manufacturer 3412, a model
// code of the family), else 0.
int is_746X(const char* descriptor);

// Opens a driver session on `descriptor`, switches the output off and reads
// the model, then removes `selectionPanel` (0 = none).  When the
// initialisation fails, the panel is removed after the error popup and the
// demonstration is offered.  A failed identity query is reported and leaves
// the model empty; the connection stands.
int connect_to_descriptor(const char* descriptor, int selectionPanel);

// 0 = demonstration accepted, -1 = declined.
int run_demo_mode_query();

// Removes leading and trailing white space in place.
void trim_spaces(char* text);

// Channel count of a model text; any 7400 text is rewritten to "7400".
ViInt16 get_channel_count(char* model);
