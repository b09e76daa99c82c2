/*
 * Keeps a bounded list of driver calls and turns its rows into text for display, filtering and
 * saving. Once attached, the model gets each finished call through after(), which copies the
 * record, numbers it, drops the oldest rows beyond the bounds and then tells the listener. One
 * mutex guards the rows, counters, pause flag and listener, and readers get copies. The line that
 * row_text builds is both what a filter searches and what a saved file contains.
 */
#include "trace.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

namespace fp::workbench {

std::string call_text(const TraceRow& row)
{
    std::string text = row.name;
    text += '(';
    for (std::size_t i = 0; i < row.args.size(); ++i) {
        if (i) text += ", ";
        text += row.args[i];
    }
    text += ')';
    return text;
}

std::string time_text(std::chrono::system_clock::time_point time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    // The part below one second: 12,345 ms gives 345. A time before the epoch gives a negative
    // remainder, which is printed as 000.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()) % 1000;
    // localtime_r fills the caller's own buffer, so threads formatting times at once do not share
    // one.
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(millis.count() < 0 ? 0 : millis.count()));
    return text;
}

std::string duration_text(std::chrono::nanoseconds duration)
{
    char text[32];
    // Nanoseconds to milliseconds: 1,234,567 becomes "1.235 ms".
    std::snprintf(text, sizeof text, "%.3f ms", static_cast<double>(duration.count()) / 1e6);
    return text;
}

std::string row_text(const TraceRow& row)
{
    std::string text = std::to_string(row.number);
    text += "  ";
    text += time_text(row.started);
    text += "  ";
    text += duration_text(row.duration);
    text += "  ";
    text += call_text(row);
    text += " -> ";
    text += std::to_string(row.status);
    // A positive status, a warning in VISA, shows its number only.
    if (row.status < VI_SUCCESS && !row.failure.empty()) {
        text += "  ";
        text += row.failure;
    }
    return text;
}

// At least one row, because after() takes the front row of a full list and with a bound of 0 an
// empty list would count as full.
TraceModel::TraceModel(std::size_t max_rows, std::size_t max_bytes)
    : max_rows_(std::max<std::size_t>(max_rows, 1)), max_bytes_(max_bytes)
{
}

// The driver holds a plain pointer to the model, so it must be taken off before the model goes.
TraceModel::~TraceModel() { detach(); }

void TraceModel::attach()
{
    // A second attach does nothing, so one detach is always enough. `attached_` is not under the
    // mutex: attach and detach must not overlap.
    if (attached_) return;
    kx7468k::add_observer(this);
    attached_ = true;
}

void TraceModel::detach()
{
    if (!attached_) return;
    kx7468k::remove_observer(this);
    attached_ = false;
}

void TraceModel::set_paused(bool paused)
{
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

bool TraceModel::paused() const
{
    std::lock_guard lock(mutex_);
    return paused_;
}

void TraceModel::clear()
{
    std::lock_guard lock(mutex_);
    rows_.clear();
    bytes_ = 0;
    dropped_ = 0;
    ++generation_;
}

void TraceModel::set_listener(std::function<void()> listener)
{
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

std::vector<TraceRow> TraceModel::rows() const
{
    std::lock_guard lock(mutex_);
    return {rows_.begin(), rows_.end()};
}

std::vector<TraceRow> TraceModel::rows_after(std::uint64_t number) const
{
    std::lock_guard lock(mutex_);
    // A binary search, which needs the numbers in ascending order. With rows 5 to 9 kept, 7 gives
    // 8 and 9.
    auto from = std::partition_point(rows_.begin(), rows_.end(),
                                     [&](const TraceRow& row) { return row.number <= number; });
    return {from, rows_.end()};
}

std::uint64_t TraceModel::first_number() const
{
    std::lock_guard lock(mutex_);
    return rows_.empty() ? next_number_ : rows_.front().number;
}

std::size_t TraceModel::size() const
{
    std::lock_guard lock(mutex_);
    return rows_.size();
}

std::uint64_t TraceModel::dropped() const
{
    std::lock_guard lock(mutex_);
    return dropped_;
}

std::uint64_t TraceModel::generation() const
{
    std::lock_guard lock(mutex_);
    return generation_;
}

// An estimate: spare capacity is not counted. The result is stored in the row, so that removing it
// subtracts exactly what adding it put on.
std::size_t TraceModel::weight(const TraceRow& row)
{
    std::size_t bytes = sizeof(TraceRow) + row.name.size() + row.failure.size();
    for (const auto& a : row.args)
        bytes += a.size() + sizeof(std::string);
    for (const auto& m : row.messages)
        bytes += m.size() + sizeof(std::string);
    return bytes;
}

void TraceModel::after(const kx7468k::CallRecord& record)
{
    // A full list hands its oldest row over to be written again: its texts
    // keep their memory, so a long session adds rows without allocating.
    TraceRow row;
    {
        std::lock_guard lock(mutex_);
        if (paused_) return;
        if (rows_.size() >= max_rows_) {
            row = std::move(rows_.front());
            rows_.pop_front();
            bytes_ -= row.bytes;
            ++dropped_;
            ++generation_;
        }
    }
    // The copies are made outside the lock.
    row.duration = record.duration;
    // The record comes when the call has ended, so the start is reckoned back from now.
    row.started = std::chrono::system_clock::now() -
                  std::chrono::duration_cast<std::chrono::system_clock::duration>(record.duration);
    row.name = record.name;
    row.args = record.args;
    row.status = record.status;
    row.failure = record.failure;
    row.messages = record.messages;
    row.bytes = weight(row);
    std::function<void()> listener;
    {
        std::lock_guard lock(mutex_);
        // Asked again, since a pause may have been set while the copies were made.
        if (paused_) return;
        // Numbered under the same lock as the push, so list order and number order agree even when
        // calls end on several threads.
        row.number = next_number_++;
        bytes_ += row.bytes;
        rows_.push_back(std::move(row));
        // The newest row stays even when it alone is over the byte bound.
        while (rows_.size() > 1 && (rows_.size() > max_rows_ || bytes_ > max_bytes_)) {
            // With a bound of 100 bytes, rows of 60 and 30 and a new one of 50 make 140; dropping
            // the 60 leaves 80. The row count is tested again because two threads may both have
            // found room for the last place.
            bytes_ -= rows_.front().bytes;
            rows_.pop_front();
            ++dropped_;
        }
        ++generation_;
        listener = listener_;
    }
    // Called from a copy with the lock released: the mutex is not recursive, and a listener may
    // read the model.
    if (listener) listener();
}

bool TraceModel::matches(const TraceRow& row, std::string_view filter)
{
    if (filter.empty()) return true;
    const std::string line = row_text(row);
    // tolower is undefined for negative values, which a plain char above 127 can have.
    const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    return std::search(line.begin(), line.end(), filter.begin(), filter.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != line.end();
}

std::string TraceModel::text(std::string_view filter) const
{
    // Held while all rows are formatted, so calls that end meanwhile wait in after(). The count in
    // the heading is of all kept rows, not of those that match.
    std::lock_guard lock(mutex_);
    std::string text = "# kx7468fp driver calls: " + std::to_string(rows_.size()) + " kept";
    if (dropped_ > 0) text += ", " + std::to_string(dropped_) + " older ones dropped";
    if (!filter.empty()) text += ", filter \"" + std::string(filter) + "\"";
    text += '\n';
    for (const TraceRow& row : rows_) {
        if (!matches(row, filter)) continue;
        text += row_text(row);
        text += '\n';
    }
    return text;
}

bool TraceModel::save(const std::string& path, std::string_view filter, std::string& error) const
{
    // Taken before the file is opened, so the lock is not held during disk work.
    const std::string content = text(filter);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        error = "Cannot write \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    file << content;
    // Closing flushes the buffer, so a write error such as a full disk may show only now; the
    // check has to follow it.
    file.close();
    if (!file) {
        error = "Cannot write \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace fp::workbench
