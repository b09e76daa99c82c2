// Arbitrary waveforms: sample clock, resolution and shared flag, segment
// definitions and the waveform files (docs/data-files.md).  A file is read
// and checked whole, into the very message that carries it, before
// anything is sent: a bad file leaves the generator as it was.
#include "driver.h"
#include "files/dac_codes.h"
#include "files/data_file.h"
#include "files/wave_file.h"
#include "models.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace kx7468k::detail;

namespace {

// Segment numbers are carried in a ViInt16, so this is the widest range a reply or argument can
// need. The model's own, smaller limit comes from model_limits.
constexpr long long max_segment = int16_max;
// A point in the range of a block the link may send.
constexpr long long max_points = static_cast<long long>(max_block_length / 2);

// The model's limits; a model not in the table has the most of each.
struct Limits {
    // Both limits start at zero so that model_limits can raise them row by row with std::max.
    long long memory_points = 0;
    long long segments = 0;
};

// Gives the limits the loads check against before anything is sent. The work falls to the
// session's known model, and the generator is asked only when that is still unset.
Limits model_limits(Link& link)
{
    // The status of the identification is not looked at here: if the session still has no model
    // afterwards, the search for a row is skipped and the table-wide maxima serve.
    if (!Sessions::model(link.session())) identify(link, false);
    const auto model = Sessions::model(link.session());
    const ModelRow* row = model ? find_model(*model) : nullptr;
    if (row) return {row->memory_points, row->segments};
    Limits most;
    for (const ModelRow& r : model_table()) {
        // Each maximum is taken on its own, so the result may match no single model: rows of 100
        // points with 5 segments and 50 points with 9 segments give 100 points and 9 segments.
        most.memory_points = std::max(most.memory_points, r.memory_points);
        // Naming the type lets the row's field be compared whatever its integer type, since
        // std::max otherwise needs both arguments to have the same one.
        most.segments = std::max<long long>(most.segments, r.segments);
    }
    return most;
}

// The data block names no segment and lands in the selected one, so this has to come before the
// block is sent.
ViStatus select_segment(Link& link, ViInt16 segment)
{
    return link.set_integer(cmd::trace_select, segment);
}

// Records a file's refusal as the session's failure and returns its status. The text is moved out,
// so the caller must return right after and not read the outcome again.
ViStatus file_failure(Link& link, files::Outcome&& outcome)
{
    return link.fail(outcome.status, std::move(outcome.text));
}

}  // namespace

ViStatus kx7468k_query_sampling_freq(ViSession session, ViReal64* sampleClock)
{
    return query_values("kx7468k_query_sampling_freq", session,
                        {real_out("sampleClock", sampleClock, cmd::sample_clock)});
}

ViStatus kx7468k_sclk_source_query(ViSession session, ViInt16* source)
{
    return query_values("kx7468k_sclk_source_query", session,
                        {integer_out("source", source, cmd::sample_clock_source, 0, 1)});
}

ViStatus kx7468k_query_active_segment(ViSession session, ViInt16* segment)
{
    return query_values("kx7468k_query_active_segment", session,
                        {integer_out("segment", segment, cmd::trace_select, 1, max_segment)});
}

ViStatus kx7468k_query_wave_resolution(ViSession session, ViInt16* resolution)
{
    return query_values("kx7468k_query_wave_resolution", session,
                        {integer_out("resolution", resolution, cmd::wave_resolution, 0, 3)});
}

ViStatus kx7468k_query_shared_flag(ViSession session, ViInt16* state)
{
    return query_values("kx7468k_query_shared_flag", session,
                        {integer_out("state", state, cmd::shared_flag, 0, 1)});
}

// The range is the one kx7468k_query_wave_resolution uses for the reply; widen both together, or a
// setting could be sent that the query does not expect back.
ViStatus kx7468k_set_wave_resolution(ViSession session, ViInt16 resolution)
{
    return set_values("kx7468k_set_wave_resolution", session,
                      {integer_in(cmd::wave_resolution, resolution, 0, 3)});
}

ViStatus kx7468k_set_shared_flag_on_off(ViSession session, ViUInt16 state)
{
    return set_values("kx7468k_set_shared_flag_on_off", session,
                      {integer_in(cmd::shared_flag, state, 0, 1)});
}

// The length is held here only to what one block can carry, two bytes a point. The model's memory
// is not consulted.
ViStatus kx7468k_define_arb_segment(ViSession session, ViInt16 segment, ViInt32 points)
{
    return observed(
        "kx7468k_define_arb_segment", {arg(session), arg(segment), arg(points)},
        [&]() -> ViStatus {
            if (segment < 1) return KX7468K_ERROR_PARAMETER2;
            if (points < 1 || points > max_points) return KX7468K_ERROR_PARAMETER3;
            return on_session(session, [&](Link& link) -> ViStatus {
                // Both numbers travel as one argument: segment 2 with 1000 points becomes
                // "2,1000".
                return link.command(setting(cmd::trace_define, format_integer(segment) + "," +
                                                                   format_integer(points)));
            });
        },
        no_outputs);
}

// Fills a segment that is already defined, unlike the wave file load, which defines its own. The
// order is limits, file, selection, block: everything that can be refused on this side is settled
// before the selection changes.
ViStatus kx7468k_load_ascii_file(ViSession session, ViInt16 segment, ViConstString fileName,
                                 ViInt32 points)
{
    return observed(
        "kx7468k_load_ascii_file", {arg(session), arg(segment), arg(fileName), arg(points)},
        [&]() -> ViStatus {
            // These checks need neither the session nor the file, so they come before on_session.
            if (segment < 1) return KX7468K_ERROR_PARAMETER2;
            if (!fileName) return KX7468K_ERROR_PARAMETER3;
            if (points < 1 || points > max_points) return KX7468K_ERROR_PARAMETER4;
            return on_session(session, [&](Link& link) -> ViStatus {
                // What the model cannot hold is refused before anything is
                // sent, so the selected segment stays where it was.
                const Limits limits = model_limits(link);
                // This needs the model and so a live link, which is why it is apart from the
                // checks on the plain arguments above.
                if (segment > limits.segments)
                    return link.fail(KX7468K_ERROR_PARAMETER2,
                                     "Segment " + format_integer(segment) + " out of range 1.." +
                                         format_integer(limits.segments));
                if (points > limits.memory_points)
                    return link.fail(KX7468K_ERROR_PARAMETER4,
                                     format_integer(points) +
                                         " points, more than the memory holds (" +
                                         format_integer(limits.memory_points) + " points)");
                // The checks above leave at least 1 here, so the change to an unsigned type loses
                // nothing.
                const auto count = static_cast<std::size_t>(points);
                files::DataFile file;
                // The size allowed follows from the number of points asked for, so a short load
                // also has a low ceiling on its file.
                files::Outcome outcome = file.open(fileName, files::max_bytes_for_numbers(count));
                if (!outcome.ok()) return file_failure(link, std::move(outcome));
                // Two bytes for each point, so 1000 points take 2000. The codes are written in
                // place, and the pointer below is good only while the message lives.
                BlockMessage message(cmd::trace_data, count * 2);
                char* const codes = message.bytes();
                // Values outside -1 to 1 are the reader's to refuse. Each accepted one is
                // converted and stored at its own index, so no second array of the numbers is
                // held.
                outcome = files::read_numbers(
                    file, count, {-1.0, 1.0, "value"},
                    [&](std::size_t i, double v) { files::put_code(codes, i, files::code_of(v)); });
                // A failure part way leaves the message half filled, but it is dropped here
                // unsent.
                if (!outcome.ok()) return file_failure(link, std::move(outcome));
                // Only the generator knows whether the segment is defined and
                // long enough: when it refuses the data, the segment selected
                // before is selected again.
                ViInt16 selected = 0;
                // The old selection has to be read before the next line replaces it; if it cannot
                // be read, the load stops with the selection untouched.
                KX_TRY(link.get_integer(cmd::trace_select, selected, 1, max_segment));
                KX_TRY(select_segment(link, segment));
                const ViStatus status = link.send_block(message);
                // Only a refusal by the generator itself brings the old selection back. Any other
                // failure leaves it alone, and when both numbers are equal there is nothing to
                // restore.
                if (status == KX7468K_ERROR_INSTRUMENT && selected != segment) {
                    // The refusal stays the reported failure.
                    const auto refusal = Sessions::failure_text(link.session(), status);
                    // Selecting again can record a failure of its own, so the refusal's text is
                    // copied first and put back after. The result of this call is ignored.
                    select_segment(link, selected);
                    if (refusal) link.fail(status, *refusal);
                }
                return status;
            });
        },
        no_outputs);
}

// Works on the file alone: the session is only traced, and no link is used. The count reaches the
// caller only when the whole file has been read, so a failure leaves *points as it was.
ViStatus kx7468k_count_ascii_points(ViSession session, ViConstString fileName, ViInt32* points)
{
    // Kept outside both lambdas because the trace of the outputs reads it too, instead of going
    // through the caller's pointer.
    ViInt32 counted = 0;
    return observed(
        "kx7468k_count_ascii_points", {arg(session), arg(fileName)},
        [&]() -> ViStatus {
            if (!fileName) return KX7468K_ERROR_PARAMETER2;
            if (!points) return KX7468K_ERROR_PARAMETER3;
            files::DataFile file;
            files::Outcome outcome = file.open(
                fileName, files::max_bytes_for_numbers(static_cast<std::uint64_t>(max_points)));
            if (!outcome.ok()) return outcome.status;
            files::NumberReader reader(file);
            for (;;) {
                double value = 0;
                // The break for a number leaves only the switch, and the loop goes on to count it.
                // A file that ends before any number gives 0 and success.
                switch (reader.next(value, outcome)) {
                case files::NumberReader::Next::failed: return outcome.status;
                case files::NumberReader::Next::end: *points = counted; return VI_SUCCESS;
                case files::NumberReader::Next::number: break;
                }
                // Exactly max_points numbers pass; the next one is refused.
                if (++counted > max_points) return KX7468K_ERROR_FILE_FORMAT;
            }
        },
        [&](std::vector<std::string>& outs) { outs.push_back(out("points", arg(counted))); });
}

// The segment takes its length from the file: one point for each frame, from the first channel.
ViStatus kx7468k_load_lumetra_wave_file(ViSession session, ViInt16 segment, ViConstString fileName)
{
    return observed(
        "kx7468k_load_lumetra_wave_file", {arg(session), arg(segment), arg(fileName)},
        [&]() -> ViStatus {
            if (segment < 1) return KX7468K_ERROR_PARAMETER2;
            if (!fileName) return KX7468K_ERROR_PARAMETER3;
            return on_session(session, [&](Link& link) -> ViStatus {
                // The model's memory is the limit on frames, so a file too long for it is refused
                // from its header, before any sample is read.
                const auto memory = static_cast<std::uint64_t>(model_limits(link).memory_points);
                files::WaveFile wave;
                files::Outcome outcome = wave.open(fileName, memory);
                if (!outcome.ok()) return file_failure(link, std::move(outcome));
                const auto frames = static_cast<std::size_t>(wave.frames());
                BlockMessage message(cmd::trace_data, frames * 2);
                char* const points = message.bytes();
                // A chunk at a time, straight into the block.
                if (wave.is_pcm16())
                    outcome =
                        wave.read16([&](std::uint64_t first, std::span<const std::int16_t> s) {
                            // The index of the chunk's first frame is also the index of its first
                            // point, so each chunk lands after the one before it.
                            files::put_codes(points, static_cast<std::size_t>(first), s);
                        });
                else
                    outcome = wave.read([&](std::uint64_t first, std::span<const float> s) {
                        files::put_codes(points, static_cast<std::size_t>(first), s);
                    });
                // A file that ends early is found only while reading, so this check must stay
                // ahead of the three sends below.
                if (!outcome.ok()) return file_failure(link, std::move(outcome));
                // The order matters: the segment is defined to the exact length, then selected,
                // then filled.
                KX_TRY(link.command(setting(cmd::trace_define,
                                            format_integer(segment) + "," +
                                                format_integer(static_cast<long long>(frames)))));
                KX_TRY(select_segment(link, segment));
                return link.send_block(message);
            });
        },
        no_outputs);
}

ViStatus kx7468k_output_arb_waveform(ViSession session, ViInt16 segment, ViReal64 sampleClock,
                                     ViReal64 amplitude, ViReal64 offset, ViInt16 source)
{
    return set_values("kx7468k_output_arb_waveform", session,
                      {integer_in(cmd::trace_select, segment, 1, max_segment),
                       real_in(cmd::sample_clock, sampleClock), real_in(cmd::amplitude, amplitude),
                       real_in(cmd::offset, offset),
                       integer_in(cmd::sample_clock_source, source, 0, 1)});
}

// A nonzero `all` wins and the segment number is then ignored, even 0 or a negative one. With
// `all` at 0, segment 3 sends 3.
ViStatus kx7468k_delete_segments(ViSession session, ViInt16 segment, ViUInt16 all)
{
    return observed(
        "kx7468k_delete_segments", {arg(session), arg(segment), arg(all)},
        [&]() -> ViStatus {
            if (all == 0 && segment < 1) return KX7468K_ERROR_PARAMETER2;
            return on_session(session, [&](Link& link) -> ViStatus {
                return link.command(
                    setting(cmd::trace_delete, all != 0 ? "ALL" : format_integer(segment)));
            });
        },
        no_outputs);
}
