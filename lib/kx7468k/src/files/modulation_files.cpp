#include "files/modulation_files.h"

#include "kx7468k.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>

namespace kx7468k::detail::files {
namespace {

// Walks a text file line by line through one reused buffer, '#' comments
// cut off, and hands each blank-separated word with its line number.
class WordReader {
public:
    WordReader(const char* path, std::string_view kind) : path_(path ? path : ""), kind_(kind) {}

    bool open(Loaded& result)
    {
        in_.open(path_, std::ios::binary);
        if (in_) return true;
        const int error = errno;
        result.status = KX7468K_ERROR_FILE_OPEN;
        result.message = "Cannot open " + std::string(kind_) + " data file: " +
                         (error ? std::strerror(error) : "unreadable") + ": " + path_;
        return false;
    }

    // Calls word(text, line) for every word; stops when it returns false.
    template <class Word>
    bool each_word(Loaded& result, Word&& word)
    {
        int line = 0;
        while (std::getline(in_, buffer_)) {
            ++line;
            if (buffer_.size() > max_line_length) {
                fail(result, line, "longer than " + std::to_string(max_line_length) + " characters");
                return false;
            }
            std::string_view text = buffer_;
            if (const auto hash = text.find('#'); hash != std::string_view::npos)
                text = text.substr(0, hash);
            while (!text.empty()) {
                const auto start = text.find_first_not_of(" \t\r,;");
                if (start == std::string_view::npos) break;
                text.remove_prefix(start);
                const auto end = text.find_first_of(" \t\r,;");
                if (!word(text.substr(0, end), line)) return false;
                if (end == std::string_view::npos) break;
                text.remove_prefix(end);
            }
        }
        if (in_.bad()) {
            result.status = KX7468K_ERROR_FILE_OPEN;
            result.message = "Cannot read " + std::string(kind_) + " data file: " + path_;
            return false;
        }
        return true;
    }

    void fail(Loaded& result, int line, const std::string& what) const
    {
        result.status = KX7468K_ERROR_FILE_FORMAT;
        result.message = std::string(kind_) + " data file line " + std::to_string(line) + ": " +
                         what + ": " + path_;
    }
    void fail(Loaded& result, const std::string& what) const
    {
        result.status = KX7468K_ERROR_FILE_FORMAT;
        result.message = std::string(kind_) + " data file: " + what + ": " + path_;
    }

private:
    std::string path_;
    std::string_view kind_;
    std::ifstream in_;
    std::string buffer_;
};

std::string shown_word(std::string_view word)
{
    constexpr std::size_t most = 20;
    std::string text = "\"";
    text += word.substr(0, most);
    if (word.size() > most) text += "...";
    text += '"';
    return text;
}

std::string count_limits(std::size_t min, std::size_t max)
{
    return std::to_string(min) + " to " + std::to_string(max);
}

}  // namespace

Loaded read_fm_samples(const char* path)
{
    Loaded result;
    WordReader reader(path, "FM");
    if (!reader.open(result)) return result;
    std::size_t count = 0;
    const bool read = reader.each_word(result, [&](std::string_view word, int line) {
        double sample = 0;
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), sample);
        if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(sample)) {
            reader.fail(result, line, shown_word(word) + " is not a number");
            return false;
        }
        if (sample < -1.0 || sample > 1.0) {
            reader.fail(result, line, "sample " + shown_word(word) + " is outside -1 to 1");
            return false;
        }
        if (++count > max_fm_samples) {
            reader.fail(result, line, "more than " + std::to_string(max_fm_samples) + " samples");
            return false;
        }
        const auto point = static_cast<unsigned>(std::lround((sample + 1.0) * 32767.5));
        result.bytes += static_cast<char>(point & 0xFF);
        result.bytes += static_cast<char>(point >> 8);
        return true;
    });
    if (read && count < min_fm_samples)
        reader.fail(result, std::to_string(count) + " samples, " +
                                count_limits(min_fm_samples, max_fm_samples) + " needed");
    if (result.status < VI_SUCCESS) result.bytes.clear();
    return result;
}

Loaded read_symbols(const char* path, std::string_view kind)
{
    Loaded result;
    WordReader reader(path, kind);
    if (!reader.open(result)) return result;
    std::size_t count = 0;
    // Symbols may stand apart ("0 1 1") or together ("011").
    const bool read = reader.each_word(result, [&](std::string_view word, int line) {
        for (const char symbol : word) {
            if (symbol != '0' && symbol != '1') {
                reader.fail(result, line,
                            shown_word(word) + " holds " + shown_word({&symbol, 1}) +
                                ", symbols are 0 and 1");
                return false;
            }
            if (++count > max_symbols) {
                reader.fail(result, line, "more than " + std::to_string(max_symbols) + " symbols");
                return false;
            }
            result.bytes += static_cast<char>(symbol - '0');
        }
        return true;
    });
    if (read && count < min_symbols)
        reader.fail(result, "no symbols, " + count_limits(min_symbols, max_symbols) + " needed");
    if (result.status < VI_SUCCESS) result.bytes.clear();
    return result;
}

}  // namespace kx7468k::detail::files
