// The program's entry and exit.
#pragma once

#include "callback.h"
// front_panel_main leaves the main panel (main_panel) behind when it returns;
// a caller that runs it more than once puts the program's state back with
// restore_start_values() in between.
#include "main_panel.h"
#include "start_values.h"

// Start-up: discovery, tables, main panel, then the event loop until quit.
// Returns 0, also when the operator declined the demonstration; 1 when the
// main panel cannot be loaded.
int front_panel_main(int argc, char* argv[]);

// Main-panel command: closes the session and ends the event loop.
int quit(FP_CALLBACK_ARGS);
