// The program's entry and exit.
#pragma once

#include "callback.h"

// Start-up: discovery, tables, main panel, then the event loop until quit.
// Returns 0, also when the operator declined the demonstration; 1 when the
// main panel cannot be loaded.
int front_panel_main(int argc, char* argv[]);

// Main-panel command: closes the session and ends the event loop.
int quit(FP_CALLBACK_ARGS);
