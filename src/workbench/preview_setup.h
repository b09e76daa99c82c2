// The output preview's input from the program's settings: what the generator
// was last told (the applied setup), the sequence table and the files the
// arbitrary panels loaded into segments.
#pragma once

#include "preview.h"

#include <optional>
#include <string>

namespace fp::workbench {

// The applied setup of the active channel.  Each call also notes a waveform
// file newly applied since the last call as the data of the segment it went
// to, so a sequence of segments loaded while the program runs shows them all.
preview::Setup applied_preview_setup();

// While a dialog panel is open, the setup its entered values would make once
// applied: the panel's rows stored and its mode recorded as its apply does,
// without the apply's checks or driver calls, and without changing any
// setting.  None when no panel is open.
std::optional<preview::Setup> entered_preview_setup();

// What the window says it shows: the channel (on a two-channel 7400), the
// model, demonstration or connected.
std::string preview_caption();

// Forgets the segments' files (a new connection, a test).
void forget_segment_files();

}  // namespace fp::workbench
