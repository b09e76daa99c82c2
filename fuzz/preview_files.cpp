// The output preview's file input: a setup naming one data file, through
// the driver's readers, rendered and reduced.  The first byte picks what
// the file is (segment as ASCII or WAV, FM data, FSK/ASK/PSK symbols,
// frequency or amplitude hop table of either kind) and the run mode; the
// rest is the file.  A bad file must give a message, never a crash, and a
// good one a signal whose columns are finite or absent.
#include "preview.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string scratch(const char* extension)
{
    return "fuzz_preview_" + std::to_string(getpid()) + extension;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::uint8_t pick = data[0];
    static const char* const extensions[] = {".asc", ".wav", ".wvf", ".fsk",  ".ask",
                                             ".psk", ".hop", ".hpf", ".ahpv", ".ahpf"};
    const int kind = pick % 10;
    const std::string path = scratch(extensions[kind]);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    } else {
        return 0;
    }
    preview::Setup s;
    s.run_mode = (pick / 10) % 4;
    s.burst_count = 1 + pick % 5;
    switch (kind) {
    case 0:
    case 1:
        s.function_mode = 1;
        s.segments[1] = {kind == 0 ? preview::SegmentSource::Kind::ascii
                                   : preview::SegmentSource::Kind::wave,
                         path,
                         std::size_t(1 + pick % 17),
                         {}};
        break;
    default:
        s.function_mode = 4;
        s.modulation_type = kind == 2 ? 2 : kind <= 5 ? kind + 1 : kind <= 7 ? 7 : 8;
        s.fm_wave = 4;
        s.fm_file = s.fsk_file = s.ask_file = s.psk_file = path;
        s.fhop_file = s.ahop_file = path;
        s.fhop_dwell_mode = s.ahop_dwell_mode = pick & 1;
        break;
    }
    const preview::Signal signal = preview::render(s);
    std::remove(path.c_str());
    if (!signal.output) {
        if (signal.message.empty()) std::abort();
        return 0;
    }
    const double span = signal.natural_span;
    if (!(span > 0) || !std::isfinite(span)) std::abort();
    for (double t0 : {-span, 0.0, span / 3}) {
        const auto c = preview::reduce(*signal.output, t0, t0 + span, 64);
        for (std::size_t i = 0; i < c.min.size(); ++i)
            if (std::isinf(c.min[i]) || std::isinf(c.max[i]) || c.min[i] > c.max[i]) std::abort();
        (void)preview::markers(*signal.output, t0, t0 + span);
    }
    (void)signal.value(span / 2);
    return 0;
}
