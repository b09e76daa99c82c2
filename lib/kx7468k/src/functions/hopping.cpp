// Frequency and amplitude hopping with their hop tables, and 3D modulation.
#include "driver.h"
#include "files/hop_files.h"
#include "models.h"

#include <string>

using namespace kx7468k::detail;

namespace {

// A count and not a highest value: the functions below accept 0 to dwell_modes - 1, here 0 and 1.
// Setter and query both take their range from it.
constexpr long long dwell_modes = 2;  // fixed, variable
// Counted the same way, so the marker settings run from 0 to 2.
constexpr long long markers = 3;      // off, at every hop, at the table's first hop

// The parameters of one hopping type.
struct HopCommands {
    // The members are references, so a HopCommands copies no command and stays valid only as long
    // as the commands it was built from.
    const Command& dwell_mode;
    const Command& dwell_time;
    const Command& marker;
    // One table file goes to just one of these two commands; load_hops picks by the kind of table.
    const Command& variable;
    const Command& fixed;
};
// The order follows the members of HopCommands. All five have the same type, so a swapped pair
// would compile and send settings to the wrong command.
const HopCommands fhop{cmd::fhop_dwell_mode, cmd::fhop_dwell_time, cmd::fhop_marker,
                       cmd::fhop_variable, cmd::fhop_fixed};
const HopCommands ahop{cmd::ahop_dwell_mode, cmd::ahop_dwell_time, cmd::ahop_marker,
                       cmd::ahop_variable, cmd::ahop_fixed};

// The frequencies a table may hop to: the model's range.
files::ValueRange frequency_range(ViSession session)
{
    // The limits come from the session's model, so the same file can be accepted on one model and
    // refused on another.
    const ModelRow& row = model_row(session);
    return {row.min_frequency, row.max_frequency, "frequency"};
}

// A hop table file read whole and sent as one block of the kind its
// extension names; a bad file sends nothing.
ViStatus load_hops(const char* name, ViSession session, ViConstString fileName,
                   const HopCommands& c, const files::HopExtensions& extensions, bool frequencies)
{
    // Frequency and amplitude tables share this path and differ in three arguments: the commands,
    // the extensions and the flag that picks the range of values. The steps go from cheap to
    // costly: file name, required option, extension, contents, and then the send.
    return observed(
        name, {arg(session), arg(fileName)},
        [&] {
            return on_session(session, [&](Link& link) -> ViStatus {
                // Checked inside on_session, so the session is dealt with before the file name.
                if (!fileName) return KX7468K_ERROR_PARAMETER2;
                // The requirement of the variable table's command stands for both kinds of table.
                // The pointer is followed unchecked, so that command must have its `needs` set.
                KX_TRY(require(link, *c.variable.needs, "hop tables"));
                // The kind is settled from the name alone, before the file is opened, because the
                // reader has to know which layout to expect.
                const auto kind = files::hop_table_kind(fileName, extensions);
                if (!kind)
                    return link.fail(KX7468K_ERROR_FILE_FORMAT,
                                     "Not a hop table file (" + std::string(extensions.variable) +
                                         " or " + std::string(extensions.fixed) +
                                         "): " + std::string(fileName));
                // The label goes with the limits to the reader. Frequencies are held to the
                // model's range, while amplitudes have the same two limits on every model.
                const files::ValueRange values =
                    frequencies ? frequency_range(session)
                                : files::ValueRange{files::min_hop_amplitude,
                                                    files::max_hop_amplitude, "amplitude"};
                // Reading, checking and conversion to bytes are complete when this returns, so the
                // send below works from memory only.
                files::Loaded loaded = files::read_hop_table(fileName, *kind, values);
                if (!loaded.outcome.ok())
                    return link.fail(loaded.outcome.status, std::move(loaded.outcome.text));
                // The same kind that told the reader the layout also chooses the command; the two
                // must agree, or the generator would be sent a block of the other kind.
                return link.set_block(*kind == files::HopTable::variable ? c.variable : c.fixed,
                                      loaded.bytes);
            });
        },
        no_outputs);
}

}  // namespace

// ---------------------------------------------------------------------------
// Frequency hopping

ViStatus kx7468k_set_FHOP_dwell_mode(ViSession session, ViInt16 mode)
{
    // Accepts 0 for fixed and 1 for variable dwell.
    return set_values("kx7468k_set_FHOP_dwell_mode", session,
                      {integer_in(fhop.dwell_mode, mode, 0, dwell_modes - 1)});
}

ViStatus kx7468k_query_FHOP_dwell_mode(ViSession session, ViInt16* mode)
{
    return query_values("kx7468k_query_FHOP_dwell_mode", session,
                        {integer_out("mode", mode, fhop.dwell_mode, 0, dwell_modes - 1)});
}

ViStatus kx7468k_set_FHOP_dwell_time(ViSession session, ViReal64 time)
{
    // No range is given for the time at this level, in contrast to the mode and the marker.
    return set_values("kx7468k_set_FHOP_dwell_time", session, {real_in(fhop.dwell_time, time)});
}

ViStatus kx7468k_query_FHOP_dwell_time(ViSession session, ViReal64* time)
{
    return query_values("kx7468k_query_FHOP_dwell_time", session,
                        {real_out("time", time, fhop.dwell_time)});
}

// Accepts 0 for off, 1 for every hop and 2 for the table's first hop.
ViStatus kx7468k_set_FHOP_marker(ViSession session, ViInt16 marker)
{
    return set_values("kx7468k_set_FHOP_marker", session,
                      {integer_in(fhop.marker, marker, 0, markers - 1)});
}

ViStatus kx7468k_query_FHOP_marker(ViSession session, ViInt16* marker)
{
    return query_values("kx7468k_query_FHOP_marker", session,
                        {integer_out("marker", marker, fhop.marker, 0, markers - 1)});
}

// The last argument asks for the model's frequency range; it must go with the frequency extensions
// and commands.
ViStatus kx7468k_load_FHOP_data_file(ViSession session, ViConstString fileName)
{
    return load_hops("kx7468k_load_FHOP_data_file", session, fileName, fhop,
                     files::frequency_hop_files, true);
}

// ---------------------------------------------------------------------------
// Amplitude hopping

ViStatus kx7468k_set_AHOP_dwell_mode(ViSession session, ViInt16 mode)
{
    // The amplitude functions mirror the frequency ones and share their counts of modes and
    // markers, so a change to a count reaches both hopping types.
    return set_values("kx7468k_set_AHOP_dwell_mode", session,
                      {integer_in(ahop.dwell_mode, mode, 0, dwell_modes - 1)});
}

ViStatus kx7468k_query_AHOP_dwell_mode(ViSession session, ViInt16* mode)
{
    return query_values("kx7468k_query_AHOP_dwell_mode", session,
                        {integer_out("mode", mode, ahop.dwell_mode, 0, dwell_modes - 1)});
}

ViStatus kx7468k_set_AHOP_dwell_time(ViSession session, ViReal64 time)
{
    return set_values("kx7468k_set_AHOP_dwell_time", session, {real_in(ahop.dwell_time, time)});
}

ViStatus kx7468k_query_AHOP_dwell_time(ViSession session, ViReal64* time)
{
    return query_values("kx7468k_query_AHOP_dwell_time", session,
                        {real_out("time", time, ahop.dwell_time)});
}

ViStatus kx7468k_set_AHOP_marker(ViSession session, ViInt16 marker)
{
    return set_values("kx7468k_set_AHOP_marker", session,
                      {integer_in(ahop.marker, marker, 0, markers - 1)});
}

ViStatus kx7468k_query_AHOP_marker(ViSession session, ViInt16* marker)
{
    return query_values("kx7468k_query_AHOP_marker", session,
                        {integer_out("marker", marker, ahop.marker, 0, markers - 1)});
}

// With the last argument false, the values are checked against the fixed amplitude limits and the
// model's row is not looked up.
ViStatus kx7468k_load_AHOP_data_file(ViSession session, ViConstString fileName)
{
    return load_hops("kx7468k_load_AHOP_data_file", session, fileName, ahop,
                     files::amplitude_hop_files, false);
}

// ---------------------------------------------------------------------------
// 3D modulation

ViStatus kx7468k_set_3D_sample_rate(ViSession session, ViReal64 sampleRate)
{
    return set_values("kx7468k_set_3D_sample_rate", session,
                      {real_in(cmd::mod3d_sample_rate, sampleRate)});
}

ViStatus kx7468k_query_3D_sample_rate(ViSession session, ViReal64* sampleRate)
{
    return query_values("kx7468k_query_3D_sample_rate", session,
                        {real_out("sampleRate", sampleRate, cmd::mod3d_sample_rate)});
}

// The marker is a point of the 3D pattern: the whole 32 bits travel.
ViStatus kx7468k_set_3D_marker(ViSession session, ViInt32 marker)
{
    // A 16-bit helper would stop at 32767, so a marker at point 40000 needs the 32-bit one.
    return set_values("kx7468k_set_3D_marker", session, {int32_in(cmd::mod3d_marker, marker)});
}

ViStatus kx7468k_query_3D_marker(ViSession session, ViInt32* marker)
{
    // Goes through its own 32-bit query for the same reason; the common list of outputs used by
    // the other queries here works with ViInt16 and ViReal64 variables.
    return query_int32("kx7468k_query_3D_marker", session, "marker", marker, cmd::mod3d_marker,
                       "3D modulation");
}
