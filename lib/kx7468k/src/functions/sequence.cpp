// Sequences and the segment table: the three download forms of a sequence
// table, its deletion and the active sequence, the segment table and the
// active segment.  Tables travel in one message each: as a text list, or as
// a block of little-endian binary entries.
#include "driver.h"

#include <bit>
#include <cstring>
#include <type_traits>

using namespace kx7468k::detail;

namespace {

// Bytes one step takes in the binary form: segment (16 bits) and repeat
// count (32 bits), the segments of all steps first, then the repeat counts;
// one segment length of the segment table takes 32 bits.  All little-endian,
// so on a little-endian host a block is its arrays copied as they are.
constexpr std::size_t binary_step_size = 6;
// Must stay equal to sizeof(ViInt32), as binary_step_size must stay equal to sizeof(ViInt16) +
// sizeof(ViInt32): the block builders size their buffers with these constants, while put_le
// advances by sizeof(T).
constexpr std::size_t segment_entry_size = 4;
// How many entries of an array the trace shows before "...".
constexpr int traced_entries = 8;

// Runs on arguments that nobody has checked yet. A zero or negative count gives "[]", because
// shown_count takes the count itself and the loop body never runs. Otherwise the first min(count,
// 8) values are read, so the caller's array must really hold that many.
template <class T>
std::string array_arg(const T* values, int count)
{
    // A null array has to be caught before the loop, since the trace text is built even for calls
    // that are then refused with a parameter error.
    if (!values) return "NULL";
    std::string text = "[";
    const int shown_count = count < traced_entries ? count : traced_entries;
    for (int i = 0; i < shown_count; ++i) {
        if (i > 0) text += ',';
        text += format_integer(static_cast<long long>(values[i]));
    }
    // Eight values are printed whole; nine print the first eight and then ",...".
    if (count > shown_count) text += ",...";
    text += ']';
    return text;
}

// `count` values of `width` bytes each into bytes[at...], little-endian.
template <class T>
void put_le(std::string& bytes, std::size_t at, const T* values, std::size_t count)
{
    // Both branches produce the same bytes. Neither one enlarges the string, so the caller must
    // already have given it at least at + count * sizeof(T) bytes.
    if constexpr (std::endian::native == std::endian::little) {
        // A byte copy needs no alignment at the target, which matters for the repeat counts: after
        // a single 16-bit segment they start at byte 2.
        std::memcpy(bytes.data() + at, values, count * sizeof(T));
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            // The shifts work on the unsigned bit pattern, so negative values come out in two's
            // complement: -2 in 16 bits is 0xFFFE and is stored as FE, then FF.
            const auto value = static_cast<std::make_unsigned_t<T>>(values[i]);
            for (std::size_t b = 0; b < sizeof(T); ++b)
                bytes[at + i * sizeof(T) + b] = static_cast<char>((value >> (8 * b)) & 0xFFu);
        }
    }
}

// "<steps>,<segment>,<repeat>[,<mode>],..." after the header.
std::string sequence_list(const Command& c, ViInt16 steps, const ViInt16* segments,
                          const ViInt32* repeats, const ViUInt8* modes)
{
    // Unlike the binary block, the list keeps the numbers of one step together. Segments 1, 2 with
    // repeats 10, 5 give "2,1,10,2,5" after the header; with modes 0, 1 they give
    // "2,1,10,0,2,5,1". A null modes pointer selects the shorter form.
    std::string message = setting(c, format_integer(steps));
    // An estimate that saves reallocations, not a limit: the longest step without a mode,
    // ",32767,2147483647", takes 17 characters and the string then grows by itself. The cast needs
    // a positive step count, because a negative one would become a huge size.
    message.reserve(message.size() + static_cast<std::size_t>(steps) * (modes ? 16 : 14));
    for (int i = 0; i < steps; ++i) {
        message += ',';
        message += format_integer(segments[i]);
        message += ',';
        message += format_integer(repeats[i]);
        if (modes) {
            message += ',';
            message += format_integer(modes[i]);
        }
    }
    return message;
}

// A table download: the session, the step count and the arrays are checked
// in argument order before anything is sent.
template <class Body>
ViStatus table_call(const char* name, ViSession session, std::vector<std::string>&& traced,
                    ViStatus argument_problem, Body&& body)
{
    // The argument check has already been made by the caller, but its result is only looked at
    // once the session has been accepted. A bad session is therefore reported ahead of a bad
    // array, although both were known to be wrong.
    return observed(
        name, std::move(traced),
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                // VISA errors are negative, so this stops on errors only. The body runs after this
                // line and may use the arrays and the step count without testing them again.
                if (argument_problem < VI_SUCCESS) return argument_problem;
                return body(link);
            });
        },
        no_outputs);
}

// Returns the first problem found. The numbers are positions in the public call with the session
// as 1, so steps is 2 and modes is 5. The pointers are only compared with null, hence const void*;
// the values in the arrays are not looked at.
ViStatus sequence_arguments(ViInt16 steps, const void* segments, const void* repeats,
                            const void* modes, bool with_modes)
{
    // Refusing zero and negative counts here is what lets sequence_list and sequence_block cast
    // the count to std::size_t.
    if (steps < 1) return parameter_error(2);
    if (!segments) return parameter_error(3);
    if (!repeats) return parameter_error(4);
    // The flag tells a forgotten modes array from a form that has none: both arrive here as a null
    // pointer.
    if (with_modes && !modes) return parameter_error(5);
    return VI_SUCCESS;
}

// Gives the first four arguments in call order. It takes them as they came, so a refused call
// still shows its null pointers and bad counts in the trace.
std::vector<std::string> sequence_trace(ViSession session, ViInt16 steps, const ViInt16* segments,
                                        const ViInt32* repeats)
{
    return {arg(session), arg(steps), array_arg(segments, steps), array_arg(repeats, steps)};
}

}  // namespace

// The blocks of the binary forms.  Reached by the library's benchmark
// through its own declaration there.
namespace kx7468k::detail {
// Three steps make 18 bytes: the segments in bytes 0 to 5, the repeat counts in bytes 6 to 17. The
// count must be positive, the arrays non-null and at least that long; the function relies on its
// caller for this.
std::string sequence_block(ViInt16 steps, const ViInt16* segments, const ViInt32* repeats)
{
    const auto count = static_cast<std::size_t>(steps);
    // The string gets its full size first because put_le writes in place.
    std::string bytes(count * binary_step_size, '\0');
    put_le(bytes, 0, segments, count);
    put_le(bytes, count * sizeof(ViInt16), repeats, count);
    return bytes;
}

// Holds the lengths alone, with no count in front: three lengths make 12 bytes. Like
// sequence_block it expects a checked, positive count.
std::string segment_table_block(ViInt16 count, const ViInt32* lengths)
{
    std::string bytes(static_cast<std::size_t>(count) * segment_entry_size, '\0');
    put_le(bytes, 0, lengths, static_cast<std::size_t>(count));
    return bytes;
}
}  // namespace kx7468k::detail

// ---------------------------------------------------------------------------
// Sequence downloads

ViStatus kx7468k_define_sequence(ViSession session, ViInt16 steps, const ViInt16 segments[],
                                 const ViInt32 repeats[])
{
    // The trace and the argument check are evaluated before table_call starts, but the message is
    // built inside the lambda, so sequence_list never sees refused arguments. The same null stands
    // for the modes in the check and in the list.
    return table_call(
        "kx7468k_define_sequence", session, sequence_trace(session, steps, segments, repeats),
        sequence_arguments(steps, segments, repeats, nullptr, false), [&](Link& link) {
            return link.command(
                sequence_list(cmd::sequence_define, steps, segments, repeats, nullptr));
        });
}

ViStatus kx7468k_define_sequence_adv(ViSession session, ViInt16 steps, const ViInt16 segments[],
                                     const ViInt32 repeats[], const ViUInt8 modes[])
{
    std::vector<std::string> traced = sequence_trace(session, steps, segments, repeats);
    // Appended last so that the trace follows the order of the parameters; sequence_trace covers
    // only the four that the three download forms share.
    traced.push_back(array_arg(modes, steps));
    return table_call("kx7468k_define_sequence_adv", session, std::move(traced),
                      sequence_arguments(steps, segments, repeats, modes, true), [&](Link& link) {
                          // This form has its own command, because each step carries three numbers
                          // instead of two.
                          return link.command(sequence_list(cmd::sequence_define_advance, steps,
                                                            segments, repeats, modes));
                      });
}

ViStatus kx7468k_load_sequence_binary(ViSession session, ViInt16 steps, const ViInt16 segments[],
                                      const ViInt32 repeats[])
{
    return table_call(
        "kx7468k_load_sequence_binary", session, sequence_trace(session, steps, segments, repeats),
        sequence_arguments(steps, segments, repeats, nullptr, false), [&](Link& link) -> ViStatus {
            // Tested before the block is built, so a model without the binary form costs neither
            // the copy nor a transfer. The argument check in table_call comes earlier still: a
            // null array is reported as such on such a model too.
            KX_TRY(require(link, Capability::binary_sequence));
            return link.set_block(cmd::sequence_data, sequence_block(steps, segments, repeats));
        });
}

// ---------------------------------------------------------------------------
// Deletion, the active sequence, playing

ViStatus kx7468k_delete_sequence(ViSession session, ViInt16 sequence)
{
    // The range starts at 0 here, while selecting a sequence starts at 1. The two limits differ on
    // purpose of the commands and should not be merged into one constant.
    return set_values("kx7468k_delete_sequence", session,
                      {integer_in(cmd::sequence_delete, sequence, 0, int16_max)});
}

ViStatus kx7468k_set_active_sequence(ViSession session, ViInt16 sequence)
{
    return set_values("kx7468k_set_active_sequence", session,
                      {integer_in(cmd::sequence_select, sequence, 1, int16_max)});
}

ViStatus kx7468k_query_active_sequence(ViSession session, ViInt16* sequence)
{
    // Uses the same command and the same limits as the setter above; a change to one range has to
    // be made in both.
    return query_values("kx7468k_query_active_sequence", session,
                        {integer_out("sequence", sequence, cmd::sequence_select, 1, int16_max)});
}

ViStatus kx7468k_output_sequence_waveform(ViSession session, ViReal64 sampleClock,
                                          ViReal64 amplitude, ViReal64 offset, ViInt16 advanceMode)
{
    // Sets the sample clock, the level and the advance mode, but names no sequence. Which one is
    // meant is set separately, with kx7468k_set_active_sequence.
    return set_values("kx7468k_output_sequence_waveform", session,
                      {real_in(cmd::sample_clock, sampleClock), real_in(cmd::amplitude, amplitude),
                       real_in(cmd::offset, offset),
                       integer_in(cmd::sequence_advance, advanceMode, 0, 3)});
}

ViStatus kx7468k_sequence_mode_query(ViSession session, ViInt16* advanceMode)
{
    // Reads back what kx7468k_output_sequence_waveform sends as its last value, with the same
    // limits of 0 to 3.
    return query_values("kx7468k_sequence_mode_query", session,
                        {integer_out("advanceMode", advanceMode, cmd::sequence_advance, 0, 3)});
}

ViStatus kx7468k_set_sequence_sync_type(ViSession session, ViInt16 syncType)
{
    return set_values("kx7468k_set_sequence_sync_type", session,
                      {integer_in(cmd::sequence_sync_type, syncType, 0, 1)});
}

ViStatus kx7468k_query_sequence_sync_type(ViSession session, ViInt16* syncType)
{
    return query_values("kx7468k_query_sequence_sync_type", session,
                        {integer_out("syncType", syncType, cmd::sequence_sync_type, 0, 1)});
}

// ---------------------------------------------------------------------------
// Segments

ViStatus kx7468k_set_active_segment(ViSession session, ViInt16 segment)
{
    // Segment numbers start at 1, so 0 and negative numbers fall outside the range. The upper
    // limit is the largest value the parameter type can hold.
    return set_values("kx7468k_set_active_segment", session,
                      {integer_in(cmd::trace_select, segment, 1, int16_max)});
}

ViStatus kx7468k_load_segment_binary(ViSession session, ViInt16 count, const ViInt32 lengths[])
{
    // Follows the same path as the sequence downloads, with its own check because there is only
    // one array: the count is tested first and reported as parameter 2, a null array as parameter
    // 3. The trace is built before that, which array_arg allows for.
    return table_call("kx7468k_load_segment_binary", session,
                      {arg(session), arg(count), array_arg(lengths, count)},
                      count < 1 ? parameter_error(2) : (!lengths ? parameter_error(3) : VI_SUCCESS),
                      [&](Link& link) {
                          return link.set_block(cmd::segment_table,
                                                segment_table_block(count, lengths));
                      });
}
