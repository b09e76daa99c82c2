// Writes the example modulation data files that sit beside the program in
// "modulation files" (formats: docs/data-files.md), so the browse popups of
// the FM, FSK, ASK and PSK panels open on something usable.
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

// One period of a sine as FM samples, one a line.
std::string sine_samples(int count)
{
    std::string text = "# FM data: one period of a sine, " + std::to_string(count) +
                       " samples from -1 to 1\n";
    char line[32];
    for (int i = 0; i < count; ++i) {
        const double x = std::sin(2 * std::numbers::pi * i / count);
        std::snprintf(line, sizeof line, "%.6f\n", std::abs(x) < 5e-7 ? 0.0 : x);
        text += line;
    }
    return text;
}

std::string symbols(const char* kind, const char* what)
{
    return std::string("# ") + kind + " data: " + what + "\n" +
           "# symbols 0 and 1, blanks and line breaks between them are ignored\n"
           "0101 0101 0101 0101\n"
           "0011 0011 0011 0011\n"
           "0000 1111 0000 1111\n";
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
    const bool ok = write(folder / "sine.wvf", sine_samples(64)) &&
                    write(folder / "pattern.fsk", symbols("FSK", "0 the carrier, 1 the shifted frequency")) &&
                    write(folder / "pattern.ask", symbols("ASK", "0 the start amplitude, 1 the shifted amplitude")) &&
                    write(folder / "pattern.psk", symbols("PSK", "0 the start phase, 1 the shifted phase"));
    return ok ? 0 : 1;
}
