/*
 * Opens a data file and checks it before any byte is read, then turns its text into doubles
 * through one sliding buffer. A NumberReader borrows the open DataFile and pulls bytes from it in
 * refill; its inline next parses numbers lying whole in the buffer and hands the rest to
 * next_carefully here. The reader's position, line count and CR flag are shared by both ways, so
 * either can carry on where the other stopped. Failures travel back as an Outcome, and the
 * functions at the end word the range and count errors for the loaders.
 */
#include "files/data_file.h"

#include "kx7468k.h"
#include "protocol.h"

#include <fast_float/fast_float.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kx7468k::detail::files {
namespace {

Outcome open_error(std::string what, std::string_view path)
{
    return {KX7468K_ERROR_FILE_OPEN, std::move(what) + ": " + std::string(path)};
}

constexpr std::size_t max_token = NumberReader::max_token;

// A token as a message shows it: every byte outside printable ASCII as
// \xHH (a NUL would end the message, a byte-order mark would not be seen),
// `"` and `\` escaped; cut after `longest` characters.
std::string escaped(std::string_view token, std::size_t longest)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // The size test comes before the append, so an escape is never cut in half: with `longest` 16,
    // four \xHH pieces fit and a fifth ends the text.
    for (const char c : token) {
        // A plain char may be signed; as unsigned, a byte such as 0xEF passes the range test
        // correctly and gives the table indices 14 and 15, shown as \xEF.
        const auto byte = static_cast<unsigned char>(c);
        char piece[4] = {c};
        std::size_t size = 1;
        if (c == '"' || c == '\\') {
            piece[0] = '\\';
            piece[1] = c;
            size = 2;
        } else if (byte < 0x20 || byte >= 0x7F) {
            piece[0] = '\\';
            piece[1] = 'x';
            piece[2] = hex[byte >> 4];
            piece[3] = hex[byte & 0xF];
            size = 4;
        }
        if (out.size() + size > longest) break;
        out.append(piece, size);
    }
    return out;
}

}  // namespace

std::string_view shown_name(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Takes over the descriptor and leaves -1 behind, so the destructor of `other` does not close a
// file now owned here.
DataFile::DataFile(DataFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), size_(other.size_)
{
}

DataFile& DataFile::operator=(DataFile&& other) noexcept
{
    // Without this test a self-assignment would close its own descriptor and then keep -1.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        size_ = other.size_;
    }
    return *this;
}

DataFile::~DataFile()
{
    if (fd_ >= 0) ::close(fd_);
}

Outcome DataFile::open(std::string_view path, std::uint64_t max_bytes)
{
    // An object can be opened again: the earlier file is closed and the fields reset first, so a
    // refused path leaves the object closed rather than on the old file.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
    path_.clear();
    if (path.empty()) return {KX7468K_ERROR_FILE_OPEN, "No file name given"};
    if (path.size() > max_path_length)
        return {KX7468K_ERROR_FILE_OPEN,
                "File name too long (" + format_integer(static_cast<long long>(path.size())) +
                    " characters, at most " + format_integer(max_path_length) + ")"};
    // c_str() would end at the zero, and open() would then be given a shorter name than the caller
    // passed.
    if (path.find('\0') != std::string_view::npos)
        return {KX7468K_ERROR_FILE_OPEN, "File name holds a zero character"};
    path_.assign(path);

    // Non-blocking, so a named pipe or a device is refused below instead of
    // waiting in open() for a writer; cleared again for the reads.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // errno is saved at once, since building the message or closing the descriptor may change
        // it.
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR) return open_error("File not found", path);
        if (e == EACCES || e == EPERM) return open_error("No permission to read the file", path);
        return open_error(std::string("File cannot be opened (") + std::strerror(e) + ")", path);
    }
    struct stat info {};
    // The checks use the descriptor, not the path, so they describe the very file that is then
    // read.
    if (::fstat(fd, &info) != 0) {
        const int e = errno;
        ::close(fd);
        return open_error(std::string("File cannot be opened (") + std::strerror(e) + ")", path);
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        return open_error("A folder, not a file", path);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return open_error("Not a regular file", path);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Only O_NONBLOCK is removed; the other status flags are written back as they were read.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int e = errno;
        ::close(fd);
        return open_error(std::string("File cannot be opened (") + std::strerror(e) + ")", path);
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size == 0) {
        ::close(fd);
        return {KX7468K_ERROR_FILE_FORMAT, "Empty file: " + std::string(path)};
    }
    if (size > max_bytes) {
        ::close(fd);
        return {KX7468K_ERROR_FILE_FORMAT,
                "File too large (" + format_integer(static_cast<long long>(size)) +
                    " bytes, at most " + format_integer(static_cast<long long>(max_bytes)) +
                    " expected): " + std::string(path)};
    }
    // The descriptor is stored only after the last check; until then each refusal has to close the
    // local `fd` itself.
    fd_ = fd;
    size_ = size;
    return {};
}

std::ptrdiff_t DataFile::read(char* buffer, std::size_t size)
{
    for (;;) {
        // A signal that interrupts the call before any data arrives causes another try. The result
        // may be less than `size` before the end of the file; only 0 means the end.
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Keeps a reference, so `file` must outlive the reader. The buffer has at least 512 bytes: refill
// may keep up to max_token bytes of a cut token and still has room to read.
NumberReader::NumberReader(DataFile& file, std::size_t buffer_size)
    : file_(file), buffer_(buffer_size < 2 * max_token ? 2 * max_token : buffer_size)
{
}

bool NumberReader::refill(Outcome& outcome)
{
    // Moves the unread bytes to the front to make room behind them. Indices into the buffer taken
    // before this call no longer fit, except begin_ and end_.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    const std::ptrdiff_t n = file_.read(buffer_.data() + end_, buffer_.size() - end_);
    if (n < 0) {
        outcome = {KX7468K_ERROR_FILE_OPEN,
                   std::string("Read error (") + std::strerror(errno) + ") on line " +
                       format_integer(static_cast<long long>(line_)) + " of " + file_.path()};
        return false;
    }
    // Reaching the end still returns true; the caller sees it from eof_ and treats what is left in
    // the buffer as complete.
    if (n == 0) eof_ = true;
    end_ += static_cast<std::size_t>(n);
    // Only the first read can hold a byte-order mark at the file's start; the same bytes later
    // belong to a token.
    if (!started_) {
        started_ = true;
        const std::string_view start(buffer_.data(), end_);
        if (start.starts_with("\xEF\xBB\xBF")) {
            begin_ = 3;  // UTF-8's byte-order mark
        } else if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) {
            outcome = {KX7468K_ERROR_FILE_FORMAT, "Text in UTF-16 (ASCII or UTF-8 expected) in " +
                                                      std::string(shown_name(file_.path()))};
            return false;
        }
    }
    return true;
}

Outcome NumberReader::format_error(std::string what) const
{
    // Uses token_line_, so next_carefully sets that before it can refuse a token.
    return {KX7468K_ERROR_FILE_FORMAT, std::move(what) + " on line " +
                                           format_integer(static_cast<long long>(token_line_)) +
                                           " of " + std::string(shown_name(file_.path()))};
}

// Starts from the unchanged begin_, as the inline attempt stores its progress only on success. A
// refused token is not passed over: begin_ stays at its first byte.
NumberReader::Next NumberReader::next_carefully(double& value, Outcome& outcome)
{
    // Skip separators, counting lines.
    for (;;) {
        while (begin_ < end_ && is_separator(buffer_[begin_])) {
            // after_cr_ outlives a refill, so a CR at the end of one buffer and its LF at the
            // start of the next still count as one line end.
            line_ += ends_line(buffer_[begin_], after_cr_);
            ++begin_;
        }
        if (begin_ < end_) break;
        if (eof_) return Next::end;
        if (!refill(outcome)) return Next::failed;
    }
    token_line_ = line_;
    // The whole token must be in the buffer.
    std::size_t stop = begin_;
    for (;;) {
        while (stop < end_ && !is_separator(buffer_[stop]))
            ++stop;
        // At the end of the file the last token needs no separator after it.
        if (stop < end_ || eof_) break;
        // 257 bytes are enough to refuse the token. Stopping here also keeps a refill from meeting
        // a full buffer, where a read of zero bytes would look like the end of the file.
        if (stop - begin_ > max_token) break;
        // The refill may move the token to the front, so its length so far is kept rather than its
        // index.
        const std::size_t offset = stop - begin_;
        if (!refill(outcome)) return Next::failed;
        stop = begin_ + offset;
    }
    const char* first = buffer_.data() + begin_;
    const char* last = buffer_.data() + stop;
    const std::string_view token(first, static_cast<std::size_t>(last - first));
    if (token.size() > max_token) {
        outcome = format_error("Not a number (" + escaped(token, 16) + "...)");
        return Next::failed;
    }
    const char* digits = first;
    // from_chars takes no leading '+', so it is stepped over: "+5" is read as "5". A lone "+",
    // "+-5" and "++5" keep theirs and are refused.
    if (*digits == '+' && digits + 1 < last && digits[1] != '-' && digits[1] != '+') ++digits;
    const auto result = fast_float::from_chars(digits, last, value);
    // Parsing must use up the token: "1.5abc" stops at 'a' and is refused, not read as 1.5.
    if (result.ec != std::errc() || result.ptr != last) {
        outcome = format_error("Not a number \"" + escaped(token, 24) + "\"");
        return Next::failed;
    }
    // from_chars accepts words such as "nan" and "inf", so they need this separate refusal.
    if (!std::isfinite(value)) {
        outcome = format_error("NaN or infinity \"" + escaped(token, 24) + "\"");
        return Next::failed;
    }
    begin_ = stop;
    // A token now lies between: in "\r5\n" the LF ends a line of its own.
    after_cr_ = false;
    return Next::number;
}

Outcome out_of_range(double value, const ValueRange& range, std::size_t line, std::string_view path)
{
    std::string what(range.what);
    // Puts a capital at the start of the message: "sample" becomes "Sample", while "DAC code"
    // stays as it is.
    if (!what.empty() && what[0] >= 'a' && what[0] <= 'z')
        what[0] = static_cast<char>(what[0] - 'a' + 'A');
    return {KX7468K_ERROR_FILE_FORMAT, what + " " + format_real(value) + " out of range " +
                                           format_real(range.min) + ".." + format_real(range.max) +
                                           " on line " +
                                           format_integer(static_cast<long long>(line)) + " of " +
                                           std::string(shown_name(path))};
}

// `what` must be singular, since an "s" is added: 3 of 10 with "sample" gives "Only 3 of 10
// samples found in" and the name.
Outcome too_few(std::size_t found, std::size_t count, std::string_view what, std::string_view path)
{
    return {KX7468K_ERROR_FILE_FORMAT, "Only " + format_integer(static_cast<long long>(found)) +
                                           " of " + format_integer(static_cast<long long>(count)) +
                                           " " + std::string(what) + "s found in " +
                                           std::string(shown_name(path))};
}

// `what` is already plural here. Above the maximum the text names `max`, not `found`, because the
// loaders stop at the first number too many and do not know the full count.
Outcome count_error(std::string_view what, std::size_t found, std::size_t min, std::size_t max,
                    std::string_view path)
{
    return {KX7468K_ERROR_FILE_FORMAT,
            (found < min ? "Only " : "More than ") +
                format_integer(static_cast<long long>(found < min ? found : max)) + " " +
                std::string(what) + " (" + format_integer(static_cast<long long>(min)) + " to " +
                format_integer(static_cast<long long>(max)) + ") in " +
                std::string(shown_name(path))};
}

}  // namespace kx7468k::detail::files
