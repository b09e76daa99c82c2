// Reading the data files the driver loads (waveforms, modulation tables):
// opening with the refusals every format shares, and a streaming reader of
// decimal numbers.  Formats: docs/data-files.md.  Every failure gives a
// driver status and a text that puts what and where first (the popup shows
// only its first 80 characters); the caller records it with Link::fail.
#pragma once

#include "visa.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fast_float/fast_float.h>

namespace kx7468k::detail::files {

// File names travel in 512-character buffers, terminating zero included.
inline constexpr std::size_t max_path_length = 511;

// The outcome of a file operation: status and, on failure, its text.
struct Outcome {
    ViStatus status = VI_SUCCESS;
    std::string text;
    bool ok() const { return status >= VI_SUCCESS; }
};

// An open data file, read only, closed with the object.
class DataFile {
public:
    DataFile() = default;
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
    DataFile(DataFile&& other) noexcept;
    DataFile& operator=(DataFile&& other) noexcept;
    ~DataFile();

    // Opens `path` for reading.  Refused (KX7468K_ERROR_FILE_OPEN): an empty
    // or too long path, a missing file, a directory or other non-regular
    // file, no permission; a file larger than `max_bytes` is refused from
    // its size (KX7468K_ERROR_FILE_FORMAT) and never read.
    Outcome open(std::string_view path, std::uint64_t max_bytes);

    bool is_open() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    const std::string& path() const { return path_; }
    std::uint64_t size() const { return size_; }
    // Reads at most `size` bytes into `buffer`; 0 at the end of the file,
    // -1 on a read error (errno set).
    std::ptrdiff_t read(char* buffer, std::size_t size);

private:
    int fd_ = -1;
    std::string path_;
    std::uint64_t size_ = 0;
};

// The largest file `count` numbers may come in: room for a number and its
// separator each, plus a little slack.  A larger file cannot be one of
// them and is refused from its size, never read.
constexpr std::uint64_t max_bytes_for_numbers(std::uint64_t count) { return count * 64 + 4096; }

// The name a message shows for `path`: the part after the last '/'.
std::string_view shown_name(std::string_view path);

// Values a caller accepts; `what` names one in messages ("DAC code").
struct ValueRange {
    double min;
    double max;
    std::string_view what = "value";
};

// Decimal numbers separated by white space or commas (a run of them is one
// separator), read through one reused buffer.  A number is anything
// fast_float reads as a whole token, with an optional leading '+'; NaN and
// infinity are refused.  The text is ASCII or UTF-8, a UTF-8 byte-order
// mark at its start skipped; UTF-16 is refused.  Messages show a token's
// bytes outside printable ASCII as \xHH.
class NumberReader {
public:
    explicit NumberReader(DataFile& file, std::size_t buffer_size = 64 * 1024);

    enum class Next { number, end, failed };
    // The next number, or end of file, or a failure (`outcome` set).
    Next next(double& value, Outcome& outcome)
    {
        // Most numbers end in the buffer at a separator: parsed where they
        // lie, in one pass, inline in the caller's loop.  Anything else (a
        // token cut by the buffer's end, one that is not a number, the end
        // of the file) takes the careful way, from where this started.
        const char* const data = buffer_.data();
        std::size_t at = begin_, lines = 0;
        bool after_cr = after_cr_;
        while (at < end_ && is_separator(data[at])) {
            lines += ends_line(data[at], after_cr);
            ++at;
        }
        if (at < end_) {
            const char* first = data + at;
            const char* last = data + end_;
            const char* digits = first;
            if (*digits == '+' && digits + 1 < last && digits[1] != '-' && digits[1] != '+')
                ++digits;
            const auto result = fast_float::from_chars(digits, last, value);
            if (result.ec == std::errc() && result.ptr < last && is_separator(*result.ptr) &&
                static_cast<std::size_t>(result.ptr - first) <= max_token && std::isfinite(value)) {
                line_ += lines;
                token_line_ = line_;
                after_cr_ = false;
                begin_ = static_cast<std::size_t>(result.ptr - data);
                return Next::number;
            }
        }
        return next_carefully(value, outcome);
    }
    // Line of the number `next` gave last (1-based).  Lines end at CR, LF
    // or CR LF.
    std::size_t line() const { return token_line_; }

    static bool is_separator(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' ||
               c == ',';
    }
    // Longest token looked at; a longer one is not a number this reader takes.
    static constexpr std::size_t max_token = 256;

private:
    // Whether separator `c` ends a line; `after_cr` tells whether the one
    // before it was a CR (the LF of a CR LF ends no second line).
    static bool ends_line(char c, bool& after_cr)
    {
        const bool ends = c == '\r' || (c == '\n' && !after_cr);
        after_cr = c == '\r';
        return ends;
    }
    Next next_carefully(double& value, Outcome& outcome);
    bool refill(Outcome& outcome);
    Outcome format_error(std::string what) const;

    DataFile& file_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
    bool started_ = false;   // the start of the file was looked at
    bool after_cr_ = false;  // the last separator passed was a CR
    std::size_t line_ = 1, token_line_ = 1;
};

// Reads exactly `count` numbers of `file`, each inside `range`, handing
// each to `sink(index, value)`.  More numbers after them are not read;
// fewer is an error naming how many were found.
template <class Sink>
Outcome read_numbers(DataFile& file, std::size_t count, const ValueRange& range, Sink&& sink);

Outcome out_of_range(double value, const ValueRange& range, std::size_t line,
                     std::string_view path);
Outcome too_few(std::size_t found, std::size_t count, std::string_view what, std::string_view path);
// "Only <found>" or "More than <max>", then "<what> (<min> to <max>) in <name>".
Outcome count_error(std::string_view what, std::size_t found, std::size_t min, std::size_t max,
                    std::string_view path);

template <class Sink>
Outcome read_numbers(DataFile& file, std::size_t count, const ValueRange& range, Sink&& sink)
{
    NumberReader reader(file);
    Outcome outcome;
    for (std::size_t i = 0; i < count; ++i) {
        double value = 0;
        switch (reader.next(value, outcome)) {
        case NumberReader::Next::failed: return outcome;
        case NumberReader::Next::end: return too_few(i, count, range.what, file.path());
        case NumberReader::Next::number: break;
        }
        if (!(value >= range.min && value <= range.max))
            return out_of_range(value, range, reader.line(), file.path());
        sink(i, value);
    }
    return outcome;
}

}  // namespace kx7468k::detail::files
