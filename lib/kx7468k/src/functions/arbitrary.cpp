// Arbitrary waveforms: sample clock, resolution and shared flag, segment
// definitions and the waveform files (docs/data-files.md).  A file is read
// and checked whole, into the very message that carries it, before
// anything is sent: a bad file leaves the generator as it was.
#include "driver.h"
#include "files/data_file.h"
#include "files/wave_file.h"
#include "models.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace kx7468k::detail;

namespace {

constexpr long long max_segment = int16_max;
// A point in the range of a block the link may send.
constexpr long long max_points = static_cast<long long>(max_block_length / 2);
// Bytes an ASCII file may hold a point, plus some slack for its end.
constexpr std::uint64_t ascii_bytes_per_point = 64;
constexpr std::uint64_t ascii_slack = 4096;

// The DAC code of a value normalised to ±1.
inline std::uint16_t code_of(double value)
{
    // Clamped first: a float sample may lie beyond ±1.
    const double scaled = std::floor((std::clamp(value, -1.0, 1.0) + 1.0) * 8192.0);
    return static_cast<std::uint16_t>(std::min(scaled, 16383.0));
}

// The code of a 16-bit sample s, the same rule for s / 32768, exactly.
inline std::uint16_t code_of(std::int16_t sample)
{
    return static_cast<std::uint16_t>((static_cast<int>(sample) + 32768) >> 2);
}

// "TRAC:DATA #<n><length>" followed by room for `points` points and the
// line feed: the samples are written straight into it.
class BlockMessage {
public:
    explicit BlockMessage(std::size_t points)
    {
        text_ = setting(cmd::trace_data, block_header(points * 2));
        data_ = text_.size();
        text_.resize(data_ + points * 2 + 1);
        text_.back() = '\n';
    }
    void put(std::size_t index, std::uint16_t code)
    {
        char* p = text_.data() + data_ + 2 * index;
        p[0] = static_cast<char>(code & 0xFF);
        p[1] = static_cast<char>(code >> 8);
    }
    // Sends the message as it is (its line feed included), then reads the
    // error queue.
    ViStatus send(Link& link) const
    {
        ViUInt32 written = 0;
        const ViStatus status = viWrite(link.session(), reinterpret_cast<ViConstBuf>(text_.data()),
                                        static_cast<ViUInt32>(text_.size()), &written);
        const std::string what = "sending a TRAC:DATA block of " +
                                 format_integer(static_cast<long long>(text_.size() - data_ - 1)) +
                                 " bytes";
        if (status < VI_SUCCESS)
            return link.fail(status, std::string(status_text(status).value_or("VISA failure")) +
                                         " " + what);
        if (written != text_.size()) return link.fail(VI_ERROR_IO, "Input/output error " + what);
        return link.check_error_queue();
    }

private:
    std::string text_;
    std::size_t data_ = 0;
};

// The model's waveform memory; a model not in the table has the most.
long long memory_points(Link& link)
{
    if (!Sessions::model(link.session())) identify(link, false);
    long long most = 0;
    for (const ModelRow& row : model_table())
        most = std::max(most, row.memory_points);
    const auto model = Sessions::model(link.session());
    if (!model) return most;
    const ModelRow* row = find_model(*model);
    return row ? row->memory_points : most;
}

ViStatus select_segment(Link& link, ViInt16 segment)
{
    return link.set_integer(cmd::trace_select, segment);
}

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

ViStatus kx7468k_define_arb_segment(ViSession session, ViInt16 segment, ViInt32 points)
{
    return observed(
        "kx7468k_define_arb_segment", {arg(session), arg(segment), arg(points)},
        [&]() -> ViStatus {
            if (segment < 1) return KX7468K_ERROR_PARAMETER2;
            if (points < 1 || points > max_points) return KX7468K_ERROR_PARAMETER3;
            return on_session(session, [&](Link& link) -> ViStatus {
                return link.command(setting(cmd::trace_define, format_integer(segment) + "," +
                                                                   format_integer(points)));
            });
        },
        no_outputs);
}

ViStatus kx7468k_load_ascii_file(ViSession session, ViInt16 segment, ViConstString fileName,
                                 ViInt32 points)
{
    return observed(
        "kx7468k_load_ascii_file", {arg(session), arg(segment), arg(fileName), arg(points)},
        [&]() -> ViStatus {
            if (segment < 1) return KX7468K_ERROR_PARAMETER2;
            if (!fileName) return KX7468K_ERROR_PARAMETER3;
            if (points < 1 || points > max_points) return KX7468K_ERROR_PARAMETER4;
            return on_session(session, [&](Link& link) -> ViStatus {
                const auto count = static_cast<std::size_t>(points);
                files::DataFile file;
                files::Outcome outcome =
                    file.open(fileName, count * ascii_bytes_per_point + ascii_slack);
                if (!outcome.ok()) return file_failure(link, std::move(outcome));
                BlockMessage message(count);
                outcome = files::read_numbers(
                    file, count, {-1.0, 1.0, "value"},
                    [&](std::size_t i, double v) { message.put(i, code_of(v)); });
                if (!outcome.ok()) return file_failure(link, std::move(outcome));
                KX_TRY(select_segment(link, segment));
                return message.send(link);
            });
        },
        no_outputs);
}

ViStatus kx7468k_load_lumetra_wave_file(ViSession session, ViInt16 segment, ViConstString fileName)
{
    return observed(
        "kx7468k_load_lumetra_wave_file", {arg(session), arg(segment), arg(fileName)},
        [&]() -> ViStatus {
            if (segment < 1) return KX7468K_ERROR_PARAMETER2;
            if (!fileName) return KX7468K_ERROR_PARAMETER3;
            return on_session(session, [&](Link& link) -> ViStatus {
                const auto memory = static_cast<std::uint64_t>(memory_points(link));
                files::WaveFile wave;
                files::Outcome outcome = wave.open(fileName, memory);
                if (!outcome.ok()) return file_failure(link, std::move(outcome));
                const auto frames = static_cast<std::size_t>(wave.frames());
                BlockMessage message(frames);
                if (wave.is_pcm16())
                    outcome =
                        wave.read16([&](std::uint64_t first, std::span<const std::int16_t> s) {
                            for (std::size_t i = 0; i < s.size(); ++i)
                                message.put(static_cast<std::size_t>(first) + i, code_of(s[i]));
                        });
                else
                    outcome = wave.read([&](std::uint64_t first, std::span<const float> s) {
                        for (std::size_t i = 0; i < s.size(); ++i)
                            message.put(static_cast<std::size_t>(first) + i,
                                        code_of(static_cast<double>(s[i])));
                    });
                if (!outcome.ok()) return file_failure(link, std::move(outcome));
                KX_TRY(link.command(setting(cmd::trace_define,
                                            format_integer(segment) + "," +
                                                format_integer(static_cast<long long>(frames)))));
                KX_TRY(select_segment(link, segment));
                return message.send(link);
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
