// Running a message: each command found among the rows and handed to its
// handler, then the settings checked as a set.
#include "command_rows.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simgen::detail {
namespace {

constexpr double time_sum_limit = 100.0;
constexpr double time_sum_slack = 1e-9;  // 33.3 + 33.3 + 33.4 must pass

// Empty parts are kept, so n separators give n + 1 parts: "A::B" becomes "A", "" and "B".
// run_command relies on this to refuse a header with an empty mnemonic.
std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// The first matching row wins. A null second path entry marks a one-word command, and the token
// count must equal the path length, so a longer header never matches on its first word alone.
const Row* find_row(const std::vector<std::string>& tokens)
{
    for (const Row& row : command_rows()) {
        const std::size_t length = row.path[1] ? 2 : 1;
        if (length != tokens.size()) continue;
        bool all = true;
        for (std::size_t i = 0; i < length && all; ++i)
            all = mnemonic_matches(tokens[i], row.path[i]);
        if (all) return &row;
    }
    return nullptr;
}

// The checks run from header to row to parameters, and the first that fails decides the error
// code. A refused command returns end_message, so the commands after it in the message do not run.
Next run_command(Instrument& in, Exchange& exchange, const Command& command)
{
    // An error entry never carries a block's bytes.
    const std::optional<std::string> named = named_without_blocks(command);
    // A view into named or into the command's own text; named has to stay alive as long as fail
    // and the context use it.
    const std::string_view shown = named ? std::string_view(*named) : command.text;
    auto fail = [&](int code) {
        push_error(in.errors, in.error_limit, code, shown);
        return Next::end_message;
    };
    std::string header = command.header;
    const bool is_query = !header.empty() && header.back() == '?';
    if (is_query) header.pop_back();
    if (!header.empty() && header.front() == ':') header.erase(0, 1);
    if (header.empty()) return fail(command_error);
    const std::vector<std::string> tokens = split(header, ':');
    for (const std::string& token : tokens)
        if (token.empty()) return fail(command_error);

    const Row* row = find_row(tokens);
    // A command the model lacks, or one without the query or set form asked for, is refused just
    // like an unknown header.
    if (!row || !has(in.model, row->needs) || !(is_query ? row->query : row->set))
        return fail(undefined_header);

    const std::vector<Parameter>& parameters = command.parameters;
    for (const Parameter& p : parameters)
        if (p.kind == Parameter::Kind::text && p.value.empty()) return fail(command_error);
    if (is_query || !row->takes_parameter) {
        if (!parameters.empty()) return fail(parameter_not_allowed);
    } else {
        // The row's count is exact for an ordinary command but only a minimum for a list. The test
        // for empty also refuses a bare set command whose row gives a count of 0.
        if (parameters.empty() || parameters.size() < row->parameter_count)
            return fail(missing_parameter);
        if (parameters.size() > row->parameter_count && !row->list)
            return fail(parameter_not_allowed);
    }
    const Context context{in, exchange, *row, shown, parameters};
    return (is_query ? row->query : row->set)(context);
}

double group_sum(const ChannelState& channel, TimeGroup group)
{
    double sum = 0;
    for (const Row& row : command_rows())
        if (row.times == group) sum += channel.*row.place.channel_real;
    return sum;
}

void restore_group(ChannelState& channel, const ChannelState& before, TimeGroup group)
{
    for (const Row& row : command_rows())
        if (row.times == group) channel.*row.place.channel_real = before.*row.place.channel_real;
}

}  // namespace

std::vector<std::string> run_message(Instrument& in, std::string_view message)
{
    State& state = in.state;
    Exchange exchange;
    exchange.timed.resize(state.channels.size());
    // Copied before any command runs, so a conflict found at the end can go back to the times held
    // before the message.
    const std::vector<ChannelState> before = state.channels;

    const Tokens tokens = tokenize(message);
    bool ended = false;
    for (const Command& command : tokens.commands) {
        if (run_command(in, exchange, command) == Next::end_message) {
            ended = true;
            break;
        }
    }
    // The commands ahead of a broken one have already run and keep their effect. The tokenizer's
    // error is queued only if none of them ended the message first.
    if (!ended && tokens.error != 0)
        push_error(in.errors, in.error_limit, tokens.error, named_broken_command(tokens));

    // The times are checked as a set, once the whole message has run.
    for (std::size_t i = 0; i < state.channels.size() && i < before.size(); ++i) {
        for (std::size_t g = 0; g < checked_groups.size(); ++g) {
            const std::string& log = exchange.timed[i][g];
            if (log.empty()) continue;
            if (group_sum(state.channels[i], checked_groups[g]) <= time_sum_limit + time_sum_slack)
                continue;
            // Times of 60 and 50 add up to 110, so both return to their earlier values. The
            // channel's other groups and settings keep what the message gave them.
            restore_group(state.channels[i], before[i], checked_groups[g]);
            push_error(in.errors, in.error_limit, settings_conflict, log);
        }
    }
    return std::move(exchange.replies);
}
}  // namespace simgen::detail
