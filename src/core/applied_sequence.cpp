/*
 * Keeps a copy of the sequence steps from before the first unapplied edit and answers with it
 * until the tables count as applied.
 */
#include "applied_sequence.h"

#include "settings.h"
#include "start_values.h"

#include <algorithm>

namespace {

AppliedSteps table_steps()
{
    AppliedSteps steps;
    // Clamped to keep the loop inside the tables: a negative count gives no steps, 3 gives entries
    // 0 to 2.
    const int count = std::clamp<int>(current_seq_max_step, 0, TABLE_ENTRIES);
    steps.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        steps.push_back({seq_table_seg[i], seq_table_repeat[i]});
    return steps;
}

void forget_pending_edits() { pending_sequence_edits().reset(); }

}  // namespace

std::optional<AppliedSteps>& pending_sequence_edits()
{
    static std::optional<AppliedSteps> kept;
    return kept;
}

AppliedSteps applied_sequence()
{
    return pending_sequence_edits() ? *pending_sequence_edits() : table_steps();
}

void note_sequence_edit()
{
    // Later edits find the copy and leave it alone; an empty copy still counts as one.
    if (!pending_sequence_edits()) pending_sequence_edits() = table_steps();
}

void note_applied_sequence() { forget_pending_edits(); }

FP_REGISTER_START_VALUES(applied_sequence, forget_pending_edits);
