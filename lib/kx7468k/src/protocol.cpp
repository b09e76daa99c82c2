#include "protocol.h"

#include "kx7468k.h"
#include "sessions.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace kx7468k::detail {
namespace {

// The driver's spellings of the command set, in the order of Command.
constexpr std::array<std::string_view, 32> headers = {
    "*IDN",       // identify
    "*RST",       // reset
    "*CLS",       // clear_status
    "SYST:ERR",   // next_error
    "OUTP",       // output
    "INST:MODE",  // instrument_mode
    "INST:FORM",  // format_mode
    "INST:SEL",   // active_channel
    "FUNC:MODE",  // function_mode
    "FUNC:SHAP",  // shape
    "MOD:TYPE",   // modulation_type
    "FREQ",       // frequency
    "VOLT",       // amplitude
    "VOLT:OFFS",  // offset
    "OUTP:FILT",  // filter
    "SIN:PHAS",   // sine_phase
    "SIN:POW",    // sine_power
    "TRI:PHAS",   // triangle_phase
    "TRI:POW",    // triangle_power
    "SQU:DCYC",   // square_duty_cycle
    "PULS:DEL",   // pulse_delay
    "PULS:RISE",  // pulse_rise
    "PULS:HIGH",  // pulse_high
    "PULS:FALL",  // pulse_fall
    "RAMP:DEL",   // ramp_delay
    "RAMP:RISE",  // ramp_rise
    "RAMP:FALL",  // ramp_fall
    "SINC:NCYC",  // sinc_cycles
    "GAUS:EXP",   // gauss_exponent
    "EXP:EXP",    // exp_exponent
    "DC:AMPL",    // dc_percent
    "DC:LEV",     // dc_level
};
static_assert(headers.size() == static_cast<std::size_t>(Command::dc_level) + 1,
              "one header per command");

constexpr std::array<std::string_view, 8> function_mode_names = {"FIX", "USER", "SWE",  "SEQ",
                                                                 "MOD", "DPUL", "HALF", "COUN"};
constexpr std::array<std::string_view, 9> shape_names = {"SIN",  "TRI",  "SQU", "PULS", "RAMP",
                                                         "SINC", "GAUS", "EXP", "DC"};
constexpr std::array<std::string_view, 11> modulation_type_names = {
    "OFF", "AM", "FM", "SWE", "FSK", "ASK", "PSK", "FHOP", "AHOP", "3D", "ARBAM"};

constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

const Enumeration function_modes{Command::function_mode, 0, function_mode_names};
const Enumeration shapes{Command::shape, 1, shape_names};
const Enumeration modulation_types{Command::modulation_type, 0, modulation_type_names};

std::string_view header(Command command) { return headers[static_cast<std::size_t>(command)]; }

std::string query_of(Command command) { return std::string(header(command)) + '?'; }

std::string setting(Command command, std::string_view value)
{
    std::string text(header(command));
    if (!value.empty()) {
        text += ' ';
        text += value;
    }
    return text;
}

std::string_view name_of(const Enumeration& e, int code)
{
    const long index = static_cast<long>(code) - e.first;
    if (index < 0 || static_cast<std::size_t>(index) >= e.names.size()) return {};
    return e.names[static_cast<std::size_t>(index)];
}

std::string format_integer(long long value)
{
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string format_real(double value)
{
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (result.ec != std::errc{}) return "?";
    return std::string(buffer.data(), result.ptr);
}

std::string_view trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<double> parse_real(std::string_view text)
{
    text = trim(text);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<long long> parse_integer(std::string_view text)
{
    std::string_view digits = trim(text);
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-' && digits[1] != '+')
        digits.remove_prefix(1);
    long long value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (!digits.empty() && result.ec == std::errc{} && result.ptr == digits.data() + digits.size())
        return value;
    // "1e1" or "10.0": a real with an integral value.
    const auto real = parse_real(text);
    if (!real || std::trunc(*real) != *real) return std::nullopt;
    constexpr double limit = 9.2e18;  // inside the range of long long
    if (*real < -limit || *real > limit) return std::nullopt;
    return static_cast<long long>(*real);
}

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string quoted(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                out += "\\x";
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string shown(std::string_view text)
{
    constexpr std::size_t longest = 40;
    if (text.size() <= longest) return quoted(text);
    std::string cut = quoted(text.substr(0, longest));
    cut.insert(cut.size() - 1, "...");
    return cut;
}

// ---------------------------------------------------------------------------

ViStatus Link::fail(ViStatus status, std::string text)
{
    Sessions::record_failure(vi_, status, std::move(text));
    return status;
}

ViStatus Link::invalid_response(std::string_view asked, std::string_view why)
{
    std::string text = "Invalid response to ";
    text += asked;
    text += ": ";
    text += why;
    return fail(KX7468K_ERROR_INV_RESPONSE, std::move(text));
}

namespace {

std::string visa_failure(ViStatus status, std::string_view doing)
{
    std::string text(status_text(status).value_or("VISA error"));
    text += " (";
    text += doing;
    text += ')';
    return text;
}

}  // namespace

ViStatus Link::write(std::string_view message)
{
    std::string buffer(message);
    buffer += '\n';
    ViUInt32 written = 0;
    const ViStatus status = viWrite(vi_, reinterpret_cast<ViConstBuf>(buffer.data()),
                                    static_cast<ViUInt32>(buffer.size()), &written);
    if (status < VI_SUCCESS) return fail(status, visa_failure(status, "sending " + shown(message)));
    if (written != buffer.size())
        return fail(VI_ERROR_IO, visa_failure(VI_ERROR_IO, "sending " + shown(message)));
    return VI_SUCCESS;
}

ViStatus Link::read_reply(std::string_view asked, std::string& reply)
{
    reply.clear();
    std::array<ViByte, 256> chunk{};
    for (;;) {
        ViUInt32 count = 0;
        const ViStatus status =
            viRead(vi_, chunk.data(), static_cast<ViUInt32>(chunk.size()), &count);
        if (status < VI_SUCCESS)
            return fail(status, visa_failure(status, "reply to " + std::string(asked)));
        const auto* begin = reinterpret_cast<const char*>(chunk.data());
        const std::string_view got(begin, std::min<std::size_t>(count, chunk.size()));
        const auto line_feed = got.find('\n');
        // Anything after the line feed belongs to no query: dropped.
        reply.append(got.substr(0, line_feed));
        if (line_feed != std::string_view::npos) break;
        if (reply.size() > max_reply_length)
            return invalid_response(asked, "no line feed within " +
                                               format_integer(max_reply_length) + " bytes");
        if (status != VI_SUCCESS_MAX_CNT)
            return invalid_response(asked, "reply " + shown(reply) + " not ended by a line feed");
    }
    if (!reply.empty() && reply.back() == '\r') reply.pop_back();
    return VI_SUCCESS;
}

ViStatus Link::query(std::string_view message, std::string& reply)
{
    const ViStatus status = write(message);
    if (status < VI_SUCCESS) return status;
    return read_reply(message, reply);
}

ViStatus Link::check_error_queue()
{
    const std::string asked = query_of(Command::next_error);
    std::string first;
    int more = 0;
    for (int i = 0; i < max_error_reads; ++i) {
        std::string reply;
        const ViStatus status = query(asked, reply);
        if (status < VI_SUCCESS) return status;
        const std::string_view entry = trim(reply);
        const auto comma = entry.find(',');
        const auto code = parse_integer(entry.substr(0, comma));
        if (!code || (comma != std::string_view::npos && trim(entry.substr(comma + 1)).empty()))
            return invalid_response(asked, "not an error entry: " + shown(entry));
        if (*code == 0) break;
        if (first.empty())
            first = entry;
        else
            ++more;
    }
    if (first.empty()) return VI_SUCCESS;
    std::string text = "Instrument error " + first;
    if (more > 0) text += " (and " + format_integer(more) + " more)";
    return fail(KX7468K_ERROR_INSTRUMENT, std::move(text));
}

ViStatus Link::command(std::string_view message)
{
    const ViStatus status = write(message);
    if (status < VI_SUCCESS) return status;
    return check_error_queue();
}

ViStatus Link::set_integer(Command c, long long value)
{
    return command(setting(c, format_integer(value)));
}

ViStatus Link::set_real(Command c, double value) { return command(setting(c, format_real(value))); }

ViStatus Link::set_name(const Enumeration& e, int code)
{
    return command(setting(e.command, name_of(e, code)));
}

ViStatus Link::get_real(Command c, double& value)
{
    const std::string asked = query_of(c);
    std::string reply;
    const ViStatus status = query(asked, reply);
    if (status < VI_SUCCESS) return status;
    const auto number = parse_real(reply);
    if (!number) return invalid_response(asked, "not a number: " + shown(reply));
    value = *number;
    return VI_SUCCESS;
}

ViStatus Link::get_integer(Command c, ViInt16& value, long long min, long long max)
{
    const std::string asked = query_of(c);
    std::string reply;
    const ViStatus status = query(asked, reply);
    if (status < VI_SUCCESS) return status;
    const auto number = parse_integer(reply);
    if (!number) return invalid_response(asked, "not an integer: " + shown(reply));
    if (*number < min || *number > max)
        return invalid_response(asked, format_integer(*number) + " outside " + format_integer(min) +
                                           " to " + format_integer(max));
    value = static_cast<ViInt16>(*number);
    return VI_SUCCESS;
}

ViStatus Link::get_name(const Enumeration& e, ViInt16& value, bool allow_none)
{
    const std::string asked = query_of(e.command);
    std::string reply;
    const ViStatus status = query(asked, reply);
    if (status < VI_SUCCESS) return status;
    const std::string_view name = trim(reply);
    if (allow_none && equal_ignoring_case(name, "NONE")) {
        value = -1;
        return VI_SUCCESS;
    }
    for (std::size_t i = 0; i < e.names.size(); ++i) {
        if (equal_ignoring_case(name, e.names[i])) {
            value = static_cast<ViInt16>(e.first + static_cast<int>(i));
            return VI_SUCCESS;
        }
    }
    return invalid_response(asked, "unknown name " + shown(name));
}

}  // namespace kx7468k::detail
