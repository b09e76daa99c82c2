// The simulated generator's parser: any message, blocks and quoted strings
// included.  The first byte picks the model; the rest is one message (the
// bus hands a device whole messages).  The error queue stays bounded and
// printable, and the settings stay inside the model's limits.
#include "simgen.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr const char* models[] = {"7468K", "7468H",  "7468", "7467H",
                                  "7467K", "74681H", "7400", "7400-1-2"};

void check(const simgen::Generator& g, bool newer)
{
    const auto queue = g.error_queue();
    if (queue.size() > simgen::Generator::error_queue_limit) std::abort();
    for (const auto& entry : queue) {
        if (entry.size() > 255) std::abort();
        for (char c : entry)
            if (c < 0x20 || c > 0x7E) std::abort();
    }
    const auto state = g.state();
    if (state.active_channel < 1 || state.active_channel > static_cast<int>(state.channels.size()))
        std::abort();
    const double highest = newer ? 50e6 : 16e6;
    for (const auto& ch : state.channels) {
        if (ch.frequency < 100e-6 || ch.frequency > highest) std::abort();
        if (ch.amplitude < 0.01 || ch.amplitude > 16) std::abort();
        if (ch.pulse_delay + ch.pulse_rise + ch.pulse_high + ch.pulse_fall > 100 + 1e-6)
            std::abort();
        if (ch.ramp_delay + ch.ramp_rise + ch.ramp_fall > 100 + 1e-6) std::abort();
        // Half cycle, digital pulse and counter: inside the family's widest limits.
        if (ch.half_frequency < 100e-6 || ch.half_frequency > 2e6) std::abort();
        if (ch.dpulse_high_level < -8 || ch.dpulse_high_level > 8) std::abort();
        if (ch.dpulse_low_level < -8 || ch.dpulse_low_level > 8) std::abort();
        if (ch.counter_gate_time < 1e-3 || ch.counter_gate_time > 10) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    simgen::Config config;
    const char* model = models[data[0] % std::size(models)];
    config.model = model;
    simgen::Generator g(config);
    const std::string_view model_text(model);
    const bool newer = model_text != "7468H" && model_text != "7468" && model_text != "7467H";

    g.write_message(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    std::string reply;
    while (g.read_message(reply)) {
    }
    check(g, newer);
    return 0;
}
