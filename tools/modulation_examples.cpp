// Writes the example modulation data files that sit beside the program in
// "modulation files" (formats: docs/data-files.md), so the browse popups of
// the FM, FSK, ASK, PSK and hopping panels open on something usable.
//
//   modulation_examples <folder>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

namespace {

bool write(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return true;
    std::fprintf(stderr, "modulation_examples: cannot write %s\n", path.string().c_str());
    return false;
}

// One period of a sine as FM samples, eight a line.
std::string sine_samples(int count)
{
    std::string text;
    char number[32];
    for (int i = 0; i < count; ++i) {
        const double x = std::sin(2 * std::numbers::pi * i / count);
        std::snprintf(number, sizeof number, "%.6f", std::abs(x) < 5e-7 ? 0.0 : x);
        text += number;
        text += (i % 8 == 7) ? "\n" : " ";
    }
    return text;
}

// A keying pattern: alternating symbols, then pairs, then fours.
std::string symbols()
{
    return "0 1 0 1 0 1 0 1\n"
           "0 0 1 1 0 0 1 1\n"
           "0 0 0 0 1 1 1 1\n";
}

// Hop tables: eight frequencies (1 to 8 MHz) or amplitudes (1 to 8 Vpp);
// the variable kinds give each hop a dwell time, 1 us longer every hop.
std::string hops(bool variable, double unit)
{
    std::string text;
    char line[64];
    for (int i = 1; i <= 8; ++i) {
        if (variable)
            std::snprintf(line, sizeof line, "%g %g\n", i * unit, i * 1e-6);
        else
            std::snprintf(line, sizeof line, "%g\n", i * unit);
        text += line;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: modulation_examples <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "modulation_examples: cannot make %s: %s\n", folder.string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    const bool ok =
        write(folder / "sine.wvf", sine_samples(64)) && write(folder / "pattern.fsk", symbols()) &&
        write(folder / "pattern.ask", symbols()) && write(folder / "pattern.psk", symbols()) &&
        write(folder / "hops.hop", hops(true, 1e6)) &&
        write(folder / "hops.hpf", hops(false, 1e6)) &&
        write(folder / "levels.ahpv", hops(true, 1.0)) &&
        write(folder / "levels.ahpf", hops(false, 1.0));
    return ok ? 0 : 1;
}
