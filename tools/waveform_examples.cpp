// Writes the example waveform files (a sine, a ramp, a burst; ASCII and WAV)
// into the folder given: waveform_examples <folder>.  Values are normalised
// to ±1 (docs/data-files.md).
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Samples each shape once into memory, then saves the same values twice, as text and as 16-bit
// mono WAV, so both files of a pair hold the same curve. The shapes are functions of a position t
// within one record, which keeps them independent of the point count. The first failed write ends
// the run with exit code 1, leaving earlier files in place.
constexpr int POINTS = 1000;

std::vector<double> make(const std::function<double(double)>& shape)
{
    std::vector<double> v(POINTS);
    // t runs from 0 to 0.999 and never reaches 1, so a repeated sine does not double its first
    // point, and the ramp ends at 0.998.
    for (int i = 0; i < POINTS; ++i)
        v[static_cast<std::size_t>(i)] = shape(static_cast<double>(i) / POINTS);
    return v;
}

bool write_ascii(const std::filesystem::path& path, const std::vector<double>& values)
{
    std::ofstream out(path);
    char line[32];
    for (double v : values) {
        std::snprintf(line, sizeof line, "%.6f\n", v);
        out << line;
    }
    return static_cast<bool>(out);
}

bool write_wav(const std::filesystem::path& path, const std::vector<double>& values)
{
    SF_INFO info{};
    // At this rate the 1000 points last 1 ms, making the one-period sine 1 kHz.
    info.samplerate = 1000000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const auto n = static_cast<sf_count_t>(values.size());
    const bool ok = sf_write_double(file, values.data(), n) == n;
    // sf_close comes first so that the file is closed even after a short write.
    return sf_close(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: waveform_examples <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    constexpr double two_pi = 2 * std::numbers::pi;
    const struct {
        const char* name;
        std::vector<double> values;
    } waves[] = {
        {"sine", make([&](double t) { return std::sin(two_pi * t); })},
        {"ramp", make([](double t) { return 2 * t - 1; })},
        // Five cycles at full amplitude, then silence.
        {"burst", make([&](double t) { return t < 0.5 ? std::sin(two_pi * 10 * t) : 0.0; })},
    };
    for (const auto& w : waves) {
        if (!write_ascii(folder / (std::string(w.name) + ".asc"), w.values) ||
            !write_wav(folder / (std::string(w.name) + ".wav"), w.values)) {
            std::fprintf(stderr, "waveform_examples: cannot write %s into %s\n", w.name, argv[1]);
            return 1;
        }
    }
    return 0;
}
