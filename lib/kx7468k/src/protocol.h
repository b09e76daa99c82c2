// The driver's side of the command set (docs/protocol.md): the one table of
// command spellings, locale-free numbers, and the helpers that send a
// command, read a reply and read the error queue.
#pragma once

#include "visa.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kx7468k::detail {

enum class Command : std::uint8_t {
    identify,
    reset,
    clear_status,
    next_error,
    output,
    instrument_mode,
    format_mode,
    active_channel,
    function_mode,
    shape,
    modulation_type,
    frequency,
    amplitude,
    offset,
    filter,
    sine_phase,
    sine_power,
    triangle_phase,
    triangle_power,
    square_duty_cycle,
    pulse_delay,
    pulse_rise,
    pulse_high,
    pulse_fall,
    ramp_delay,
    ramp_rise,
    ramp_fall,
    sinc_cycles,
    gauss_exponent,
    exp_exponent,
    dc_percent,
    dc_level,
};

// Header as sent, e.g. "FREQ" or "*IDN".
std::string_view header(Command command);
// "FREQ?"
std::string query_of(Command command);
// "FREQ 1e+06"
std::string setting(Command command, std::string_view value);

// Enumerated values travel as names; the code of names[i] is first + i.
struct Enumeration {
    Command command;
    int first;
    std::span<const std::string_view> names;
};
extern const Enumeration function_modes;    // FIX … COUN, 0 … 7
extern const Enumeration shapes;            // SIN … DC, 1 … 9
extern const Enumeration modulation_types;  // OFF … ARBAM, 0 … 10
// Name of `code`, empty when it has none.
std::string_view name_of(const Enumeration& e, int code);

// Numbers in the "C" locale.
std::string format_integer(long long value);
std::string format_real(double value);  // shortest round-trip form
// The whole text (blanks around it allowed, a leading '+' too) must be the
// number; nullopt otherwise, and for nan and inf.
std::optional<double> parse_real(std::string_view text);
// An integer, or a real with an integral value that fits a long long.
std::optional<long long> parse_integer(std::string_view text);

std::string_view trim(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);
// Text in double quotes with '"' and '\' escaped and control characters
// written as \n, \r, \t or \xHH, so it stays on one line.
std::string quoted(std::string_view text);
// A reply or command as shown in a message: quoted, long ones cut.
std::string shown(std::string_view text);

// Generic text of a driver or VISA status; nullopt for an unknown code.
std::optional<std::string_view> status_text(ViStatus status);

// Longest reply the driver reads before giving up on a line feed.
inline constexpr std::size_t max_reply_length = 65536;
// How many error-queue entries one check reads at most.
inline constexpr int max_error_reads = 32;

// Message I/O on one session.  Every failure is recorded with a text that
// names what went wrong (kx7468k_error_message shows it).
class Link {
public:
    explicit Link(ViSession vi) : vi_(vi) {}
    ViSession session() const { return vi_; }

    ViStatus write(std::string_view message);
    // One reply, without its line feed.  `asked` names the query in messages.
    ViStatus read_reply(std::string_view asked, std::string& reply);
    ViStatus query(std::string_view message, std::string& reply);

    // Reads SYST:ERR? until the queue is empty; the oldest entry makes the
    // result KX7468K_ERROR_INSTRUMENT.
    ViStatus check_error_queue();
    // A setting message followed by the error-queue check.
    ViStatus command(std::string_view message);
    ViStatus set_integer(Command c, long long value);
    ViStatus set_real(Command c, double value);
    ViStatus set_name(const Enumeration& e, int code);

    ViStatus get_real(Command c, double& value);
    ViStatus get_integer(Command c, ViInt16& value, long long min, long long max);
    // allow_none: the reply NONE gives -1.
    ViStatus get_name(const Enumeration& e, ViInt16& value, bool allow_none = false);

    ViStatus fail(ViStatus status, std::string text);
    ViStatus invalid_response(std::string_view asked, std::string_view why);

private:
    ViSession vi_;
};

}  // namespace kx7468k::detail
