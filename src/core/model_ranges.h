// The ranges of the entry fields that follow the model: the resource file
// gives the family's widest, and a panel narrows them on opening to what the
// driver's model table knows of the connected model (the demonstration runs
// as a 7468K).  The panels' own checks still run on apply.
#pragma once

// Sets the minimum and maximum of the model-dependent fields of `panel`,
// loaded from `resourceId`; a model the table does not know keeps the
// resource's ranges.
void show_model_ranges(int panel, int resourceId);
