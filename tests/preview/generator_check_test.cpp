// The preview and the generator cannot drift apart: a segment and a sequence
// applied on the simulated generator, and the renderer's output compared with
// what it stored.
#include "../kx7468k/scratch_folder.h"
#include "kx7468k.h"
#include "preview.h"
#include "simgen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// Feeds the same waveform file to a simulated generator, through the driver, and to a
// preview::Setup, then compares the two results. SetUp puts one generator on the shared bus and
// opens a driver session to it; load() serves both sides, and each test fills in the rest of the
// setup before rendering. The expected volts come from the codes read back from the generator,
// converted by preview::code_volts, and must match exactly at the middle of each sample.
class PreviewAgainstGenerator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bus is one shared instance, so whatever another test left on it has to go before
        // this generator is added.
        visa::sim::Bus::instance().clear();
        simgen::Config config;
        generator = simgen::add_generator(config);
        ASSERT_EQ(kx7468k_init(config.resource.c_str(), VI_TRUE, VI_TRUE, &vi), VI_SUCCESS);
    }
    void TearDown() override
    {
        // The session is closed while its generator is still on the bus.
        kx7468k_close(vi);
        visa::sim::Bus::instance().clear();
    }

    // Writes an ASCII waveform of `points` values and loads it into `segment`.
    std::string load(int segment, int points, double shift)
    {
        std::ostringstream text;
        // A new stream takes the global locale; the classic one guarantees a decimal point in the
        // file.
        text.imbue(std::locale::classic());
        for (int i = 0; i < points; ++i)
            text << std::sin(0.37 * i + shift) * 0.999 << "\n";
        const std::string path =
            folder.write("segment" + std::to_string(segment) + ".asc", text.str());
        EXPECT_EQ(kx7468k_define_arb_segment(vi, ViInt16(segment), points), VI_SUCCESS);
        EXPECT_EQ(kx7468k_load_ascii_file(vi, ViInt16(segment), path.c_str(), points), VI_SUCCESS);
        // The setup gets the path, not the values, so the preview has to parse and convert the
        // file by itself.
        setup.segments[segment] = {
            preview::SegmentSource::Kind::ascii, path, std::size_t(points), {}};
        return path;
    }

    kx7468k_test::ScratchFolder folder{"preview_generator"};
    std::shared_ptr<simgen::Generator> generator;
    ViSession vi = VI_NULL;
    preview::Setup setup;
};

TEST_F(PreviewAgainstGenerator, SegmentAsStored)
{
    load(1, 1000, 0);
    setup.function_mode = 1;
    setup.sample_clock = 2e6;
    setup.amplitude = 3;
    setup.offset = 0.5;
    const auto signal = preview::render(setup);
    ASSERT_TRUE(signal.message.empty()) << signal.message;
    const auto stored = generator->segment(1, 1);
    ASSERT_EQ(stored.size(), 1000u);
    // Reading half a sample in keeps rounding away from the sample edges: at 2 MHz, sample 0 is
    // read at 0.25 µs.
    for (std::size_t i = 0; i < stored.size(); ++i)
        ASSERT_EQ(signal.value((double(i) + 0.5) / setup.sample_clock),
                  preview::code_volts(stored[i], 0, 3, 0.5))
            << "point " << i;
}

TEST_F(PreviewAgainstGenerator, SequenceAsStored)
{
    load(1, 64, 0);
    load(2, 100, 1);
    load(3, 16, 2);
    const ViInt16 segments[] = {2, 1, 3, 1};
    const ViInt32 repeats[] = {2, 1, 3, 1};
    ASSERT_EQ(kx7468k_define_sequence(vi, 4, segments, repeats), VI_SUCCESS);
    const auto table = generator->state().sequences[0];
    ASSERT_EQ(table.sequences.at(0).size(), 4u);
    // The preview's steps are the program's table; the generator's must be
    // the same steps.
    for (std::size_t i = 0; i < 4; ++i)
        setup.steps.push_back({segments[i], repeats[i]});
    setup.function_mode = 3;
    setup.sample_clock = 1e6;
    const auto signal = preview::render(setup);
    ASSERT_TRUE(signal.message.empty()) << signal.message;
    // Play the generator's table sample by sample against the preview.
    std::size_t n = 0;
    // With 200, 64, 48 and 64 samples at 1 MHz, the steps start at 0, 200, 264 and 312 µs.
    std::vector<double> starts;
    for (const simgen::SequenceStep& step : table.sequences[0]) {
        starts.push_back(double(n) / setup.sample_clock);
        const auto stored = generator->segment(1, step.segment);
        for (long r = 0; r < step.repeat; ++r)
            for (std::uint16_t code : stored) {
                ASSERT_EQ(signal.value((double(n) + 0.5) / setup.sample_clock),
                          preview::code_volts(code, 0, setup.amplitude, setup.offset))
                    << "sample " << n;
                ++n;
            }
    }
    // The window ends at 376 µs, just where the sequence starts over, and that restart must not
    // add a fifth mark.
    const auto marks = preview::markers(*signal.output, 0, double(n) / setup.sample_clock);
    ASSERT_EQ(marks.size(), starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i)
        EXPECT_NEAR(marks[i].time, starts[i], 1e-12);
}

}  // namespace
