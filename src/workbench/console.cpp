/*
 * Sends a typed command to the generator and gathers what came of it in one ConsoleResult.
 * Console::send trims the line, records it in the history, makes one raw exchange, formats the
 * reply with shown_reply and then empties the error queue with further exchanges. older and newer
 * walk that history through position_, which send puts back past the newest entry.
 */
#include "console.h"

#include "connection.h"
#include "kx7468k.h"

#include <algorithm>
#include <cstdio>

namespace fp::workbench {

namespace {

// 1,048,576 bytes, the most that one exchange can return.
constexpr ViInt32 reply_room = 1 << 20;
constexpr int most_error_reads = 32;  // as the driver's own check of the queue

// Takes off blanks and tabs only; a line break at either end stays.
std::string trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return std::string(text);
}

std::string hex_bytes(std::string_view bytes)
{
    std::string out;
    char two[4];
    for (const char c : bytes) {
        // Without the cast a byte such as 0xFF could be a negative char and print as eight digits,
        // cut to fit the buffer.
        std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(c));
        if (!out.empty()) out += ' ';
        out += two;
    }
    return out;
}

// One raw exchange; the reply's bytes (as many as fitted).
ViStatus exchange(const std::string& command, std::string& reply)
{
    std::vector<ViChar> buffer(static_cast<std::size_t>(reply_room));
    ViInt32 count = 0;
    const ViStatus status =
        kx7468k_raw_command(instrument_session, command.c_str(), buffer.data(), reply_room, &count);
    reply.clear();
    // The count is held to the buffer's size, so a larger count cannot make the copy read past the
    // end. On failure the reply stays empty.
    if (status >= VI_SUCCESS)
        reply.assign(buffer.data(), static_cast<std::size_t>(std::min(count, reply_room)));
    return status;
}

}  // namespace

std::string shown_reply(std::string_view bytes)
{
    if (bytes.size() >= 2 && bytes[0] == '#' && bytes[1] >= '1' && bytes[1] <= '9') {
        const std::size_t digits = static_cast<std::size_t>(bytes[1] - '0');
        // For "#15HELLO" there is 1 length digit, so the data starts at index 3 and the text is
        // "block of 5 bytes: 48 45 4C 4C 4F". The size is counted from the bytes received, not
        // read from the header.
        const std::size_t data = 2 + digits;
        if (bytes.size() >= data) {
            constexpr std::size_t first = 16;
            const std::string_view body = bytes.substr(data);
            std::string text = "block of " + std::to_string(body.size()) + " bytes";
            if (!body.empty()) {
                text += body.size() > first ? ", first " + std::to_string(first) + ": " : ": ";
                text += hex_bytes(body.substr(0, first));
            }
            return text;
        }
    }
    std::string text;
    char escape[8];
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, so text beyond ASCII stays as it came.
        if (byte < 0x20 || byte == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            text += escape;
        } else {
            text += c;
        }
    }
    return text;
}

ConsoleResult Console::send(const std::string& line)
{
    ConsoleResult result;
    result.command = trimmed(line);
    if (result.command.empty()) return result;
    // Done before the demonstration check, so commands typed there can be recalled too.
    if (history_.empty() || history_.back() != result.command) history_.push_back(result.command);
    position_ = history_.size();
    if (demo_mode) {
        result.note = "Demonstration: no generator is connected, nothing was sent.";
        return result;
    }
    std::string reply;
    // Set before the exchange: a command that fails still counts as sent.
    result.sent = true;
    result.status = exchange(result.command, reply);
    if (result.status < VI_SUCCESS) {
        ViChar text[512] = {};
        kx7468k_error_message(instrument_session, result.status, text);
        result.failure = text;
    } else if (result.command.find('?') != std::string::npos) {
        result.reply = shown_reply(reply);
    }
    // The queue tells what the generator made of the command.
    for (int i = 0; i < most_error_reads; ++i) {
        std::string entry;
        if (exchange("SYST:ERR?", entry) < VI_SUCCESS) break;
        const std::string shown = trimmed(entry);
        // An entry such as 0,"No error" or +0,"No error" marks the end of the queue and is not
        // listed; -113 is listed.
        if (shown.empty() || shown[0] == '0' || shown.rfind("+0", 0) == 0) break;
        result.errors.push_back(shown);
    }
    return result;
}

// With A and B in the history, calls give B, A and then A again, as the walk stops at the oldest.
std::string Console::older()
{
    if (history_.empty()) return {};
    if (position_ > 0) --position_;
    return history_[position_];
}

std::string Console::newer()
{
    if (position_ < history_.size()) ++position_;
    return position_ < history_.size() ? history_[position_] : std::string();
}

}  // namespace fp::workbench
