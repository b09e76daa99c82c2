// The wait notice (resource 33): shown while the sweep waits for the
// generator.  It says what is under way, how far the wait has come and how
// long is left, and is kept up to date by the toolkit's busy tick while the
// program sits in Delay or in a slow VISA read.
#pragma once

// Loads the notice into sweep_wait_panel, centres, undims and displays it.
// `totalSeconds` is the length of every wait still to come.
void show_sweep_wait(double totalSeconds);
// A new stretch of the wait begins: `what` is under way, for `seconds`.
void sweep_wait_step(const char* what, double seconds);
// The stretch's own time starts now (its call has returned; its pause begins).
void sweep_wait_restart_step();
// Discards the notice.
void discard_sweep_wait();
