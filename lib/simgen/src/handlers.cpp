// The generic handlers: a number or a name held in the row's setting, and the
// commands that set or ask one value of the instrument.
#include "handlers.h"

#include <deque>
#include <string>
#include <utility>

namespace simgen::detail {

Next set_number(const Context& c)
{
    double value = 0;
    if (auto failed = take_number(c, value)) return *failed;
    store(c, value);
    return Next::go_on;
}

Next query_number(const Context& c)
{
    const Slot slot = slot_of(c);
    return c.reply(slot.whole ? std::to_string(*slot.whole) : format_real(*slot.real));
}

// INST:SEL: a channel the generator lacks is a conflict, not out of range.
Next select_channel(const Context& c)
{
    double value = 0;
    if (auto failed = take_number(c, value)) return *failed;
    if (static_cast<int>(value) > static_cast<int>(c.in.state.channels.size()))
        return c.fail(settings_conflict);
    store(c, value);
    return Next::go_on;
}

Next set_named(const Context& c)
{
    if (auto code = take_name(c)) *slot_of(c).whole = *code;
    return Next::go_on;
}

Next query_named(const Context& c)
{
    const int code = *slot_of(c).whole;
    const std::span<const Name> names = c.row.names;
    if (code >= 0 && code < static_cast<int>(names.size()) &&
        names[static_cast<std::size_t>(code)].spelling)
        return c.reply(short_form(names[static_cast<std::size_t>(code)].spelling));
    return c.reply(std::to_string(code));
}

// A shape is a standard waveform: setting one selects that mode, and outside
// it there is no shape.
Next set_shape(const Context& c)
{
    if (auto code = take_name(c)) {
        c.channel().shape = *code;
        c.channel().function_mode = 0;
    }
    return Next::go_on;
}

Next query_shape(const Context& c)
{
    if (c.channel().function_mode != 0) return c.reply("NONE");
    return query_named(c);
}

Next identify(const Context& c)
{
    const Config& config = c.in.config;
    return c.reply(config.maker + "," + config.model + "," + config.serial + "," + c.in.firmware);
}

Next operation_complete(const Context& c) { return c.reply("1"); }

Next next_error(const Context& c)
{
    std::deque<std::string>& errors = c.in.errors;
    if (errors.empty()) return c.reply("0,\"No error\"");
    std::string entry = std::move(errors.front());
    errors.pop_front();
    return c.reply(std::move(entry));
}

Next reset_instrument(const Context& c)
{
    reset(c.in.state, c.in.model, c.in.channels);
    c.in.errors.clear();
    return Next::go_on;
}

Next clear_status(const Context& c)
{
    c.in.errors.clear();
    return Next::go_on;
}

// PLL:FREQ?: what the loop measures at its reference input; nothing while
// the loop is off or no reference is present.
Next query_pll_frequency(const Context& c)
{
    const double measured = c.channel().pll_state ? c.in.config.reference_frequency : 0.0;
    return c.reply(format_real(measured));
}

// COUN:RES: the count starts again from 0.
Next reset_counter(const Context& c)
{
    c.channel().counter_count = 0;
    return Next::go_on;
}

// MOD:TYPE is asked on every model; only the models with the modulation
// function mode can set it.
Next set_modulation_type(const Context& c)
{
    if (!has(c.in.model, Capability::extended)) return c.fail(undefined_header);
    return set_named(c);
}

void reset(State& state, const Model& model, int channels)
{
    const auto count = static_cast<std::size_t>(channels);
    static_cast<InstrumentState&>(state) = InstrumentState{};
    state.channels.assign(count, ChannelState{});
    state.memory.assign(count, WaveformMemory{});
    SequenceTable sequences;
    sequences.sequences.resize(static_cast<std::size_t>(model.sequences));
    state.sequences.assign(count, sequences);
}

}  // namespace simgen::detail
