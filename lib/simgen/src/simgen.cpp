// The simulated generator.  Its header spellings and value names are its
// own (below), written from docs/protocol.md and not shared with the
// driver, so a misspelling on either side shows up as an error in a test.

#include "simgen.h"

#include "simgen_internal.h"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

namespace simgen {

// ---------------------------------------------------------------------------
// Helpers shared with the bus setting reader

namespace detail {

namespace {
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
bool printable(std::string_view text)
{
    for (char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}
}  // namespace

std::string trim(std::string_view text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && is_blank(text[begin]))
        ++begin;
    while (end > begin && is_blank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

bool same_text(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

bool looks_like_instr_resource(std::string_view resource)
{
    if (resource.empty() || resource.size() >= static_cast<std::size_t>(VI_FIND_BUFLEN))
        return false;
    for (char c : resource)
        if (c <= 0x20 || c > 0x7E || c == ',' || c == ';') return false;
    if (resource.find("::") == std::string_view::npos) return false;
    constexpr std::string_view suffix = "INSTR";
    return resource.size() > suffix.size() &&
           same_text(resource.substr(resource.size() - suffix.size()), suffix);
}

std::string config_problem(const Config& c)
{
    auto range = [](const char* what, int value, int lo, int hi) -> std::string {
        if (value >= lo && value <= hi) return {};
        return std::string(what) + " " + std::to_string(value) + " is outside " +
               std::to_string(lo) + " to " + std::to_string(hi);
    };
    auto text = [](const char* what, const std::string& value, bool commas) -> std::string {
        if (!printable(value)) return std::string(what) + " holds characters that cannot be sent";
        if (!commas && value.find(',') != std::string::npos)
            return std::string(what) + " \"" + value + "\" holds a ',' (it is a field of *IDN?)";
        return {};
    };
    if (!looks_like_instr_resource(c.resource))
        return "resource \"" + c.resource + "\" is not a VISA INSTR resource (e.g. VXI0::3::INSTR)";
    for (std::string problem :
         {text("model", c.model, false), text("maker", c.maker, false),
          text("serial", c.serial, false), text("firmware", c.firmware, true),
          range("slot", c.slot, 0, 255), range("logical address", c.logical_address, 0, 255),
          range("manufacturer id", c.manufacturer_id, 0, 65535)}) {
        if (!problem.empty()) return problem;
    }
    if (c.model_code != -1) return range("model code", c.model_code, 0, 65535);
    return {};
}

}  // namespace detail

using detail::same_text;
using detail::trim;

namespace {

// ---------------------------------------------------------------------------
// Spellings.  A mnemonic's short form is its leading capitals, the long form
// the whole word; either is accepted in any case.

bool mnemonic_matches(std::string_view token, std::string_view spelling)
{
    std::size_t n = 0;
    while (n < spelling.size() && !(spelling[n] >= 'a' && spelling[n] <= 'z'))
        ++n;
    return same_text(token, spelling.substr(0, n)) || same_text(token, spelling);
}

std::string short_form(std::string_view spelling)
{
    std::size_t n = 0;
    while (n < spelling.size() && !(spelling[n] >= 'a' && spelling[n] <= 'z'))
        ++n;
    return std::string(spelling.substr(0, n));
}

enum class Id {
    idn,
    rst,
    cls,
    opc,
    syst_err,
    outp,
    outp_filt,
    inst_mode,
    inst_form,
    inst_sel,
    func_mode,
    func_shap,
    mod_type,
    freq,
    volt,
    volt_offs,
    sin_phas,
    sin_pow,
    tri_phas,
    tri_pow,
    squ_dcyc,
    puls_del,
    puls_rise,
    puls_high,
    puls_fall,
    ramp_del,
    ramp_rise,
    ramp_fall,
    sinc_ncyc,
    gaus_exp,
    exp_exp,
    dc_ampl,
    dc_lev,
};

enum Forms { command_form = 1, query_form = 2, both_forms = 3 };
enum class Needs { nothing, format_mode, dc_level };  // what the older models lack

struct Header {
    std::array<const char*, 2> path;
    Id id;
    int forms;
    Needs needs;
};

constexpr Header headers[] = {
    {{"*IDN", nullptr}, Id::idn, query_form, Needs::nothing},
    {{"*RST", nullptr}, Id::rst, command_form, Needs::nothing},
    {{"*CLS", nullptr}, Id::cls, command_form, Needs::nothing},
    {{"*OPC", nullptr}, Id::opc, query_form, Needs::nothing},
    {{"SYSTem", "ERRor"}, Id::syst_err, query_form, Needs::nothing},
    {{"OUTPut", nullptr}, Id::outp, both_forms, Needs::nothing},
    {{"OUTPut", "FILTer"}, Id::outp_filt, both_forms, Needs::nothing},
    {{"INSTrument", "MODE"}, Id::inst_mode, both_forms, Needs::nothing},
    {{"INSTrument", "FORMat"}, Id::inst_form, both_forms, Needs::format_mode},
    {{"INSTrument", "SELect"}, Id::inst_sel, both_forms, Needs::nothing},
    {{"FUNCtion", "MODE"}, Id::func_mode, both_forms, Needs::nothing},
    {{"FUNCtion", "SHAPe"}, Id::func_shap, both_forms, Needs::nothing},
    {{"MODulation", "TYPE"}, Id::mod_type, query_form, Needs::nothing},
    {{"FREQuency", nullptr}, Id::freq, both_forms, Needs::nothing},
    {{"VOLTage", nullptr}, Id::volt, both_forms, Needs::nothing},
    {{"VOLTage", "OFFSet"}, Id::volt_offs, both_forms, Needs::nothing},
    {{"SINusoid", "PHASe"}, Id::sin_phas, both_forms, Needs::nothing},
    {{"SINusoid", "POWer"}, Id::sin_pow, both_forms, Needs::nothing},
    {{"TRIangle", "PHASe"}, Id::tri_phas, both_forms, Needs::nothing},
    {{"TRIangle", "POWer"}, Id::tri_pow, both_forms, Needs::nothing},
    {{"SQUare", "DCYCle"}, Id::squ_dcyc, both_forms, Needs::nothing},
    {{"PULSe", "DELay"}, Id::puls_del, both_forms, Needs::nothing},
    {{"PULSe", "RISE"}, Id::puls_rise, both_forms, Needs::nothing},
    {{"PULSe", "HIGH"}, Id::puls_high, both_forms, Needs::nothing},
    {{"PULSe", "FALL"}, Id::puls_fall, both_forms, Needs::nothing},
    {{"RAMP", "DELay"}, Id::ramp_del, both_forms, Needs::nothing},
    {{"RAMP", "RISE"}, Id::ramp_rise, both_forms, Needs::nothing},
    {{"RAMP", "FALL"}, Id::ramp_fall, both_forms, Needs::nothing},
    {{"SINC", "NCYCle"}, Id::sinc_ncyc, both_forms, Needs::nothing},
    {{"GAUSsian", "EXPonent"}, Id::gaus_exp, both_forms, Needs::nothing},
    {{"EXPonential", "EXPonent"}, Id::exp_exp, both_forms, Needs::nothing},
    {{"DC", "AMPLitude"}, Id::dc_ampl, both_forms, Needs::nothing},
    {{"DC", "LEVel"}, Id::dc_lev, both_forms, Needs::dc_level},
};

// Value names, indexed by their codes.
constexpr const char* function_modes[] = {"FIXed",      "USER",   "SWEep",     "SEQuence",
                                          "MODulation", "DPULse", "HALFcycle", "COUNter"};
constexpr int first_newer_mode = 4;  // MOD, DPUL, HALF, COUN: not on the older models
constexpr const char* shapes[] = {nullptr, "SINusoid", "TRIangle", "SQUare",      "PULSe",
                                  "RAMP",  "SINC",     "GAUSsian", "EXPonential", "DC"};
constexpr const char* modulation_types[] = {"OFF", "AM",   "FM",   "SWE", "FSK",  "ASK",
                                            "PSK", "FHOP", "AHOP", "3D",  "ARBAM"};

// Plain numeric settings of a channel, with their limits.
struct Numeric {
    Id id;
    double min, max;
    bool nonzero;
    int ChannelState::*whole;    // integer setting, or
    double ChannelState::*real;  // real setting
};

constexpr double max_frequency_newer = 50e6;
constexpr double max_frequency_older = 16e6;

constexpr Numeric numerics[] = {
    {Id::outp_filt, 0, 3, false, &ChannelState::filter, nullptr},
    {Id::freq, 100e-6, max_frequency_newer, false, nullptr, &ChannelState::frequency},
    {Id::volt, 0.01, 16, false, nullptr, &ChannelState::amplitude},
    {Id::volt_offs, -8, 8, false, nullptr, &ChannelState::offset},
    {Id::sin_phas, -360, 360, false, &ChannelState::sine_phase, nullptr},
    {Id::sin_pow, 1, 9, false, &ChannelState::sine_power, nullptr},
    {Id::tri_phas, -360, 360, false, &ChannelState::triangle_phase, nullptr},
    {Id::tri_pow, 1, 9, false, &ChannelState::triangle_power, nullptr},
    {Id::squ_dcyc, 1, 99, false, &ChannelState::square_dcycle, nullptr},
    {Id::puls_del, 0, 100, false, nullptr, &ChannelState::pulse_delay},
    {Id::puls_rise, 0, 100, false, nullptr, &ChannelState::pulse_rise},
    {Id::puls_high, 0, 100, false, nullptr, &ChannelState::pulse_high},
    {Id::puls_fall, 0, 100, false, nullptr, &ChannelState::pulse_fall},
    {Id::ramp_del, 0, 100, false, nullptr, &ChannelState::ramp_delay},
    {Id::ramp_rise, 0, 100, false, nullptr, &ChannelState::ramp_rise},
    {Id::ramp_fall, 0, 100, false, nullptr, &ChannelState::ramp_fall},
    {Id::sinc_ncyc, 4, 100, false, &ChannelState::sinc_ncycle, nullptr},
    {Id::gaus_exp, 1, 200, false, &ChannelState::gauss_exponent, nullptr},
    {Id::exp_exp, -100, 100, true, &ChannelState::exponential_exponent, nullptr},
    {Id::dc_ampl, -100, 100, false, &ChannelState::dc_percent, nullptr},
    {Id::dc_lev, -8, 8, false, nullptr, &ChannelState::dc_level},
};

bool is_pulse_time(Id id) { return id >= Id::puls_del && id <= Id::puls_fall; }
bool is_ramp_time(Id id) { return id >= Id::ramp_del && id <= Id::ramp_fall; }
double pulse_sum(const ChannelState& c)
{
    return c.pulse_delay + c.pulse_rise + c.pulse_high + c.pulse_fall;
}
double ramp_sum(const ChannelState& c) { return c.ramp_delay + c.ramp_rise + c.ramp_fall; }
constexpr double time_sum_limit = 100.0;
constexpr double time_sum_slack = 1e-9;  // 33.3 + 33.3 + 33.4 must pass

// ---------------------------------------------------------------------------
// Numbers, independent of the locale

enum class Parsed { ok, not_a_number, out_of_range };

// What strtod accepts in the "C" locale, less nan and inf.
Parsed parse_real(std::string_view text, double& out)
{
    if (text.empty()) return Parsed::not_a_number;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-') return Parsed::not_a_number;
    auto format = std::chars_format::general;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        format = std::chars_format::hex;
        text.remove_prefix(2);
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, format);
    if (ec == std::errc::result_out_of_range && end == text.data() + text.size())
        return Parsed::out_of_range;
    if (ec != std::errc() || end != text.data() + text.size()) return Parsed::not_a_number;
    if (std::isnan(value)) return Parsed::not_a_number;
    if (std::isinf(value)) return Parsed::out_of_range;
    out = negative ? -value : value;
    return Parsed::ok;
}

std::string format_real(double value)
{
    if (value == 0) value = 0;  // no "-0"
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string_view standard_text(int code)
{
    switch (code) {
    case -100: return "Command error";
    case -104: return "Data type error";
    case -108: return "Parameter not allowed";
    case -109: return "Missing parameter";
    case -113: return "Undefined header";
    case -221: return "Settings conflict";
    case -222: return "Data out of range";
    case -224: return "Illegal parameter value";
    case -350: return "Queue overflow";
    case -410: return "Query INTERRUPTED";
    default: return "Error";
    }
}

constexpr std::size_t max_detail = 120;  // keeps an entry well inside 255 characters

std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.emplace_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The generator

// What one message does beyond single commands: query replies are joined into
// one reply, and the pulse and ramp times are checked once it has run.
struct Generator::Message {
    std::vector<std::string> replies;
    std::vector<std::string> pulse_commands, ramp_commands;  // per channel, ';'-joined
};

Generator::Generator(Config config) : config_(std::move(config))
{
    const std::string problem = detail::config_problem(config_);
    if (!problem.empty()) throw std::invalid_argument("simulated generator: " + problem);
    firmware_ = config_.firmware;
    reset_locked();
}

std::string Generator::normalized_model() const
{
    std::string model = trim(config_.model);
    if (model.rfind("7400", 0) == 0) return "7400";
    return model;
}

int Generator::channel_count() const
{
    const std::string model = trim(config_.model);
    if (model.rfind("7400", 0) != 0) return 1;
    const std::size_t first = model.find('-');
    if (first == std::string::npos) return 1;
    return model.find('-', first + 1) != std::string::npos ? 2 : 1;
}

int Generator::model_code() const
{
    if (config_.model_code >= 0) return config_.model_code;
    const std::string model = trim(config_.model);
    if (model.size() < 4) return 0;
    int code = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (model[i] < '0' || model[i] > '9') return 0;
        code = code * 10 + (model[i] - '0');
    }
    return code;
}

bool Generator::older_model() const
{
    const std::string model = normalized_model();
    return model == "7468" || model == "7468H" || model == "7467H";
}

bool Generator::attribute(ViAttr attr, ViAttrState& value) const
{
    std::lock_guard lock(mutex_);
    for (ViAttr failing : failing_attributes_)
        if (failing == attr) return false;
    switch (attr) {
    case VI_ATTR_MANF_ID: value = static_cast<ViAttrState>(config_.manufacturer_id); return true;
    case VI_ATTR_MODEL_CODE: value = static_cast<ViAttrState>(model_code()); return true;
    case VI_ATTR_VXI_LA: value = static_cast<ViAttrState>(config_.logical_address); return true;
    case VI_ATTR_SLOT: value = static_cast<ViAttrState>(config_.slot); return true;
    default: return false;
    }
}

bool Generator::can_open() const
{
    std::lock_guard lock(mutex_);
    return !refuse_open_;
}

void Generator::write_message(const std::string& text)
{
    std::lock_guard lock(mutex_);
    received_.push_back(text);
    while (received_.size() > received_limit)
        received_.pop_front();

    // A new message while a reply waits unread: the reply is lost, as on the
    // instrument.
    if (!replies_.empty()) {
        replies_.clear();
        push_error(-410, text);
    }

    Message message;
    message.pulse_commands.resize(state_.channels.size());
    message.ramp_commands.resize(state_.channels.size());
    const std::vector<ChannelState> before = state_.channels;

    for (const std::string& command : split(text, ';'))
        if (!execute(command, message)) break;  // a command error ends the message

    // The times are checked as a set, once the whole message has run.
    for (std::size_t i = 0; i < state_.channels.size() && i < before.size(); ++i) {
        ChannelState& now = state_.channels[i];
        if (!message.pulse_commands[i].empty() &&
            pulse_sum(now) > time_sum_limit + time_sum_slack) {
            now.pulse_delay = before[i].pulse_delay;
            now.pulse_rise = before[i].pulse_rise;
            now.pulse_high = before[i].pulse_high;
            now.pulse_fall = before[i].pulse_fall;
            push_error(-221, message.pulse_commands[i]);
        }
        if (!message.ramp_commands[i].empty() && ramp_sum(now) > time_sum_limit + time_sum_slack) {
            now.ramp_delay = before[i].ramp_delay;
            now.ramp_rise = before[i].ramp_rise;
            now.ramp_fall = before[i].ramp_fall;
            push_error(-221, message.ramp_commands[i]);
        }
    }

    if (message.replies.empty() || silent_) return;
    std::string reply;
    for (const std::string& part : message.replies) {
        if (!reply.empty()) reply += ';';
        reply += part;
    }
    replies_.push_back(garbled_ ? std::string("#garbled") : std::move(reply));
}

bool Generator::read_message(std::string& reply)
{
    std::lock_guard lock(mutex_);
    if (silent_ || replies_.empty()) return false;
    reply = std::move(replies_.front());
    replies_.pop_front();
    return true;
}

bool Generator::execute(const std::string& raw, Message& message)
{
    const std::string command = trim(raw);
    if (command.empty()) return true;  // "A;;B" and a trailing ';'

    std::size_t space = 0;
    while (space < command.size() && command[space] != ' ' && command[space] != '\t')
        ++space;
    std::string header = command.substr(0, space);
    const std::string rest = trim(std::string_view(command).substr(space));

    const bool is_query = !header.empty() && header.back() == '?';
    if (is_query) header.pop_back();
    if (!header.empty() && header.front() == ':') header.erase(0, 1);
    if (header.empty()) {
        push_error(-100, command);
        return false;
    }
    const std::vector<std::string> tokens = split(header, ':');
    for (const std::string& token : tokens) {
        if (token.empty()) {
            push_error(-100, command);
            return false;
        }
    }

    const Header* found = nullptr;
    for (const Header& h : headers) {
        const std::size_t length = h.path[1] ? 2 : 1;
        if (length != tokens.size()) continue;
        bool all = true;
        for (std::size_t i = 0; i < length && all; ++i)
            all = mnemonic_matches(tokens[i], h.path[i]);
        if (all) {
            found = &h;
            break;
        }
    }
    // The 7467H has the format mode although it lacks the rest.
    const bool lacking = found && found->needs != Needs::nothing && older_model() &&
                         !(found->needs == Needs::format_mode && normalized_model() == "7467H");
    if (!found || lacking || !(found->forms & (is_query ? query_form : command_form))) {
        push_error(-113, command);
        return false;
    }

    std::vector<std::string> params;
    if (!rest.empty()) {
        for (const std::string& p : split(rest, ',')) {
            params.push_back(trim(p));
            if (params.back().empty()) {
                push_error(-100, command);
                return false;
            }
        }
    }
    if (is_query && !params.empty()) {
        push_error(-108, command);
        return false;
    }
    return execute_setting(static_cast<int>(found->id), command, params, is_query, message);
}

ChannelState& Generator::active()
{
    if (state_.channels.empty()) state_.channels.resize(1);
    const int count = static_cast<int>(state_.channels.size());
    if (state_.active_channel < 1 || state_.active_channel > count) state_.active_channel = 1;
    return state_.channels[static_cast<std::size_t>(state_.active_channel - 1)];
}

bool Generator::execute_setting(int which, const std::string& command,
                                const std::vector<std::string>& params, bool is_query,
                                Message& message)
{
    const Id id = static_cast<Id>(which);
    auto reply = [&](std::string text) {
        message.replies.push_back(std::move(text));
        return true;
    };

    if (is_query) {
        const ChannelState& ch = active();
        switch (id) {
        case Id::idn:
            return reply(config_.maker + "," + config_.model + "," + config_.serial + "," +
                         firmware_);
        case Id::opc: return reply("1");
        case Id::syst_err:
            if (errors_.empty()) return reply("0,\"No error\"");
            {
                std::string entry = std::move(errors_.front());
                errors_.pop_front();
                return reply(std::move(entry));
            }
        case Id::outp: return reply(std::to_string(ch.output));
        case Id::inst_mode: return reply(std::to_string(state_.instrument_mode));
        case Id::inst_form: return reply(std::to_string(state_.format_mode));
        case Id::inst_sel: return reply(std::to_string(state_.active_channel));
        case Id::func_mode:
            if (ch.function_mode >= 0 &&
                ch.function_mode < static_cast<int>(std::size(function_modes)))
                return reply(short_form(function_modes[ch.function_mode]));
            return reply(std::to_string(ch.function_mode));
        case Id::func_shap:
            if (ch.function_mode != 0) return reply("NONE");
            if (ch.shape >= 1 && ch.shape < static_cast<int>(std::size(shapes)))
                return reply(short_form(shapes[ch.shape]));
            return reply(std::to_string(ch.shape));
        case Id::mod_type:
            if (ch.modulation_type >= 0 &&
                ch.modulation_type < static_cast<int>(std::size(modulation_types)))
                return reply(modulation_types[ch.modulation_type]);
            return reply(std::to_string(ch.modulation_type));
        default: break;
        }
        for (const Numeric& n : numerics)
            if (n.id == id)
                return reply(n.whole ? std::to_string(ch.*n.whole) : format_real(ch.*n.real));
        push_error(-113, command);
        return false;
    }

    // Commands without parameters
    if (id == Id::rst || id == Id::cls) {
        if (!params.empty()) {
            push_error(-108, command);
            return false;
        }
        if (id == Id::rst)
            reset_locked();
        else
            errors_.clear();
        return true;
    }
    if (params.empty()) {
        push_error(-109, command);
        return false;
    }
    if (params.size() > 1) {
        push_error(-108, command);
        return false;
    }
    const std::string& param = params.front();

    // Named values
    if (id == Id::func_mode || id == Id::func_shap) {
        const bool modes = id == Id::func_mode;
        const auto* names = modes ? function_modes : shapes;
        const int count = modes ? static_cast<int>(std::size(function_modes))
                                : static_cast<int>(std::size(shapes));
        int code = -1;
        for (int i = 0; i < count; ++i)
            if (names[i] && mnemonic_matches(param, names[i])) code = i;
        if (code < 0 || (modes && code >= first_newer_mode && older_model())) {
            push_error(-224, command);
            return true;
        }
        ChannelState& ch = active();
        if (modes) {
            ch.function_mode = code;
        } else {
            ch.shape = code;
            ch.function_mode = 0;  // a shape is a standard waveform
        }
        return true;
    }

    // Numbers (OUTP also takes ON and OFF)
    double value = 0;
    if (id == Id::outp && (same_text(param, "ON") || same_text(param, "OFF"))) {
        value = same_text(param, "ON") ? 1 : 0;
    } else {
        switch (parse_real(param, value)) {
        case Parsed::not_a_number: push_error(-104, command); return false;
        case Parsed::out_of_range: push_error(-222, command); return true;
        case Parsed::ok: break;
        }
    }
    const bool whole = value == std::floor(value);
    auto whole_in = [&](double lo, double hi) {
        if (value < lo || value > hi) {
            push_error(-222, command);
            return false;
        }
        if (!whole) {
            push_error(-224, command);
            return false;
        }
        return true;
    };

    switch (id) {
    case Id::outp:
        if (whole_in(0, 1)) active().output = static_cast<int>(value);
        return true;
    case Id::inst_mode:
        if (whole_in(0, 1)) state_.instrument_mode = static_cast<int>(value);
        return true;
    case Id::inst_form:
        if (whole_in(0, 1)) state_.format_mode = static_cast<int>(value);
        return true;
    case Id::inst_sel:
        if (!whole_in(1, 2)) return true;
        if (static_cast<int>(value) > static_cast<int>(state_.channels.size())) {
            push_error(-221, command);
            return true;
        }
        state_.active_channel = static_cast<int>(value);
        return true;
    default: break;
    }

    for (const Numeric& n : numerics) {
        if (n.id != id) continue;
        const double max = (id == Id::freq && older_model()) ? max_frequency_older : n.max;
        if (value < n.min || value > max || (n.nonzero && value == 0)) {
            push_error(-222, command);
            return true;
        }
        ChannelState& ch = active();
        if (n.whole) {
            if (!whole) {
                push_error(-224, command);
                return true;
            }
            ch.*n.whole = static_cast<int>(value);
        } else {
            ch.*n.real = value;
        }
        const auto channel = static_cast<std::size_t>(state_.active_channel - 1);
        auto note = [&](std::vector<std::string>& log) {
            if (channel >= log.size()) return;
            if (!log[channel].empty()) log[channel] += ';';
            log[channel] += command;
        };
        if (is_pulse_time(id)) note(message.pulse_commands);
        if (is_ramp_time(id)) note(message.ramp_commands);
        return true;
    }
    push_error(-113, command);
    return false;
}

void Generator::push_error(int code, const std::string& detail)
{
    std::string text(standard_text(code));
    if (!detail.empty()) {
        text += "; ";
        text += detail.size() > max_detail ? detail.substr(0, max_detail) + "..." : detail;
    }
    std::string entry = std::to_string(code) + ",\"";
    for (char c : text) {
        if (c == '"') entry += '"';  // a quote inside a string is doubled
        entry += (c >= 0x20 && c <= 0x7E) ? c : ' ';
    }
    entry += '"';
    if (errors_.size() < error_queue_limit)
        errors_.push_back(std::move(entry));
    else
        errors_.back() = "-350,\"Queue overflow\"";
}

void Generator::reset_locked()
{
    state_.channels.assign(static_cast<std::size_t>(channel_count()), ChannelState{});
    state_.active_channel = 1;
    state_.instrument_mode = 0;
    state_.format_mode = 0;
    errors_.clear();
}

State Generator::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

ChannelState Generator::channel(int number) const
{
    std::lock_guard lock(mutex_);
    if (number < 1 || number > static_cast<int>(state_.channels.size()))
        throw std::out_of_range("simulated generator: no channel " + std::to_string(number));
    return state_.channels[static_cast<std::size_t>(number - 1)];
}

std::vector<std::string> Generator::error_queue() const
{
    std::lock_guard lock(mutex_);
    return {errors_.begin(), errors_.end()};
}

std::vector<std::string> Generator::received() const
{
    std::lock_guard lock(mutex_);
    return {received_.begin(), received_.end()};
}

void Generator::set_firmware(const std::string& firmware)
{
    std::lock_guard lock(mutex_);
    firmware_ = firmware;
}

void Generator::set_silent(bool silent)
{
    std::lock_guard lock(mutex_);
    silent_ = silent;
    if (silent) replies_.clear();
}

void Generator::set_refuse_open(bool refuse)
{
    std::lock_guard lock(mutex_);
    refuse_open_ = refuse;
}

void Generator::set_attribute_failure(ViAttr attr, bool fail)
{
    std::lock_guard lock(mutex_);
    std::erase(failing_attributes_, attr);
    if (fail) failing_attributes_.push_back(attr);
}

void Generator::set_garbled_replies(bool garbled)
{
    std::lock_guard lock(mutex_);
    garbled_ = garbled;
}

std::shared_ptr<Generator> add_generator(const Config& config)
{
    auto generator = std::make_shared<Generator>(config);
    visa::sim::Bus::instance().add(config.resource, generator);
    return generator;
}

}  // namespace simgen
