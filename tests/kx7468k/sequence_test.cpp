// Sequence tables and the segment table, driver to simulated generator: the
// generator holds exactly what each download form sent, refuses what the
// model cannot take and then keeps what it held.
#include "driver_fixture.h"

#include <gmock/gmock.h>

#include <numeric>

using namespace kx7468k_test;
using ::testing::HasSubstr;

namespace {

// Downloads sequence and segment tables through the driver and compares them with the state of the
// simulated generator. For sequences, table_of() makes the data, download() picks the driver
// function for a form, and expected_steps() turns the same table into what the generator should
// hold. The refusal tests first load a good table and look for it again after each refused one.
// connect() changes the model in the middle of a test, since limits and available functions differ
// by model; tables needed after it are loaded again.
enum class Form { plain, advance, binary };

const char* form_name(Form f)
{
    return f == Form::plain ? "plain" : f == Form::advance ? "advance" : "binary";
}

// Three parallel lists with one entry per step; the driver gets bare pointers and one count, so
// the lists must stay equally long.
struct Table {
    std::vector<ViInt16> segments;
    std::vector<ViInt32> repeats;
    std::vector<ViUInt8> modes;
};

// `steps` steps with varied segments (within `segments`), repeats and modes.
Table table_of(int steps, int segments)
{
    Table t;
    for (int i = 0; i < steps; ++i) {
        // Stays within 1 to `segments` and jumps about: with 16 segments the first steps use 1, 6
        // and 11. As 37 is odd, a power of two as `segments` brings no repetition before all were
        // used.
        t.segments.push_back(static_cast<ViInt16>(1 + (i * 37) % segments));
        // Mixes the smallest repeat with ones close under 1048576, which is refused: steps 0 to 3
        // get 1, 1048574, 1048573 and 1.
        t.repeats.push_back(i % 3 == 0 ? 1 : 1048575 - i);
        t.modes.push_back(static_cast<ViUInt8>(i % 2));
    }
    return t;
}

// Only the advance form passes the modes on; the other two drop them, which expected_steps()
// allows for.
ViStatus download(ViSession vi, Form form, const Table& t)
{
    const auto steps = static_cast<ViInt16>(t.segments.size());
    switch (form) {
    case Form::plain:
        return kx7468k_define_sequence(vi, steps, t.segments.data(), t.repeats.data());
    case Form::advance:
        return kx7468k_define_sequence_adv(vi, steps, t.segments.data(), t.repeats.data(),
                                           t.modes.data());
    case Form::binary:
        return kx7468k_load_sequence_binary(vi, steps, t.segments.data(), t.repeats.data());
    }
    return VI_ERROR_SYSTEM_ERROR;
}

// What the generator should hold: the advance modes only from the advance form.
std::vector<simgen::SequenceStep> expected_steps(Form form, const Table& t)
{
    std::vector<simgen::SequenceStep> steps;
    // A table with modes 0 and 1 is thus expected as 0 and 0 after a plain or binary download.
    for (std::size_t i = 0; i < t.segments.size(); ++i)
        steps.push_back({t.segments[i], t.repeats[i], form == Form::advance ? t.modes[i] : 0});
    return steps;
}

class Sequences : public DriverTest {
protected:
    // Sequences are numbered from 1 and stored from 0, so number 3 is read at index 2; at() throws
    // if it is not there.
    std::vector<simgen::SequenceStep> held(int sequence = 1) const
    {
        return generator->state().sequences.at(0).sequences.at(
            static_cast<std::size_t>(sequence - 1));
    }
};

TEST_F(Sequences, EveryFormTheModelHasIsHeldExactly)
{
    const struct {
        const char* model;
        int segments;
        std::vector<Form> forms;
    } models[] = {
        {"7468K", 4096, {Form::plain, Form::advance, Form::binary}},
        {"7400", 4096, {Form::plain, Form::advance, Form::binary}},
        {"7467H", 1024, {Form::plain, Form::advance}},
        {"7468H", 1024, {Form::plain, Form::advance}},
    };
    for (const auto& m : models) {
        connect(m.model);
        for (const Form form : m.forms) {
            // From the second form on, the single step follows a table of 4096, so steps that were
            // not cleared would show.
            for (const int steps : {1, 2, 4096}) {
                const Table t = table_of(steps, m.segments);
                ASSERT_EQ(download(vi, form, t), VI_SUCCESS)
                    << m.model << " " << form_name(form) << " " << steps << ": "
                    << message(KX7468K_ERROR_INSTRUMENT);
                EXPECT_EQ(held(), expected_steps(form, t))
                    << m.model << " " << form_name(form) << " " << steps;
            }
        }
    }
}

TEST_F(Sequences, RefusalsKeepTheTableHeld)
{
    const Table good = table_of(3, 16);
    ASSERT_EQ(download(vi, Form::plain, good), VI_SUCCESS);
    Table over_steps = table_of(4097, 16);
    // Each copy below differs from the good table in a single entry, at the start, middle or end,
    // so the refusal can be traced to that entry.
    Table high_segment = good;
    high_segment.segments[1] = 4097;
    Table cut_segment = good;  // 65535 cut to 16 bits: a negative number
    cut_segment.segments[2] = -1;
    Table zero_repeat = good;
    zero_repeat.repeats[0] = 0;
    Table big_repeat = good;
    big_repeat.repeats[2] = 1048576;
    Table bad_mode = good;
    bad_mode.modes[1] = 2;
    const struct {
        const char* name;
        Form form;
        Table table;
    } rows[] = {
        {"4097 steps", Form::plain, over_steps},
        {"4097 steps in binary", Form::binary, over_steps},
        {"segment 4097", Form::plain, high_segment},
        {"segment 4097 in binary", Form::binary, high_segment},
        {"segment 65535 in binary", Form::binary, cut_segment},
        {"repeat 0", Form::advance, zero_repeat},
        {"repeat 1048576", Form::binary, big_repeat},
        {"step mode 2", Form::advance, bad_mode},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(download(vi, row.form, row.table), KX7468K_ERROR_INSTRUMENT) << row.name;
        // In SCPI, -222 is the code for data out of range.
        EXPECT_THAT(message(KX7468K_ERROR_INSTRUMENT), HasSubstr("-222")) << row.name;
        // The form is plain whatever the row used, as the good table was sent that way.
        EXPECT_EQ(held(), expected_steps(Form::plain, good)) << row.name;
    }
}

TEST_F(Sequences, ArgumentsAreCheckedBeforeAnythingIsSent)
{
    const Table t = table_of(2, 4);
    // Taken before the bad calls and compared at the end: refusals by the driver itself must add
    // no traffic.
    const std::size_t sent = generator->received().size();
    EXPECT_EQ(kx7468k_define_sequence(vi, 0, t.segments.data(), t.repeats.data()),
              KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_define_sequence(vi, 2, nullptr, t.repeats.data()), KX7468K_ERROR_PARAMETER3);
    EXPECT_EQ(kx7468k_load_sequence_binary(vi, 2, t.segments.data(), nullptr),
              KX7468K_ERROR_PARAMETER4);
    EXPECT_EQ(kx7468k_define_sequence_adv(vi, 2, t.segments.data(), t.repeats.data(), nullptr),
              KX7468K_ERROR_PARAMETER5);
    // Two arguments are bad here, and the count is reported before the missing pointer.
    EXPECT_EQ(kx7468k_load_segment_binary(vi, 0, nullptr), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(kx7468k_delete_segments(vi, 0, 0), KX7468K_ERROR_PARAMETER2);
    EXPECT_EQ(generator->received().size(), sent);
}

TEST_F(Sequences, OlderModelsLackBinaryDownloadAndSyncType)
{
    connect("7468H");
    const Table t = table_of(2, 4);
    EXPECT_EQ(download(vi, Form::binary, t), KX7468K_ERROR_NOT_SUPPORTED);
    EXPECT_THAT(message(KX7468K_ERROR_NOT_SUPPORTED), HasSubstr("binary sequence download"));
    EXPECT_EQ(kx7468k_set_sequence_sync_type(vi, 1), KX7468K_ERROR_NOT_SUPPORTED);
    ViInt16 sync = -1;
    EXPECT_EQ(kx7468k_query_sequence_sync_type(vi, &sync), KX7468K_ERROR_NOT_SUPPORTED);
    EXPECT_TRUE(held().empty());
}

TEST_F(Sequences, OutputSettingsAndSyncTypeReadBack)
{
    ASSERT_EQ(kx7468k_output_sequence_waveform(vi, 2.5e6, 3.0, -1.5, 2), VI_SUCCESS);
    ASSERT_EQ(kx7468k_set_sequence_sync_type(vi, 1), VI_SUCCESS);
    ViReal64 sclk = 0, ampl = 0, offs = 0;
    ViInt16 advance = -1, sync = -1;
    EXPECT_EQ(kx7468k_query_sampling_freq(vi, &sclk), VI_SUCCESS);
    EXPECT_EQ(kx7468k_query_amplitude(vi, &ampl), VI_SUCCESS);
    EXPECT_EQ(kx7468k_query_offset(vi, &offs), VI_SUCCESS);
    EXPECT_EQ(kx7468k_sequence_mode_query(vi, &advance), VI_SUCCESS);
    EXPECT_EQ(kx7468k_query_sequence_sync_type(vi, &sync), VI_SUCCESS);
    EXPECT_EQ(sclk, 2.5e6);
    EXPECT_EQ(ampl, 3.0);
    EXPECT_EQ(offs, -1.5);
    EXPECT_EQ(advance, 2);
    EXPECT_EQ(sync, 1);
    // Mode 2 was taken above; 4 is refused by the driver as parameter 5, the session being
    // parameter 1.
    EXPECT_EQ(kx7468k_output_sequence_waveform(vi, 1e6, 5, 0, 4), KX7468K_ERROR_PARAMETER5);
}

TEST_F(Sequences, The7400DownloadsAndDeletesTheActiveSequence)
{
    connect("7400");
    const Table first = table_of(2, 8), third = table_of(5, 8);
    ASSERT_EQ(download(vi, Form::plain, first), VI_SUCCESS);
    ASSERT_EQ(kx7468k_set_active_sequence(vi, 3), VI_SUCCESS);
    // Downloads name no sequence: they go to the active one, 1 at first and 3 from here.
    ASSERT_EQ(download(vi, Form::binary, third), VI_SUCCESS);
    ViInt16 active = 0;
    ASSERT_EQ(kx7468k_query_active_sequence(vi, &active), VI_SUCCESS);
    EXPECT_EQ(active, 3);
    EXPECT_EQ(held(1), expected_steps(Form::plain, first));
    EXPECT_EQ(held(3), expected_steps(Form::binary, third));

    // Here 0 means the active sequence, which is 3; sequence 1 keeps its steps.
    ASSERT_EQ(kx7468k_delete_sequence(vi, 0), VI_SUCCESS);
    EXPECT_TRUE(held(3).empty());
    EXPECT_EQ(held(1), expected_steps(Form::plain, first));
    ASSERT_EQ(kx7468k_delete_sequence(vi, 1), VI_SUCCESS);
    EXPECT_TRUE(held(1).empty());

    // Numbers out of range are refused by the generator, not by an argument check in the driver,
    // hence the status.
    EXPECT_EQ(kx7468k_set_active_sequence(vi, 11), KX7468K_ERROR_INSTRUMENT);
    EXPECT_EQ(kx7468k_delete_sequence(vi, 11), KX7468K_ERROR_INSTRUMENT);
    connect("7468K");  // one sequence only
    EXPECT_EQ(kx7468k_set_active_sequence(vi, 2), KX7468K_ERROR_INSTRUMENT);
    EXPECT_THAT(message(KX7468K_ERROR_INSTRUMENT), HasSubstr("-222"));
}

// ---------------------------------------------------------------------------
// The segment table

class SegmentTable : public DriverTest {
protected:
    // Lengths come in the order of the segment container and without their numbers, so deleting
    // segment 2 of {10, 20, 30} reads as {10, 30}.
    std::vector<std::size_t> held_lengths() const
    {
        std::vector<std::size_t> lengths;
        const simgen::State state = generator->state();
        for (const auto& [number, points] : state.memory.at(0).segments)
            lengths.push_back(points.size());
        return lengths;
    }
};

TEST_F(SegmentTable, TablesOfOneTwoAndAllSegmentsAreHeld)
{
    // The last row's 4096 segments of 256 points make 1048576, the full memory; one point more is
    // refused in the next test.
    const struct {
        const char* name;
        std::vector<ViInt32> lengths;
    } rows[] = {
        {"one of 2048 points", {2048}},
        {"two", {16, 1000000}},
        {"4096 filling the memory", std::vector<ViInt32>(4096, 256)},
    };
    for (const auto& row : rows) {
        // The last argument 1 deletes all segments, so no row meets leftovers of the one before.
        ASSERT_EQ(kx7468k_delete_segments(vi, 1, 1), VI_SUCCESS) << row.name;
        ASSERT_EQ(kx7468k_load_segment_binary(vi, static_cast<ViInt16>(row.lengths.size()),
                                              row.lengths.data()),
                  VI_SUCCESS)
            << row.name << ": " << message(KX7468K_ERROR_INSTRUMENT);
        const std::vector<std::size_t> expected(row.lengths.begin(), row.lengths.end());
        EXPECT_EQ(held_lengths(), expected) << row.name;
    }
}

TEST_F(SegmentTable, RefusedTablesChangeNothing)
{
    const std::vector<ViInt32> kept = {100, 200};
    ASSERT_EQ(kx7468k_load_segment_binary(vi, 2, kept.data()), VI_SUCCESS);
    const struct {
        const char* model;
        std::vector<ViInt32> lengths;
        const char* code;
    } rows[] = {
        {"7468K", {1048576, 1}, "-225"},  // one point over the memory
        {"74681H", {524288, 1}, "-225"},
        {"7468H", std::vector<ViInt32>(1025, 16), "-222"},  // segment 1025
        {"7468K", {0}, "-222"},
        {"7468K", {-5}, "-222"},
    };
    // In SCPI, -225 means out of memory: 1048576 + 1 and 524288 + 1 points are each one too many,
    // while the other rows break a limit on number or length.
    for (const auto& row : rows) {
        connect(row.model);
        // After connecting to another model the kept table has to be loaded again, so that there
        // is something to lose.
        ASSERT_EQ(kx7468k_load_segment_binary(vi, 2, kept.data()), VI_SUCCESS);
        EXPECT_EQ(kx7468k_load_segment_binary(vi, static_cast<ViInt16>(row.lengths.size()),
                                              row.lengths.data()),
                  KX7468K_ERROR_INSTRUMENT)
            << row.model;
        EXPECT_THAT(message(KX7468K_ERROR_INSTRUMENT), HasSubstr(row.code)) << row.model;
        EXPECT_EQ(held_lengths(), (std::vector<std::size_t>{100, 200})) << row.model;
    }
}

TEST_F(SegmentTable, DeletingAndTheActiveSegment)
{
    const std::vector<ViInt32> lengths = {10, 20, 30};
    ASSERT_EQ(kx7468k_load_segment_binary(vi, 3, lengths.data()), VI_SUCCESS);
    ASSERT_EQ(kx7468k_delete_segments(vi, 2, 0), VI_SUCCESS);
    EXPECT_EQ(held_lengths(), (std::vector<std::size_t>{10, 30}));
    ASSERT_EQ(kx7468k_delete_segments(vi, 99, 1), VI_SUCCESS);  // the number is not looked at
    EXPECT_TRUE(held_lengths().empty());

    // The table is empty at this point: a segment can be made active without having points.
    ASSERT_EQ(kx7468k_set_active_segment(vi, 4096), VI_SUCCESS);
    ViInt16 active = 0;
    ASSERT_EQ(kx7468k_query_active_segment(vi, &active), VI_SUCCESS);
    EXPECT_EQ(active, 4096);
    connect("7468");
    EXPECT_EQ(kx7468k_set_active_segment(vi, 1025), KX7468K_ERROR_INSTRUMENT);
}

}  // namespace
