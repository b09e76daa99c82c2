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
    using Sink = std::function<void(std::uint64_t first, std::span<const float> samples)>;
    Outcome read(const Sink& sink, std::size_t chunk_frames = 16384);
    // 16-bit PCM files are also read as they are stored, with no float
    // conversion on the way: sample s is s / 32768 of the float reading.
    bool is_pcm16() const { return pcm16_; }
    using Sink16 = std::function<void(std::uint64_t first, std::span<const std::int16_t> samples)>;
    Outcome read16(const Sink16& sink, std::size_t chunk_frames = 16384);

private:
    DataFile file_;
    void* sndfile_ = nullptr;  // SNDFILE*
    std::uint64_t frames_ = 0;
    int channels_ = 0;
    bool pcm16_ = false;

    template <class Sample, class Read, class Deliver>
    Outcome read_chunks(Read&& read, Deliver&& deliver, std::size_t chunk_frames);
};

}  // namespace kx7468k::detail::files
