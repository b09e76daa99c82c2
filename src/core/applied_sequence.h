// The sequence as the generator was last given it.  The sequence panel's
// step edits go into the in-memory tables at once and reach the generator
// only with its apply: until then the steps applied are kept aside.
#pragma once

#include "visa.h"

#include <optional>
#include <vector>

struct AppliedStep {
    ViInt32 segment;
    ViInt32 repeat;
};
using AppliedSteps = std::vector<AppliedStep>;

// The steps applied: those kept aside while edits are pending, else the
// first current_seq_max_step steps of the tables.
AppliedSteps applied_sequence();

// Before a step edit: the first since the tables were applied keeps the
// steps as they are aside.
void note_sequence_edit();
// The tables are what the generator has (the apply, start-up, a deletion):
// nothing is pending.
void note_applied_sequence();

// The steps kept aside, none when no edit is pending (saved and put back by
// the output preview, which runs an apply's record only to see its result).
std::optional<AppliedSteps>& pending_sequence_edits();
