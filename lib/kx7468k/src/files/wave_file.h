// RIFF WAVE files read with libsndfile: any PCM or float encoding it reads,
// delivered as the first channel's samples normalised to ±1.
#pragma once

#include "files/data_file.h"

#include <cstdint>
#include <functional>
#include <span>

namespace kx7468k::detail::files {

class WaveFile {
public:
    WaveFile() = default;
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;
    ~WaveFile();

    // Opens `path` (refusals of DataFile::open first) and reads its header.
    // Refused: not a RIFF WAVE file, an encoding libsndfile refuses, no
    // frames, more than `max_frames` frames.
    Outcome open(std::string_view path, std::uint64_t max_frames);
    std::uint64_t frames() const { return frames_; }
    int channels() const { return channels_; }

    // Hands the first channel's samples to `sink` in order, a chunk at a
    // time (`first` is the index of the chunk's first frame).  A file that
    // ends early is a format error naming how many frames it holds.
    // Each chunk is one read of about `chunk_bytes` of samples: each read
    // is a system call, which costs more than copying 32 KiB.
    static constexpr std::size_t default_chunk_bytes = 256 * 1024;
    using Sink = std::function<void(std::uint64_t first, std::span<const float> samples)>;
    Outcome read(const Sink& sink, std::size_t chunk_bytes = default_chunk_bytes);
    // 16-bit PCM files are also read as they are stored, with no float
    // conversion on the way: sample s is s / 32768 of the float reading.
    bool is_pcm16() const { return pcm16_; }
    using Sink16 = std::function<void(std::uint64_t first, std::span<const std::int16_t> samples)>;
    Outcome read16(const Sink16& sink, std::size_t chunk_bytes = default_chunk_bytes);

private:
    DataFile file_;
    void* sndfile_ = nullptr;  // SNDFILE*
    std::uint64_t frames_ = 0;
    int channels_ = 0;
    bool pcm16_ = false;

    template <class Sample, class Read, class Deliver>
    Outcome read_chunks(Read&& read, Deliver&& deliver, std::size_t chunk_bytes);
};

}  // namespace kx7468k::detail::files
