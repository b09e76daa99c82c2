#include "files/wave_file.h"

#include "kx7468k.h"
#include "protocol.h"

#include <sndfile.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

namespace kx7468k::detail::files {
namespace {

SNDFILE* handle(void* p) { return static_cast<SNDFILE*>(p); }

// The most bytes a frame can take (8 channels of 64-bit samples), so a file
// far larger than its frames can need is refused before it is read.
constexpr std::uint64_t max_frame_bytes = 64;
constexpr std::uint64_t header_allowance = 1u << 20;

Outcome format_error(std::string what, std::string_view path)
{
    return {KX7468K_ERROR_FILE_FORMAT, std::move(what) + ": " + std::string(path)};
}

std::uint32_t little_endian(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// libsndfile quietly plays a file cut short as a shorter one; the data
// chunk's own length tells.  Returns the bytes it declares beyond the end
// of the file (0 when whole or when the chunks cannot be followed: then
// libsndfile has its say).  Every chunk before it is stepped over, however
// many: each takes at least 8 bytes of the file, which bounds the walk, and
// the headers are read through one window of the file.
std::uint64_t missing_data_bytes(int fd, std::uint64_t file_size)
{
    constexpr std::size_t window_size = 64 * 1024;
    std::vector<unsigned char> window(window_size);
    std::uint64_t window_start = 0, window_end = 0;
    // The 8 bytes at `at`, through the window; nullptr when they cannot be read.
    const auto header_at = [&](std::uint64_t at) -> const unsigned char* {
        if (at < window_start || at + 8 > window_end) {
            const ssize_t n = ::pread(fd, window.data(), window.size(), static_cast<off_t>(at));
            if (n < 8) return nullptr;
            window_start = at;
            window_end = at + static_cast<std::uint64_t>(n);
        }
        return window.data() + (at - window_start);
    };
    const unsigned char* head = header_at(0);
    if (!head || file_size < 12) return 0;
    for (std::uint64_t at = 12; at + 8 <= file_size;) {
        const unsigned char* chunk = header_at(at);
        if (!chunk) return 0;
        const std::uint64_t length = little_endian(chunk + 4);
        if (std::string_view(reinterpret_cast<const char*>(chunk), 4) == "data") {
            const std::uint64_t end = at + 8 + length;
            return end > file_size ? end - file_size : 0;
        }
        at += 8 + length + (length & 1);
    }
    return 0;
}

}  // namespace

WaveFile::~WaveFile()
{
    if (sndfile_) sf_close(handle(sndfile_));
}

Outcome WaveFile::open(std::string_view path, std::uint64_t max_frames)
{
    Outcome outcome = file_.open(path, max_frames * max_frame_bytes + header_allowance);
    if (!outcome.ok()) return outcome;
    if (const std::uint64_t missing = missing_data_bytes(file_.descriptor(), file_.size()))
        return format_error("Truncated WAV file (" +
                                format_integer(static_cast<long long>(missing)) +
                                " bytes of samples missing)",
                            path);
    SF_INFO info{};
    sndfile_ = sf_open_fd(file_.descriptor(), SFM_READ, &info, SF_FALSE);
    if (!sndfile_) {
        // libsndfile's own words say which encoding or header it refused.
        return format_error(std::string("Not a readable WAV file (") + sf_strerror(nullptr) + ")",
                            path);
    }
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX)
        return format_error("Not a RIFF WAVE file", path);
    if (info.frames <= 0 || info.channels <= 0) return format_error("No samples in WAV file", path);
    frames_ = static_cast<std::uint64_t>(info.frames);
    pcm16_ = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    channels_ = info.channels;
    if (frames_ > max_frames)
        return format_error(format_integer(static_cast<long long>(frames_)) +
                                " frames, more than the memory holds (" +
                                format_integer(static_cast<long long>(max_frames)) + " points)",
                            path);
    return {};
}

template <class Sample, class Read, class Deliver>
Outcome WaveFile::read_chunks(Read&& read, Deliver&& deliver, std::size_t chunk_bytes)
{
    const auto channels = static_cast<std::size_t>(channels_);
    const std::size_t chunk_frames =
        std::max<std::size_t>(1, chunk_bytes / (channels * sizeof(Sample)));
    std::vector<Sample> frames(chunk_frames * channels);
    std::vector<Sample> first_channel(channels == 1 ? 0 : chunk_frames);
    std::uint64_t done = 0;
    while (done < frames_) {
        const auto want =
            static_cast<sf_count_t>(std::min<std::uint64_t>(chunk_frames, frames_ - done));
        const sf_count_t got = read(frames.data(), want);
        if (got <= 0) break;
        const auto n = static_cast<std::size_t>(got);
        if (channels == 1) {
            deliver(done, std::span<const Sample>(frames.data(), n));
        } else {
            for (std::size_t i = 0; i < n; ++i)
                first_channel[i] = frames[i * channels];
            deliver(done, std::span<const Sample>(first_channel.data(), n));
        }
        done += n;
    }
    if (done < frames_)
        return format_error("Truncated WAV file (" + format_integer(static_cast<long long>(done)) +
                                " of " + format_integer(static_cast<long long>(frames_)) +
                                " frames)",
                            file_.path());
    return {};
}

Outcome WaveFile::read(const Sink& sink, std::size_t chunk_bytes)
{
    return read_chunks<float>(
        [this](float* p, sf_count_t n) { return sf_readf_float(handle(sndfile_), p, n); }, sink,
        chunk_bytes);
}

Outcome WaveFile::read16(const Sink16& sink, std::size_t chunk_bytes)
{
    return read_chunks<std::int16_t>(
        [this](std::int16_t* p, sf_count_t n) { return sf_readf_short(handle(sndfile_), p, n); },
        sink, chunk_bytes);
}

}  // namespace kx7468k::detail::files
