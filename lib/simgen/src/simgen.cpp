// The simulated generator as a device on the bus: its configuration, state,
// error queue and faults.  What its commands do is in commands.cpp, what
// each model has in models.cpp.

#include "simgen.h"

#include "simgen_internal.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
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
// Bytes above 0x7F are refused whether char is signed or not: they are then either negative, below
// 0x20, or above 0x7E.
bool printable(std::string_view text)
{
    for (char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}
}  // namespace

// Text made only of blanks gives "": begin reaches end, and the second loop stops at once.
std::string trim(std::string_view text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && is_blank(text[begin]))
        ++begin;
    while (end > begin && is_blank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Only a to z are folded, whatever the locale; other bytes must be identical.
bool same_text(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

bool looks_like_instr_resource(std::string_view resource)
{
    // The length must stay below VI_FIND_BUFLEN to leave room for the terminating null.
    if (resource.empty() || resource.size() >= static_cast<std::size_t>(VI_FIND_BUFLEN))
        return false;
    for (char c : resource)
        if (c <= 0x20 || c > 0x7E || c == ',' || c == ';') return false;
    if (resource.find("::") == std::string_view::npos) return false;
    constexpr std::string_view suffix = "INSTR";
    // The size test comes first, since the subtraction in the substr call would wrap around for a
    // text shorter than the suffix.
    return resource.size() > suffix.size() &&
           same_text(resource.substr(resource.size() - suffix.size()), suffix);
}

// Reports a single problem, the first in the order tested, so the order of the list below decides
// which one a configuration with several faults shows.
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
          range("manufacturer id", c.manufacturer_id, 0, 65535),
          range("reply delay", c.reply_delay_ms, 0, max_reply_delay_ms)}) {
        if (!problem.empty()) return problem;
    }
    // -1 stands for no code given; Generator::model_code then derives one from the model text.
    if (c.model_code != -1) return range("model code", c.model_code, 0, 65535);
    return {};
}

std::string_view standard_text(int code)
{
    switch (code) {
    case -100: return "Command error";
    case -104: return "Data type error";
    case -108: return "Parameter not allowed";
    case -109: return "Missing parameter";
    case -113: return "Undefined header";
    case -151: return "Invalid string data";
    case -161: return "Invalid block data";
    case -221: return "Settings conflict";
    case -222: return "Data out of range";
    case -224: return "Illegal parameter value";
    case -225: return "Out of memory";
    case -350: return "Queue overflow";
    case -410: return "Query INTERRUPTED";
    default: return "Error";
    }
}

constexpr std::size_t max_detail = 120;  // keeps an entry well inside 255 characters

void push_error(std::deque<std::string>& queue, std::size_t limit, int code,
                std::string_view detail)
{
    // The detail is cut by its written length: a quote inside is doubled.
    std::string entry = std::to_string(code) + ",\"" + std::string(standard_text(code));
    if (!detail.empty()) {
        entry += "; ";
        std::size_t written = 0;
        for (char c : detail) {
            // A quote costs two characters and is taken or left as a pair, so the cut never leaves
            // half of a doubled quote, which would end the string early.
            const std::size_t width = c == '"' ? 2 : 1;
            if (written + width > max_detail) {
                entry += "...";
                break;
            }
            written += width;
            if (c == '"') entry += '"';
            // Line feeds and other unprintable bytes become blanks, which keeps an entry on one
            // line.
            entry += (c >= 0x20 && c <= 0x7E) ? c : ' ';
        }
    }
    entry += '"';
    // The limit must be at least 1, because back() needs an entry to overwrite. Once the queue is
    // full the newest entry is lost and the oldest ones stay.
    if (queue.size() < limit)
        queue.push_back(std::move(entry));
    else
        queue.back() = "-350,\"Queue overflow\"";
}

}  // namespace detail

using detail::trim;

// ---------------------------------------------------------------------------
// The generator

Generator::Generator(Config config)
    : config_(std::move(config)), model_(&detail::find_model(config_.model))
{
    // The stored copy is checked, as the argument has been moved from. A bad configuration throws
    // before any state is set up.
    const std::string problem = detail::config_problem(config_);
    if (!problem.empty()) throw std::invalid_argument("simulated generator: " + problem);
    firmware_ = config_.firmware;
    reset_locked();
}

// A 7400 loses its suffixes, so "7400-1-2" gives "7400"; other models keep their whole trimmed
// text.
std::string Generator::normalized_model() const
{
    std::string model = trim(config_.model);
    if (model.rfind("7400", 0) == 0) return "7400";
    return model;
}

int Generator::channel_count() const { return detail::channel_count(config_.model, *model_); }

// A configured code wins. Otherwise the first four characters are read as a decimal number, so
// "74681H" gives 7468; a shorter text or a non-digit among them gives 0.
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

bool Generator::older_model() const { return !model_->extended; }

int Generator::segment_count() const { return model_->segments; }

std::size_t Generator::memory_points() const { return model_->memory_points; }

bool Generator::attribute(ViAttr attr, ViAttrState& value) const
{
    std::lock_guard lock(mutex_);
    // The injected failures are looked at first, so they also hide attributes the switch below
    // could answer.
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

void Generator::write_message(const std::string& text) { write_in_place(text); }

// Runs one whole message under the lock: log it, drop unread replies, execute, then queue the
// joined answers as a single reply. The commands take effect at once; the reply delay only holds
// back the answer.
void Generator::write_in_place(std::string_view text)
{
    std::lock_guard lock(mutex_);
    // A long message, such as a waveform block, is logged as its head and its size, so the log
    // does not hold all its bytes.
    if (text.size() <= received_whole)
        received_.emplace_back(text);
    else
        received_.push_back(std::string(text.substr(0, received_head)) + "... (" +
                            std::to_string(text.size()) + " bytes)");
    while (received_.size() > received_limit)
        received_.pop_front();

    // A new message while a reply waits unread: the reply is lost, as on the
    // instrument.
    if (!replies_.empty()) {
        replies_.clear();
        // Queued before the new message runs, so this entry stands ahead of any error that message
        // causes.
        detail::push_error(errors_, error_queue_limit, -410, text);
    }

    // Holds references to this object's members, so commands change the generator directly. It
    // must not outlive this call, which holds the lock.
    detail::Instrument instrument{state_,  *model_,  channel_count(), errors_, error_queue_limit,
                                  config_, firmware_};
    const std::vector<std::string> parts = detail::run_message(instrument, text);

    // A silent generator has still carried out the message and queued its errors; only the answer
    // is dropped.
    if (parts.empty() || silent_) return;
    std::string reply;
    // Two queries answering 1 and 2 in one message give the single reply "1;2".
    for (const std::string& part : parts) {
        if (!reply.empty()) reply += ';';
        reply += part;
    }
    // The bus takes a final line feed for the terminator; a block's last
    // byte may be one, so it then gets its own.
    if (!reply.empty() && reply.back() == '\n') reply += '\n';
    // The due time is fixed here, so a later change of the delay does not move a reply already
    // queued.
    replies_.push_back(
        {garbled_ ? std::string("#garbled") : std::move(reply),
         std::chrono::steady_clock::now() + std::chrono::milliseconds(config_.reply_delay_ms)});
}

// Does not wait: false means there is nothing to read yet, and a reply that is not due stays
// queued. reply_due tells a caller when to try again.
bool Generator::read_message(std::string& reply)
{
    std::lock_guard lock(mutex_);
    if (silent_ || replies_.empty()) return false;
    if (std::chrono::steady_clock::now() < replies_.front().ready) return false;
    reply = std::move(replies_.front().text);
    replies_.pop_front();
    return true;
}

std::optional<std::chrono::steady_clock::time_point> Generator::reply_due() const
{
    std::lock_guard lock(mutex_);
    if (silent_ || replies_.empty()) return std::nullopt;
    return replies_.front().ready;
}

// Drops only the waiting replies; settings, errors and the message log stay.
void Generator::clear()
{
    std::lock_guard lock(mutex_);
    replies_.clear();
}

bool Generator::status_byte(ViUInt16& stb)
{
    std::lock_guard lock(mutex_);
    // 0x04 tells of a queued error, 0x10 of a waiting reply, so both together give 0x14. The reply
    // bit is set from the moment of queueing, even while the delay still runs.
    stb = static_cast<ViUInt16>((errors_.empty() ? 0 : 0x04) | (replies_.empty() ? 0 : 0x10));
    return true;
}

void Generator::push_error(int code, const std::string& detail)
{
    detail::push_error(errors_, error_queue_limit, code, detail);
}

// Takes no lock itself; the constructor can call it because no other thread knows the object yet.
// Waiting replies, the message log and the injected faults are left as they are.
void Generator::reset_locked()
{
    detail::reset(state_, *model_, channel_count());
    errors_.clear();
}

// Returns a copy made under the lock, so a caller can look at it while further messages change the
// generator.
State Generator::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

// Channels count from 1, so 0 throws just like a number past the last channel.
ChannelState Generator::channel(int number) const
{
    std::lock_guard lock(mutex_);
    if (number < 1 || number > static_cast<int>(state_.channels.size()))
        throw std::out_of_range("simulated generator: no channel " + std::to_string(number));
    return state_.channels[static_cast<std::size_t>(number - 1)];
}

// A segment that is not defined gives an empty vector, while a channel that does not exist throws.
std::vector<std::uint16_t> Generator::segment(int channel, int number) const
{
    std::lock_guard lock(mutex_);
    if (channel < 1 || channel > static_cast<int>(state_.memory.size()))
        throw std::out_of_range("simulated generator: no channel " + std::to_string(channel));
    const auto& segments = state_.memory[static_cast<std::size_t>(channel - 1)].segments;
    const auto found = segments.find(number);
    return found == segments.end() ? std::vector<std::uint16_t>{} : found->second;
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
    // Changes only the text the commands are given; the configuration keeps the firmware it was
    // built with.
    firmware_ = firmware;
}

void Generator::set_silent(bool silent)
{
    std::lock_guard lock(mutex_);
    silent_ = silent;
    // Replies already waiting are thrown away, so they do not turn up once the generator answers
    // again.
    if (silent) replies_.clear();
}

void Generator::set_refuse_open(bool refuse)
{
    std::lock_guard lock(mutex_);
    refuse_open_ = refuse;
}

bool Generator::session_attribute_fails(ViAttr attr) const
{
    std::lock_guard lock(mutex_);
    return std::find(failing_attributes_.begin(), failing_attributes_.end(), attr) !=
           failing_attributes_.end();
}

void Generator::set_reply_delay(int milliseconds)
{
    std::lock_guard lock(mutex_);
    config_.reply_delay_ms = milliseconds < 0 ? 0 : milliseconds;
}

void Generator::set_attribute_failure(ViAttr attr, bool fail)
{
    std::lock_guard lock(mutex_);
    // Removing first keeps each attribute in the list at most once, so a single call with fail
    // false is enough to lift the failure.
    std::erase(failing_attributes_, attr);
    if (fail) failing_attributes_.push_back(attr);
}

void Generator::set_garbled_replies(bool garbled)
{
    std::lock_guard lock(mutex_);
    // Applies to replies queued from now on; one already waiting keeps its text.
    garbled_ = garbled;
}

std::shared_ptr<Generator> add_generator(const Config& config)
{
    // The constructor checks the configuration and may throw, so a bad one never reaches the bus.
    // The caller gets the same object that was added and can inspect it or inject faults.
    auto generator = std::make_shared<Generator>(config);
    visa::sim::Bus::instance().add(config.resource, generator);
    return generator;
}

}  // namespace simgen
