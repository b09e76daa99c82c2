// Modulation: the carrier shared by the modulation types, AM and arbitrary
// AM, FM and the keyed modulations with their data files.
#include "driver.h"
#include "files/modulation_files.h"
#include "models.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace kx7468k::detail;

namespace {

// Counts, not highest values: AM accepts 0 to 3. The numbers follow the order listed, and
// `modulating` relies on the same order.
constexpr long long am_waveforms = 4;  // sine, triangle, square, ramp
// One more than AM, so 4 is valid for FM only and selects the loaded data.
constexpr long long fm_waveforms = 5;  // and the loaded FM data
constexpr long long baselines = 2;     // carrier, DC level

// Four small helpers for functions that carry a single value. `name` is the public function's own
// name, handed on unchanged, so each caller must pass its own.
ViStatus set_real(const char* name, ViSession session, const Command& c, ViReal64 value)
{
    return set_values(name, session, {real_in(c, value)});
}

// `out` is the name of the output parameter as the caller knows it.
ViStatus query_real(const char* name, ViSession session, const char* out, const Command& c,
                    ViReal64* value)
{
    return query_values(name, session, {real_out(out, value, c)});
}

// The default range is the whole of ViInt16 and so refuses no value. A caller whose setting has a
// narrower range must pass it, as the waveform and baseline functions do.
ViStatus set_int16(const char* name, ViSession session, const Command& c, ViInt16 value,
                   long long min = int16_min, long long max = int16_max)
{
    return set_values(name, session, {integer_in(c, value, min, max)});
}

// Has the same defaults as set_int16; a setter and its query should be given the same limits.
ViStatus query_int16(const char* name, ViSession session, const char* out, const Command& c,
                     ViInt16* value, long long min = int16_min, long long max = int16_max)
{
    return query_values(name, session, {integer_out(out, value, c, min, max)});
}

// A data file read by `read` and sent as one block of `c`.  A file that
// cannot be read sends nothing.
template <class Read>
ViStatus load_file(const char* name, ViSession session, ViConstString fileName, const Command& c,
                   Read&& read)
{
    // The path for FM samples and for the keyed modulations' symbols. `read` takes the path and
    // returns the bytes together with an outcome, and the block goes out only when that outcome is
    // good.
    return observed(
        name, {arg(session), arg(fileName)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                if (!fileName) return KX7468K_ERROR_PARAMETER2;
                // Comes before the read, so a generator without the needed option is reported
                // whatever the file holds. The pointer is followed unchecked: every command passed
                // here must have its `needs` set.
                KX_TRY(require(link, *c.needs, "modulation data"));
                files::Loaded loaded = read(fileName);
                if (!loaded.outcome.ok())
                    return link.fail(loaded.outcome.status, std::move(loaded.outcome.text));
                return link.set_block(c, loaded.bytes);
            });
        },
        no_outputs);
}

// FSK, ASK and PSK read their files in the same way and differ only in the command that carries
// the block.
ViStatus load_symbols(const char* name, ViSession session, ViConstString fileName, const Command& c)
{
    return load_file(name, session, fileName, c,
                     [](const char* path) { return files::read_symbols(path); });
}

// One period of a modulating waveform at phase x (0 to 1), from -1 to 1.
double modulating(int waveform, double x)
{
    // Sine is the default branch, so 0 and any number not listed give a sine. The caller has
    // already refused what is outside 0 to 3.
    switch (waveform) {
    // Starts at -1, crosses 0 at x = 0.25, peaks at 1 for x = 0.5 and is back at 0 for x = 0.75.
    case 1: return x < 0.5 ? 4 * x - 1 : 3 - 4 * x;
    // The first half of the period is high; x = 0.5 itself already belongs to the low half.
    case 2: return x < 0.5 ? 1 : -1;
    // Rises from -1 through 0 at x = 0.5. As x stays below 1, the top value is approached but not
    // reached.
    case 3: return 2 * x - 1;
    default: return std::sin(2 * std::numbers::pi * x);
    }
}

// The shortest period kx7468k_ArbAmplitudeModulation makes; a lower clock is raised until this
// many points fit.
constexpr long long min_arb_am_points = 16;

}  // namespace

// ---------------------------------------------------------------------------
// Type and carrier

ViStatus kx7468k_set_modulation_type(ViSession session, ViInt16 type)
{
    // The value is looked up among listed settings instead of being held to a numeric range.
    return set_values("kx7468k_set_modulation_type", session,
                      {choice_in(modulation_type_settings, type)});
}

ViStatus kx7468k_set_carrier_frequency(ViSession session, ViReal64 frequency)
{
    return set_real("kx7468k_set_carrier_frequency", session, cmd::carrier_frequency, frequency);
}

ViStatus kx7468k_query_carrier_frequency(ViSession session, ViReal64* frequency)
{
    return query_real("kx7468k_query_carrier_frequency", session, "frequency",
                      cmd::carrier_frequency, frequency);
}

ViStatus kx7468k_set_carrier_baseline(ViSession session, ViInt16 baseline)
{
    return set_int16("kx7468k_set_carrier_baseline", session, cmd::carrier_baseline, baseline, 0,
                     baselines - 1);
}

ViStatus kx7468k_query_carrier_baseline(ViSession session, ViInt16* baseline)
{
    return query_int16("kx7468k_query_carrier_baseline", session, "baseline", cmd::carrier_baseline,
                       baseline, 0, baselines - 1);
}

// ---------------------------------------------------------------------------
// AM

ViStatus kx7468k_amplitude_modulation(ViSession session, ViInt16 percent, ViInt32 frequency)
{
    // The depth gets no 0 to 100 check here, unlike kx7468k_ArbAmplitudeModulation. The frequency
    // has its own 32-bit input, since ViInt16 would end at 32767.
    return set_values("kx7468k_amplitude_modulation", session,
                      {integer_in(cmd::am_depth, percent), int32_in(cmd::am_frequency, frequency)});
}

// The frequency is a 32-bit whole number, beyond what the common outputs read.
ViStatus kx7468k_amplitude_modulation_query(ViSession session, ViInt16* percent, ViInt32* frequency)
{
    // Written out in full because one of its two values is 32 bits wide. Both replies are held in
    // locals until the second has arrived, so the caller gets both values or neither.
    return observed(
        "kx7468k_amplitude_modulation_query", {arg(session)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                // Both pointers are checked before the first query, so a null one costs no
                // traffic.
                if (!percent) return KX7468K_ERROR_PARAMETER2;
                if (!frequency) return KX7468K_ERROR_PARAMETER3;
                ViInt16 depth = 0;
                KX_TRY(link.get_integer(cmd::am_depth, depth, int16_min, int16_max));
                ViInt32 hertz = 0;
                // The range is that of the whole type; depth above is limited to 16 bits to fit
                // its own output.
                KX_TRY(link.get_integer(cmd::am_frequency, hertz, int32_min, int32_max));
                *percent = depth;
                *frequency = hertz;
                return VI_SUCCESS;
            });
        },
        [&](std::vector<std::string>& args) {
            // These read through the caller's pointers, so they count on being run only after the
            // body has succeeded.
            args.push_back(out("percent", arg(*percent)));
            args.push_back(out("frequency", arg(*frequency)));
        });
}

ViStatus kx7468k_set_AM_modulation_waveform(ViSession session, ViInt16 waveform)
{
    return set_int16("kx7468k_set_AM_modulation_waveform", session, cmd::am_waveform, waveform, 0,
                     am_waveforms - 1);
}

ViStatus kx7468k_query_AM_modulation_waveform(ViSession session, ViInt16* waveform)
{
    return query_int16("kx7468k_query_AM_modulation_waveform", session, "waveform",
                       cmd::am_waveform, waveform, 0, am_waveforms - 1);
}

// Computes an AM signal on this side and loads it as an ordinary segment. sampleClock goes both
// ways: the clock wished for comes in, and the clock the points were computed for goes out, with
// the number of points.
ViStatus kx7468k_ArbAmplitudeModulation(ViSession session, ViReal64 percent,
                                        ViReal64 carrierFrequency, ViReal64 modulationFrequency,
                                        ViInt16 segment, ViInt32* points, ViReal64* sampleClock,
                                        ViInt16 waveform)
{
    // Read before anything else, so the trace shows what the caller passed even though
    // *sampleClock is overwritten later. A null pointer reads as 0, which the check below refuses
    // along with the pointer.
    const double clockIn = sampleClock ? *sampleClock : 0.0;
    // This and `clock` live outside the lambdas because the body sets them and the trace of the
    // outputs reads them.
    ViInt32 made = 0;
    double clock = clockIn;
    return observed(
        "kx7468k_ArbAmplitudeModulation",
        {arg(session), arg(percent), arg(carrierFrequency), arg(modulationFrequency), arg(segment),
         arg(clockIn), arg(waveform)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                // isfinite is needed beside the comparisons: every comparison with NaN is false,
                // so NaN would otherwise pass as a valid percentage.
                if (!std::isfinite(percent) || percent < 0 || percent > 100)
                    return KX7468K_ERROR_PARAMETER2;
                if (!std::isfinite(carrierFrequency) || carrierFrequency <= 0)
                    return KX7468K_ERROR_PARAMETER3;
                if (!std::isfinite(modulationFrequency) || modulationFrequency <= 0)
                    return KX7468K_ERROR_PARAMETER4;
                if (segment < 1) return KX7468K_ERROR_PARAMETER5;
                if (!points) return KX7468K_ERROR_PARAMETER6;
                if (!sampleClock || !std::isfinite(clockIn) || clockIn <= 0)
                    return KX7468K_ERROR_PARAMETER7;
                if (waveform < 0 || waveform >= am_waveforms) return KX7468K_ERROR_PARAMETER8;

                // One modulation period; a clock that gives no sensible
                // length is moved to the nearest that does.
                const long long most = model_row(session).memory_points;
                // Points in one modulation period: a 1 MHz clock and 1 kHz modulation give 1000.
                const double wanted = std::round(clockIn / modulationFrequency);
                // Clamped while still a double, because converting a ratio too large for long long
                // would be undefined. std::clamp also needs the model's memory to be no smaller
                // than min_arb_am_points.
                const long long count = static_cast<long long>(std::clamp(
                    wanted, static_cast<double>(min_arb_am_points), static_cast<double>(most)));
                // The clock moves only when the length was clamped. With a clock of 1000 and a
                // modulation of 300 the ratio rounds to 3, the length becomes 16 and the clock 16
                // * 300 = 4800. Rounding alone leaves the clock as given.
                if (static_cast<double>(count) != wanted)
                    clock = static_cast<double>(count) * modulationFrequency;

                const double depth = percent / 100.0;
                std::string bytes;
                // The final size is known, two bytes a point, so the string need not grow inside
                // the loop.
                bytes.reserve(static_cast<std::size_t>(count) * 2);
                for (long long i = 0; i < count; ++i) {
                    // Time follows the clock as adjusted above, so the carrier has the frequency
                    // asked for when the segment is played at the clock returned.
                    const double t = static_cast<double>(i) / clock;
                    // The phase runs from 0 to just under 1. The point at 1 is left out because it
                    // is the first point of the next repeat.
                    const double x = static_cast<double>(i) / static_cast<double>(count);
                    // Dividing by 1 + depth keeps the peak at 1 for any depth. At 50 percent the
                    // envelope runs from 0.5 / 1.5, about 0.33, to 1; at 0 percent it is 1
                    // throughout.
                    const double envelope = (1 + depth * modulating(waveform, x)) / (1 + depth);
                    const double carrier = std::sin(2 * std::numbers::pi * carrierFrequency * t);
                    // Maps -1 to 0, 0 to 8192 and 1 to 16384, which is one past the 14-bit range;
                    // the minimum brings that last case down to 16383. The envelope never exceeds
                    // 1, so the product does not fall below -1.
                    const auto point = static_cast<unsigned>(
                        std::min(16383.0, std::floor((1 + envelope * carrier) * 8192.0)));
                    // Low byte first: 8192 is 0x2000 and goes out as 0x00, 0x20.
                    bytes += static_cast<char>(point & 0xFF);
                    bytes += static_cast<char>(point >> 8);
                }
                // The segment takes exactly one period: defined first, as
                // the generator loads only into a defined segment.
                KX_TRY(link.command(setting(cmd::trace_define, format_integer(segment) + "," +
                                                                   format_integer(count))));
                // Has to sit between the definition and the data, as the block goes to whichever
                // segment is selected.
                KX_TRY(link.set_integer(cmd::trace_select, segment));
                KX_TRY(link.set_block(cmd::trace_data, bytes));
                // The outputs are written only now, with all three sends done, so a failure leaves
                // the caller's points and clock unchanged.
                made = static_cast<ViInt32>(count);
                *points = made;
                *sampleClock = clock;
                return VI_SUCCESS;
            });
        },
        [&](std::vector<std::string>& args) {
            args.push_back(out("points", arg(made)));
            args.push_back(out("sampleClock", arg(clock)));
        });
}

// ---------------------------------------------------------------------------
// FM

ViStatus kx7468k_set_FM_frequency_deviation(ViSession session, ViReal64 deviation)
{
    // The deviation goes out with no range given here, as do the other real FM settings below.
    return set_real("kx7468k_set_FM_frequency_deviation", session, cmd::fm_deviation, deviation);
}

ViStatus kx7468k_query_FM_frequency_deviation(ViSession session, ViReal64* deviation)
{
    return query_real("kx7468k_query_FM_frequency_deviation", session, "deviation",
                      cmd::fm_deviation, deviation);
}

ViStatus kx7468k_set_FM_modulation_waveform(ViSession session, ViInt16 waveform)
{
    // Accepts 0 to 4, where the AM counterpart stops at 3. Choosing 4 does not load anything: the
    // data come through kx7468k_load_FM_Arb_waveform_from_file.
    return set_int16("kx7468k_set_FM_modulation_waveform", session, cmd::fm_waveform, waveform, 0,
                     fm_waveforms - 1);
}

ViStatus kx7468k_query_FM_modulation_waveform(ViSession session, ViInt16* waveform)
{
    return query_int16("kx7468k_query_FM_modulation_waveform", session, "waveform",
                       cmd::fm_waveform, waveform, 0, fm_waveforms - 1);
}

ViStatus kx7468k_set_FM_modulation_frequency(ViSession session, ViReal64 frequency)
{
    return set_real("kx7468k_set_FM_modulation_frequency", session, cmd::fm_frequency, frequency);
}

ViStatus kx7468k_query_FM_modulation_frequency(ViSession session, ViReal64* frequency)
{
    return query_real("kx7468k_query_FM_modulation_frequency", session, "frequency",
                      cmd::fm_frequency, frequency);
}

ViStatus kx7468k_set_FM_modulation_SCLK(ViSession session, ViReal64 sampleClock)
{
    return set_real("kx7468k_set_FM_modulation_SCLK", session, cmd::fm_sample_clock, sampleClock);
}

ViStatus kx7468k_query_FM_modulation_SCLK(ViSession session, ViReal64* sampleClock)
{
    return query_real("kx7468k_query_FM_modulation_SCLK", session, "sampleClock",
                      cmd::fm_sample_clock, sampleClock);
}

// The FM marker is a real value, while the markers of FSK, ASK and PSK are 16-bit whole numbers.
ViStatus kx7468k_set_FM_marker(ViSession session, ViReal64 marker)
{
    return set_real("kx7468k_set_FM_marker", session, cmd::fm_marker, marker);
}

ViStatus kx7468k_query_FM_marker(ViSession session, ViReal64* marker)
{
    return query_real("kx7468k_query_FM_marker", session, "marker", cmd::fm_marker, marker);
}

ViStatus kx7468k_load_FM_Arb_waveform_from_file(ViSession session, ViConstString fileName)
{
    // FM has its own reader of samples; the keyed modulations go through load_symbols instead.
    return load_file("kx7468k_load_FM_Arb_waveform_from_file", session, fileName, cmd::fm_data,
                     [](const char* path) { return files::read_fm_samples(path); });
}

// ---------------------------------------------------------------------------
// FSK

ViStatus kx7468k_set_FSK_shifted_frequency(ViSession session, ViReal64 frequency)
{
    return set_real("kx7468k_set_FSK_shifted_frequency", session, cmd::fsk_shift, frequency);
}

ViStatus kx7468k_query_FSK_shifted_frequency(ViSession session, ViReal64* frequency)
{
    return query_real("kx7468k_query_FSK_shifted_frequency", session, "frequency", cmd::fsk_shift,
                      frequency);
}

ViStatus kx7468k_set_FSK_baud(ViSession session, ViReal64 baud)
{
    return set_real("kx7468k_set_FSK_baud", session, cmd::fsk_baud, baud);
}

ViStatus kx7468k_query_FSK_baud(ViSession session, ViReal64* baud)
{
    return query_real("kx7468k_query_FSK_baud", session, "baud", cmd::fsk_baud, baud);
}

ViStatus kx7468k_set_FSK_marker(ViSession session, ViInt16 marker)
{
    // No limits are passed, so the whole 16-bit range is let through, negative values included.
    // The ASK and PSK markers work alike.
    return set_int16("kx7468k_set_FSK_marker", session, cmd::fsk_marker, marker);
}

ViStatus kx7468k_query_FSK_marker(ViSession session, ViInt16* marker)
{
    // Left at the default range like the setter, so what was set can be read back.
    return query_int16("kx7468k_query_FSK_marker", session, "marker", cmd::fsk_marker, marker);
}

ViStatus kx7468k_load_FSK_data_file(ViSession session, ViConstString fileName)
{
    return load_symbols("kx7468k_load_FSK_data_file", session, fileName, cmd::fsk_data);
}

// ---------------------------------------------------------------------------
// ASK

ViStatus kx7468k_set_ASK_start_amplitude(ViSession session, ViReal64 amplitude)
{
    // The two ASK amplitudes are separate commands, and neither setter compares its value with the
    // other.
    return set_real("kx7468k_set_ASK_start_amplitude", session, cmd::ask_start, amplitude);
}

ViStatus kx7468k_query_ASK_start_amplitude(ViSession session, ViReal64* amplitude)
{
    return query_real("kx7468k_query_ASK_start_amplitude", session, "amplitude", cmd::ask_start,
                      amplitude);
}

ViStatus kx7468k_set_ASK_shifted_amplitude(ViSession session, ViReal64 amplitude)
{
    return set_real("kx7468k_set_ASK_shifted_amplitude", session, cmd::ask_shift, amplitude);
}

ViStatus kx7468k_query_ASK_shifted_amplitude(ViSession session, ViReal64* amplitude)
{
    return query_real("kx7468k_query_ASK_shifted_amplitude", session, "amplitude", cmd::ask_shift,
                      amplitude);
}

ViStatus kx7468k_set_ASK_baud(ViSession session, ViReal64 baud)
{
    return set_real("kx7468k_set_ASK_baud", session, cmd::ask_baud, baud);
}

ViStatus kx7468k_query_ASK_baud(ViSession session, ViReal64* baud)
{
    return query_real("kx7468k_query_ASK_baud", session, "baud", cmd::ask_baud, baud);
}

ViStatus kx7468k_set_ASK_marker(ViSession session, ViInt16 marker)
{
    return set_int16("kx7468k_set_ASK_marker", session, cmd::ask_marker, marker);
}

ViStatus kx7468k_query_ASK_marker(ViSession session, ViInt16* marker)
{
    return query_int16("kx7468k_query_ASK_marker", session, "marker", cmd::ask_marker, marker);
}

ViStatus kx7468k_load_ASK_data_file(ViSession session, ViConstString fileName)
{
    return load_symbols("kx7468k_load_ASK_data_file", session, fileName, cmd::ask_data);
}

// ---------------------------------------------------------------------------
// PSK

ViStatus kx7468k_set_PSK_start_phase(ViSession session, ViReal64 phase)
{
    // The phase is passed on as given: it is neither limited nor wrapped to one turn here.
    return set_real("kx7468k_set_PSK_start_phase", session, cmd::psk_start, phase);
}

ViStatus kx7468k_query_PSK_start_phase(ViSession session, ViReal64* phase)
{
    return query_real("kx7468k_query_PSK_start_phase", session, "phase", cmd::psk_start, phase);
}

ViStatus kx7468k_set_PSK_shifted_phase(ViSession session, ViReal64 phase)
{
    return set_real("kx7468k_set_PSK_shifted_phase", session, cmd::psk_shift, phase);
}

ViStatus kx7468k_query_PSK_shifted_phase(ViSession session, ViReal64* phase)
{
    return query_real("kx7468k_query_PSK_shifted_phase", session, "phase", cmd::psk_shift, phase);
}

ViStatus kx7468k_set_PSK_rate(ViSession session, ViReal64 rate)
{
    // PSK names its symbol rate `rate` where FSK and ASK have `baud`; the value is handled in the
    // same way.
    return set_real("kx7468k_set_PSK_rate", session, cmd::psk_rate, rate);
}

ViStatus kx7468k_query_PSK_rate(ViSession session, ViReal64* rate)
{
    return query_real("kx7468k_query_PSK_rate", session, "rate", cmd::psk_rate, rate);
}

ViStatus kx7468k_set_PSK_marker(ViSession session, ViInt16 marker)
{
    return set_int16("kx7468k_set_PSK_marker", session, cmd::psk_marker, marker);
}

ViStatus kx7468k_query_PSK_marker(ViSession session, ViInt16* marker)
{
    return query_int16("kx7468k_query_PSK_marker", session, "marker", cmd::psk_marker, marker);
}

ViStatus kx7468k_load_PSK_data_file(ViSession session, ViConstString fileName)
{
    // Sends only the symbols; the phases, the rate and the marker keep what their own setters last
    // sent.
    return load_symbols("kx7468k_load_PSK_data_file", session, fileName, cmd::psk_data);
}
