// Segment definitions of the waveform memory, one channel at a time.
#include "simgen_internal.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace simgen::detail {

std::size_t defined_points(const WaveformMemory& memory)
{
    std::size_t sum = 0;
    for (const auto& [number, points] : memory.segments)
        sum += points.size();
    return sum;
}

// Both checks come before any change, so a refused definition leaves the old segment and its
// points as they were.
int define_segment(WaveformMemory& memory, const Model& model, int segment, std::size_t points)
{
    if (segment < 1 || segment > model.segments || points == 0) return -222;
    // Redefining a segment gives back its old points first, so it can be resized even in a full
    // memory.
    std::size_t others = defined_points(memory);
    if (auto found = memory.segments.find(segment); found != memory.segments.end())
        others -= found->second.size();
    // The first test keeps the subtraction from going below zero. With 1000 points of memory and
    // 900 in other segments, 100 still fit and 101 give -225.
    if (points > model.memory_points || others > model.memory_points - points) return -225;
    memory.segments[segment].assign(points, 0);
    return 0;
}

void delete_segment(WaveformMemory& memory, int segment) { memory.segments.erase(segment); }

void delete_all_segments(WaveformMemory& memory) { memory.segments.clear(); }

int load_segment(WaveformMemory& memory, int segment, std::string_view bytes)
{
    const auto found = memory.segments.find(segment);
    if (found == memory.segments.end()) return -224;
    std::vector<std::uint16_t>& held = found->second;
    // Two bytes make a point, so 5 bytes load 2 points.
    const std::size_t count = bytes.size() / 2;
    if (count > held.size()) return -222;
    // The bytes come low byte first: 0x34 0x12 is 0x1234 on either kind of host.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(held.data(), bytes.data(), count * 2);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            held[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                 static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    // A load shorter than the segment zeroes the rest, so no points of an earlier load remain.
    std::fill(held.begin() + static_cast<std::ptrdiff_t>(count), held.end(), 0);
    return 0;
}

}  // namespace simgen::detail
