// The command set as data: one row per command names its header, its forms,
// what the model must have for it, its handlers and where its value lives
// with its limits.  Spellings and value names are the generator's own,
// written from docs/protocol.md and not shared with the driver, so a
// misspelling on either side shows up as an error in a test.

#include "command_rows.h"
#include "handlers.h"
#include "value_names.h"

#include <span>
#include <type_traits>

namespace simgen::detail {
namespace {

// Makes the row for one hopping table command. A Handler is a plain function pointer and can carry
// no data of its own, so the table and its layout are template arguments and each combination gets
// its own pair of functions. The VARiable and FIXed rows of a kind name the same member: they are
// two forms of one stored table, not two tables. `frequencies` goes to the set handler alone,
// since a query only has to know which table to read and whether dwell times alternate with the
// values.
template <HopTable ChannelState::*member, bool variable, bool frequencies>
constexpr Row hop_table(Path path)
{
    // `place` and the limits keep their defaults, because the handlers reach the table through
    // `member` and not through the row; the generic number handlers could not serve such a row.
    // The capability is filled in here, so the rows that use this maker need no `.needing()`.
    // Designated initializers must follow the order in which Row declares its fields, here and in
    // the other makers, so moving a field in Row can stop them compiling.
    return Row{.path = path,
               .query = query_hop_table<member, variable>,
               .set = set_hop_table<member, variable, frequencies>,
               .needs = Capability::extended};
}

// ---------------------------------------------------------------------------
// Row makers

constexpr Row query_only(Path path, Handler query) { return {.path = path, .query = query}; }

// Makes a command that only does something, such as *RST: `query` stays null, so the header has no
// query form. A command that acts on a parameter, such as TRACe DELete, is written out as a Row
// instead, because this maker rules the parameter out.
constexpr Row action(Path path, Handler set)
{
    // `takes_parameter` has to be cleared explicitly, since a Row expects a parameter by default.
    // `parameter_count` still holds its default of 1 in these rows, so that field alone does not
    // tell that the command is bare.
    return {.path = path, .set = set, .takes_parameter = false};
}

// Sorts a pointer to member into the Place field of the same type, so a row just writes
// `&C::amplitude` or `&I::ttlt0` and the struct and number type follow from it. The match is
// exact: a setting held as, say, `unsigned` or `float` fits no field and stops the build instead
// of being converted.
template <class Member>
constexpr Place place_of(Member member)
{
    // Every pointer in a new Place is null, and exactly one branch below fills one in. That keeps
    // the rule that a place names a single setting.
    Place p;
    // The tests must be `if constexpr`: a branch not taken is then dropped for that Member. With a
    // plain `if` all the assignments would have to compile for every type, and an `int
    // ChannelState::*` cannot be assigned to `channel_real`. The last branch has no test of its
    // own, so a type that matches nothing ends there and fails to compile unless it is an `int
    // WaveformMemory::*`.
    if constexpr (std::is_same_v<Member, int ChannelState::*>)
        p.channel_whole = member;
    else if constexpr (std::is_same_v<Member, double ChannelState::*>)
        p.channel_real = member;
    else if constexpr (std::is_same_v<Member, int InstrumentState::*>)
        p.instrument = member;
    else if constexpr (std::is_same_v<Member, int SequenceTable::*>)
        p.sequence = member;
    else
        p.memory = member;
    // A setting kept in another struct needs three changes together: a field in Place, a branch
    // above, and a way for slot_of to turn it into an address.
    return p;
}

// A number held in `member`, from min to max.
template <class Member>
constexpr Row number(Path path, Member member, double min, double max)
{
    // The limits are doubles even when the member is an int; whether the value is whole shows only
    // in the Place, and query_number picks its format from the slot it gets. The result is a
    // starting point: `.needing()`, `.in_group()` and the like each return a changed copy.
    // `.handled_by()` replaces both handlers, so a row that changes one must repeat the other, as
    // INSTrument SELect does with query_number, or pass nullptr to drop that form.
    return {.path = path,
            .query = query_number,
            .set = set_number,
            .place = place_of(member),
            .min = min,
            .max = max};
}

// A number held in `member` within limits the model table gives.
template <class Member>
constexpr Row number(Path path, Member member, ModelLimit limit)
{
    // The two zeros only fill the places of min and max; `model_limit` says that the real range
    // comes from the model. Rows with a SpecialLimit do the same by hand, with 0, 0 followed by
    // `.limited_by()`. COUNter COUNt also has 0, 0 but no such limit, which does no harm because
    // it has no command form and query_number does not look at limits.
    return number(path, member, 0, 0).limited_by(limit);
}

// A value given by name, held as its index in `names`.
constexpr Row named(Path path, int ChannelState::*member, std::span<const Name> names)
{
    // The order of `names` is part of the stored value: if "TRIangle" stands at index 1, then TRI
    // or triangle stores 1 and the query answers TRI. Moving an entry therefore changes what a
    // code means wherever the setting is read. An entry without a spelling keeps the later indices
    // in place, and the query answers such a code as a number. The parameter is an `int
    // ChannelState::*` because set_named and query_named use the slot's whole pointer without
    // testing it. The span does not own its entries, so the list must outlive the rows.
    return {.path = path,
            .query = query_named,
            .set = set_named,
            .place = place_of(member),
            .names = names};
}

// ---------------------------------------------------------------------------
// The command set

using C = ChannelState;
using I = InstrumentState;

// A path with one mnemonic leaves the second null, so OUTPut and OUTPut FILTer are separate rows.
// As an example of a plain row, VOLTage 5 lies within 0.01 to 16 and set_number stores it in
// `amplitude`; 20 does not, so take_number reports the error and the old value stays. `.needing()`
// covers both forms of a row. MODulation TYPE goes without it because its query must answer on
// every model, and its set handler tests the capability itself.
constexpr Row rows[] = {
    query_only({"*IDN"}, identify),
    action({"*RST"}, reset_instrument),
    action({"*CLS"}, clear_status),
    query_only({"*OPC"}, operation_complete),
    query_only({"SYSTem", "ERRor"}, next_error),
    number({"OUTPut"}, &C::output, 0, 1).with_on_off(),
    number({"OUTPut", "FILTer"}, &C::filter, 0, 3),
    number({"INSTrument", "MODE"}, &I::instrument_mode, 0, 1),
    number({"INSTrument", "FORMat"}, &I::format_mode, 0, 1).needing(Capability::format_mode),
    number({"INSTrument", "SELect"}, &I::active_channel, 1, 2)
        .handled_by(query_number, select_channel),
    named({"FUNCtion", "MODE"}, &C::function_mode, function_modes),
    named({"FUNCtion", "SHAPe"}, &C::shape, shapes).handled_by(query_shape, set_shape),
    named({"MODulation", "TYPE"}, &C::modulation_type, modulation_types)
        .handled_by(query_named, set_modulation_type),
    number({"FREQuency"}, &C::frequency, ModelLimit::frequency),
    number({"VOLTage"}, &C::amplitude, 0.01, 16),
    number({"VOLTage", "OFFSet"}, &C::offset, -8, 8),
    number({"SINusoid", "PHASe"}, &C::sine_phase, -360, 360),
    number({"SINusoid", "POWer"}, &C::sine_power, 1, 9),
    number({"TRIangle", "PHASe"}, &C::triangle_phase, -360, 360),
    number({"TRIangle", "POWer"}, &C::triangle_power, 1, 9),
    number({"SQUare", "DCYCle"}, &C::square_dcycle, 1, 99),
    number({"PULSe", "DELay"}, &C::pulse_delay, 0, 100).in_group(TimeGroup::pulse),
    number({"PULSe", "RISE"}, &C::pulse_rise, 0, 100).in_group(TimeGroup::pulse),
    number({"PULSe", "HIGH"}, &C::pulse_high, 0, 100).in_group(TimeGroup::pulse),
    number({"PULSe", "FALL"}, &C::pulse_fall, 0, 100).in_group(TimeGroup::pulse),
    number({"RAMP", "DELay"}, &C::ramp_delay, 0, 100).in_group(TimeGroup::ramp),
    number({"RAMP", "RISE"}, &C::ramp_rise, 0, 100).in_group(TimeGroup::ramp),
    number({"RAMP", "FALL"}, &C::ramp_fall, 0, 100).in_group(TimeGroup::ramp),
    number({"SINC", "NCYCle"}, &C::sinc_ncycle, 4, 100),
    number({"GAUSsian", "EXPonent"}, &C::gauss_exponent, 1, 200),
    number({"EXPonential", "EXPonent"}, &C::exponential_exponent, -100, 100).not_zero(),
    number({"DC", "AMPLitude"}, &C::dc_percent, -100, 100),
    number({"DC", "LEVel"}, &C::dc_level, -8, 8).needing(Capability::extended),
    number({"TRACe", "SELect"}, &WaveformMemory::selected, ModelLimit::segments),
    Row{.path = {"TRACe", "DATA"}, .query = query_trace, .set = set_trace},
    // Run mode and trigger
    named({"TRIGger", "MODE"}, &C::run_mode, run_modes),
    named({"TRIGger", "SOURce"}, &C::trigger_source, trigger_sources),
    number({"TRIGger", "TIMer"}, &C::trigger_timer, 1.5e-5, 1000),
    number({"TRIGger", "BURSt"}, &C::burst_count, ModelLimit::burst_count),
    number({"TRIGger", "LEVel"}, &C::trigger_level, -10, 10),
    number({"TRIGger", "DELay"}, &C::trigger_delay, 0, 8000000),
    number({"TRIGger", "DELState"}, &C::trigger_delay_state, 0, 1).with_on_off(),
    named({"TRIGger", "SLOPe"}, &C::trigger_slope, trigger_slopes),
    named({"TRIGger", "GATE"}, &C::gate_mode, gate_modes).needing(Capability::extended),
    named({"TRIGger", "OUTPut"}, &C::output_trigger_source, output_trigger_sources),
    number({"RETRigger", "TIME"}, &C::retrigger_time, 1e-7, 1000).needing(Capability::extended),
    number({"RETRigger", "STATe"}, &C::retrigger_state, 0, 1)
        .with_on_off()
        .needing(Capability::extended),
    // VXI trigger lines
    number({"OUTPut", "TTLT0"}, &I::ttlt0, 0, 1).with_on_off(),
    number({"OUTPut", "TTLT1"}, &I::ttlt1, 0, 1).with_on_off(),
    number({"OUTPut", "TTLT2"}, &I::ttlt2, 0, 1).with_on_off(),
    number({"OUTPut", "TTLT3"}, &I::ttlt3, 0, 1).with_on_off(),
    number({"OUTPut", "TTLT4"}, &I::ttlt4, 0, 1).with_on_off(),
    number({"OUTPut", "TTLT5"}, &I::ttlt5, 0, 1).with_on_off(),
    number({"OUTPut", "TTLT6"}, &I::ttlt6, 0, 1).with_on_off(),
    number({"OUTPut", "TTLT7"}, &I::ttlt7, 0, 1).with_on_off(),
    number({"OUTPut", "ECLT0"}, &I::eclt0, 0, 1).with_on_off(),
    number({"OUTPut", "ECLT1"}, &I::eclt1, 0, 1).with_on_off(),
    // Sync output
    number({"SYNC", "STATe"}, &C::sync_state, 0, 1).with_on_off(),
    named({"SYNC", "SOURce"}, &C::sync_source, sync_sources),
    number({"SYNC", "POSition"}, &C::sync_position, ModelLimit::sync_position),
    number({"SYNC", "WIDTh"}, &C::sync_width, ModelLimit::sync_width),
    // Phase lock loop
    number({"PLL", "STATe"}, &C::pll_state, 0, 1).with_on_off(),
    number({"PLL", "PHASe"}, &C::pll_phase, -360, 360),
    number({"PLL", "FINE"}, &C::pll_fine_phase, -36, 36),
    query_only({"PLL", "FREQuency"}, query_pll_frequency),
    // Half cycle, digital pulse and counter function modes
    number({"HALFcycle", "SHAPe"}, &C::half_shape, 0, 2).needing(Capability::extended),
    number({"HALFcycle", "DELay"}, &C::half_delay, 0, 1000).needing(Capability::extended),
    number({"HALFcycle", "DCYCle"}, &C::half_dcycle, 1, 99).needing(Capability::extended),
    number({"HALFcycle", "FREQuency"}, &C::half_frequency, 0, 0)
        .limited_by(SpecialLimit::half_cycle_frequency)
        .needing(Capability::extended),
    number({"HALFcycle", "PHASe"}, &C::half_phase, 0, 360).needing(Capability::extended),
    number({"DPULse", "DELay"}, &C::dpulse_delay, 0, 1000).needing(Capability::extended),
    number({"DPULse", "DDELay"}, &C::dpulse_double_delay, 0, 1000).needing(Capability::extended),
    number({"DPULse", "DOUBle"}, &C::dpulse_double_state, 0, 1)
        .with_on_off()
        .needing(Capability::extended),
    number({"DPULse", "HLEVel"}, &C::dpulse_high_level, 0, 0)
        .limited_by(SpecialLimit::pulse_level)
        .needing(Capability::extended),
    number({"DPULse", "LLEVel"}, &C::dpulse_low_level, 0, 0)
        .limited_by(SpecialLimit::pulse_level)
        .needing(Capability::extended),
    number({"DPULse", "WIDTh"}, &C::dpulse_high_time, 10e-9, 1000).needing(Capability::extended),
    number({"DPULse", "PERiod"}, &C::dpulse_period, 0, 0)
        .limited_by(SpecialLimit::pulse_period)
        .needing(Capability::extended),
    number({"DPULse", "RISE"}, &C::dpulse_rise_time, 5e-9, 1).needing(Capability::extended),
    number({"DPULse", "FALL"}, &C::dpulse_fall_time, 5e-9, 1).needing(Capability::extended),
    number({"DPULse", "POLarity"}, &C::dpulse_polarity, 0, 2).needing(Capability::extended),
    number({"COUNter", "FUNCtion"}, &C::counter_function, 0, 3).needing(Capability::extended),
    number({"COUNter", "DISPlay"}, &C::counter_display_mode, 0, 1).needing(Capability::extended),
    number({"COUNter", "GATE"}, &C::counter_gate_time, 0, 0)
        .limited_by(SpecialLimit::counter_gate_time)
        .needing(Capability::extended),
    action({"COUNter", "RESet"}, reset_counter).needing(Capability::extended),
    number({"COUNter", "COUNt"}, &C::counter_count, 0, 0)
        .query_only()
        .needing(Capability::extended),
    // Arbitrary waveforms
    Row{.path = {"TRACe", "DEFine"},
        .query = query_trace_definition,
        .set = define_trace,
        .parameter_count = 2},
    Row{.path = {"TRACe", "DELete"}, .set = delete_trace},
    number({"SCLK"}, &C::sample_clock, 0.1, 100e6),
    number({"SCLK", "SOURce"}, &C::sample_clock_source, 0, 1),
    number({"TRACe", "RESolution"}, &C::wave_resolution, 0, 3).needing(Capability::extended),
    number({"TRACe", "SHARed"}, &C::shared_flag, 0, 1).with_on_off().needing(Capability::extended),
    // Sequences and the segment table
    Row{.path = {"SEGMent", "DATA"}, .set = load_segment_data},
    Row{.path = {"SEQuence", "DEFine"}, .set = define_sequence_plain, .list = true},
    Row{.path = {"SEQuence", "ADEFine"}, .set = define_sequence_advance, .list = true},
    Row{.path = {"SEQuence", "DATA"}, .set = load_sequence_data, .needs = Capability::extended},
    // 0 the active sequence; the model's count is checked by the handler
    number({"SEQuence", "DELete"}, &SequenceTable::selected, 0, 32767)
        .handled_by(nullptr, delete_sequence_numbered),
    number({"SEQuence", "SELect"}, &SequenceTable::selected, ModelLimit::sequences),
    number({"SEQuence", "ADVance"}, &SequenceTable::advance_mode, 0, 3),
    number({"SEQuence", "SYNC"}, &SequenceTable::sync_type, 0, 1).needing(Capability::extended),
    // Modulation: the older models have the AM depth and frequency alone
    number({"CARRier", "FREQuency"}, &C::carrier_frequency, ModelLimit::frequency)
        .needing(Capability::extended),
    number({"CARRier", "BASeline"}, &C::carrier_baseline, 0, 1).needing(Capability::extended),
    number({"AM", "DEPTh"}, &C::am_depth, 0, 100),
    number({"AM", "FREQuency"}, &C::am_frequency, 1, 100000),
    number({"AM", "WAVeform"}, &C::am_waveform, 0, 3).needing(Capability::extended),
    number({"FM", "DEViation"}, &C::fm_deviation, 1e-3, 25e6).needing(Capability::extended),
    number({"FM", "WAVeform"}, &C::fm_waveform, 0, 4).needing(Capability::extended),
    number({"FM", "FREQuency"}, &C::fm_frequency, 1e-3, 1e5).needing(Capability::extended),
    number({"FM", "SCLK"}, &C::fm_sample_clock, 1, 2e6).needing(Capability::extended),
    number({"FM", "MARKer"}, &C::fm_marker, ModelLimit::frequency).needing(Capability::extended),
    Row{.path = {"FM", "DATA"}, .query = query_fm_data, .set = set_fm_data}.needing(
        Capability::extended),
    number({"FSK", "SHIFt"}, &C::fsk_shift, ModelLimit::frequency).needing(Capability::extended),
    number({"FSK", "BAUD"}, &C::fsk_baud, 1, 10e6).needing(Capability::extended),
    number({"FSK", "MARKer"}, &C::fsk_marker, 1, 4096).needing(Capability::extended),
    Row{.path = {"FSK", "DATA"},
        .query = query_symbols<&C::fsk_data>,
        .set = set_symbols<&C::fsk_data>}
        .needing(Capability::extended),
    number({"ASK", "STARt"}, &C::ask_start, 0, 16).needing(Capability::extended),
    number({"ASK", "SHIFt"}, &C::ask_shift, 0, 16).needing(Capability::extended),
    number({"ASK", "BAUD"}, &C::ask_baud, 1, 10e6).needing(Capability::extended),
    number({"ASK", "MARKer"}, &C::ask_marker, 1, 4096).needing(Capability::extended),
    Row{.path = {"ASK", "DATA"},
        .query = query_symbols<&C::ask_data>,
        .set = set_symbols<&C::ask_data>}
        .needing(Capability::extended),
    number({"PSK", "STARt"}, &C::psk_start, -360, 360).needing(Capability::extended),
    number({"PSK", "SHIFt"}, &C::psk_shift, -360, 360).needing(Capability::extended),
    number({"PSK", "RATE"}, &C::psk_rate, 1, 10e6).needing(Capability::extended),
    number({"PSK", "MARKer"}, &C::psk_marker, 1, 4096).needing(Capability::extended),
    Row{.path = {"PSK", "DATA"},
        .query = query_symbols<&C::psk_data>,
        .set = set_symbols<&C::psk_data>}
        .needing(Capability::extended),
    // Frequency and amplitude hopping, 3D modulation
    number({"FHOP", "MODE"}, &C::fhop_dwell_mode, 0, 1).needing(Capability::extended),
    number({"FHOP", "DWELl"}, &C::fhop_dwell_time, least_dwell_time, most_dwell_time)
        .needing(Capability::extended),
    number({"FHOP", "MARKer"}, &C::fhop_marker, 0, 2).needing(Capability::extended),
    hop_table<&C::fhop_table, true, true>({"FHOP", "VARiable"}),
    hop_table<&C::fhop_table, false, true>({"FHOP", "FIXed"}),
    number({"AHOP", "MODE"}, &C::ahop_dwell_mode, 0, 1).needing(Capability::extended),
    number({"AHOP", "DWELl"}, &C::ahop_dwell_time, least_dwell_time, most_dwell_time)
        .needing(Capability::extended),
    number({"AHOP", "MARKer"}, &C::ahop_marker, 0, 2).needing(Capability::extended),
    hop_table<&C::ahop_table, true, false>({"AHOP", "VARiable"}),
    hop_table<&C::ahop_table, false, false>({"AHOP", "FIXed"}),
    number({"3D", "RASTer"}, &C::mod3d_sample_rate, ModelLimit::sample_clock)
        .needing(Capability::extended),
    number({"3D", "MARKer"}, &C::mod3d_marker, ModelLimit::memory_point)
        .needing(Capability::extended),
    // Sweep
    named({"SWEep", "FUNCtion"}, &C::sweep_function, sweep_functions),
    named({"SWEep", "DIRection"}, &C::sweep_direction, sweep_directions),
    named({"SWEep", "SPACing"}, &C::sweep_spacing, sweep_spacings),
    number({"SWEep", "STEP"}, &C::sweep_step, 10, 1000),
    number({"SWEep", "TIME"}, &C::sweep_time, 1e-3, 1000),
    number({"SWEep", "STARt"}, &C::sweep_start, ModelLimit::frequency),
    number({"SWEep", "STOP"}, &C::sweep_stop, ModelLimit::frequency),
    number({"SWEep", "RASTer"}, &C::sweep_raster, ModelLimit::sample_clock),
    number({"SWEep", "MARKer"}, &C::sweep_marker, ModelLimit::frequency),
    number({"*SRE"}, &I::service_request_enable, 0, 255),
};

// The time check adds up real channel settings.
constexpr bool timed_rows_are_real()
{
    // Rows outside a group pass whatever their place is. A null pointer to member differs from a
    // pointer to the struct's first member, so a setting at offset 0 still counts as set.
    for (const Row& row : rows)
        if (row.times != TimeGroup::none && !row.place.channel_real) return false;
    // Reached when each timed row has a real channel setting, and also when no row is timed. The
    // limits of those rows are not looked at.
    return true;
}
// Nothing in the types stops `.in_group()` from being chained to a whole number or to a row made
// by `named`, which would leave `channel_real` null for the code that adds up the times. Since the
// table is constexpr, such a row fails the build here instead of at run time.
static_assert(timed_rows_are_real());

}  // namespace

// The array has internal linkage, so other source files reach it through this function. It lives
// as long as the program, so the span, and the reference to a row that a Context holds, stay
// valid. The span takes its length from the array: a new row needs no count changed.
std::span<const Row> command_rows() { return rows; }

}  // namespace simgen::detail
