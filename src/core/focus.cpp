/*
 * Moves the input focus of a panel to one control.
 */
#include "focus.h"

#include "userint.h"

void focus_first_control(int panel, int control) { SetActiveCtrl(panel, control); }
