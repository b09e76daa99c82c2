// The trace pane's rows: every driver call as the driver's observer hands it
// over (the same records as the trace file), kept in a bounded list for the
// trace window, its filter, its saved text and its exports.  No Qt: the
// window is a view of this.
#pragma once

#include "observer.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace fp::workbench {

struct TraceRow {
    std::uint64_t number = 0;  // 1, 2, ... since the pane started; clearing keeps counting
    std::chrono::system_clock::time_point started;
    std::chrono::nanoseconds duration{0};
    std::string name;
    std::vector<std::string> args;  // as traced: inputs, then "*name=value" outputs
    ViStatus status = 0;
    std::string failure;                // the driver's text when status < 0
    std::vector<std::string> messages;  // what the call wrote to the generator
    std::size_t bytes = 0;              // what the row takes, against the model's bound
};

// "kx7468k_set_frequency(1, 1e+06)", the trace file's form.
std::string call_text(const TraceRow& row);
// "11:02:03.125": local time of day with milliseconds.
std::string time_text(std::chrono::system_clock::time_point time);
// "0.412 ms".
std::string duration_text(std::chrono::nanoseconds duration);
// One line for the saved text: number, time, duration, call, status and,
// on failure, the driver's text.
std::string row_text(const TraceRow& row);

class TraceModel final : public kx7468k::Observer {
public:
    // At most `max_rows` rows and about `max_bytes` of their texts and
    // messages (a waveform block counts with its size); the oldest go first.
    explicit TraceModel(std::size_t max_rows = 10000, std::size_t max_bytes = 64u << 20);
    ~TraceModel() override;
    TraceModel(const TraceModel&) = delete;
    TraceModel& operator=(const TraceModel&) = delete;

    // Adds the model to the driver's observers, and takes it off again.
    void attach();
    void detach();
    bool attached() const { return attached_; }
    std::size_t max_rows() const { return max_rows_; }

    // While paused, calls are not kept (nor counted as dropped).
    void set_paused(bool paused);
    bool paused() const;
    void clear();  // the rows and the dropped count; numbering goes on

    // Called after each row is added, on the calling thread, outside the
    // model's lock: the window schedules its refresh from it.
    void set_listener(std::function<void()> listener);

    // Copies, safe while calls come in.
    std::vector<TraceRow> rows() const;
    // The rows numbered above `number`, oldest first (what a view lacks).
    std::vector<TraceRow> rows_after(std::uint64_t number) const;
    // The oldest row's number; the next row's number when there is none.
    std::uint64_t first_number() const;
    std::size_t size() const;
    std::uint64_t dropped() const;     // rows let go to stay within the bounds since the last clear
    std::uint64_t generation() const;  // changes with every added row and every clear

    // Rows whose line (row_text) holds `filter`, ignoring case; all for "".
    static bool matches(const TraceRow& row, std::string_view filter);
    // The rows (matching `filter`) as text, one line each, with a heading
    // that says how many were dropped.
    std::string text(std::string_view filter = {}) const;
    // Writes text(filter) to `path`; false with `error` naming the file and why.
    bool save(const std::string& path, std::string_view filter, std::string& error) const;

    void after(const kx7468k::CallRecord& record) override;
    bool wants_details() const override { return true; }

private:
    static std::size_t weight(const TraceRow& row);
    mutable std::mutex mutex_;
    std::deque<TraceRow> rows_;
    std::size_t max_rows_, max_bytes_;
    std::size_t bytes_ = 0;
    std::uint64_t next_number_ = 1, dropped_ = 0, generation_ = 0;
    bool paused_ = false;
    bool attached_ = false;
    std::function<void()> listener_;
};

}  // namespace fp::workbench
