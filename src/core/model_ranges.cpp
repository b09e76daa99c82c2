#include "model_ranges.h"

#include "connection.h"
#include "kx7468fp.h"
#include "model_limits.h"
#include "userint.h"

#include <optional>

namespace {

// Which limit of the model table a field takes.
enum class Limit {
    Frequency,    // lowest and highest output frequency
    SampleClock,  // highest sample clock
    Segment,      // a segment number: 1 to the model's segments
    Points,       // a length in points: up to the waveform memory
    Steps,        // a sequence step or step count
    Sequences,    // a sequence number
};

struct RangeRow {
    int resource;
    int control;
    Limit limit;
};

// clang-format off
constexpr RangeRow RANGE_ROWS[] = {
    {SINE, SINE_FREQ, Limit::Frequency},
    {TRIANGLE, TRIANGLE_FREQ, Limit::Frequency},
    {SQUARE, SQUARE_FREQ, Limit::Frequency},
    {PULSE, PULSE_FREQ, Limit::Frequency},
    {RAMP, RAMP_FREQ, Limit::Frequency},
    {SINC, SINC_FREQ, Limit::Frequency},
    {GAUSS, GAUSS_FREQ, Limit::Frequency},
    {EXPONENTIAL, EXPONENTIAL_FREQ, Limit::Frequency},
    {PARAMS, PARAMS_FREQ, Limit::Frequency},
    {SWEEP, SWEEP_START_FREQ, Limit::Frequency},
    {SWEEP, SWEEP_STOP_FREQ, Limit::Frequency},
    {SWEEP, SWEEP_MARKER, Limit::Frequency},
    {SWEEP, SWEEP_SCLK, Limit::SampleClock},
    {OFF, OFF_CARRIER_FREQ, Limit::Frequency},
    {AM, AM_CARRIER_FREQ, Limit::Frequency},
    {ARB_AM, ARB_AM_CARRIER_FREQ, Limit::Frequency},
    {ARB_AM, ARB_AM_SEGMENT, Limit::Segment},
    {FM, FM_CARRIER_FREQ, Limit::Frequency},
    {FM, FM_MARKER, Limit::Frequency},
    {FSK, FSK_CARRIER_FREQ, Limit::Frequency},
    {FSK, FSK_SHIFT_FREQ, Limit::Frequency},
    {ASK, ASK_CARRIER_FREQ, Limit::Frequency},
    {PSK, PSK_CARRIER_FREQ, Limit::Frequency},
    {FHOP, FHOP_CARRIER_FREQ, Limit::Frequency},
    {AHOP, AHOP_CARRIER_FREQ, Limit::Frequency},
    {MOD3D, MOD3D_CARRIER_FREQ, Limit::Frequency},
    {MOD3D, MOD3D_RASTER, Limit::SampleClock},
    {MOD3D, MOD3D_MARKER, Limit::Points},
    {SEQ, SEQ_SCLK, Limit::SampleClock},
    {SEQ, SEQ_NUM_STEPS, Limit::Steps},
    {SEQ, SEQ_ACTIVE, Limit::Sequences},
    {SEGTABLE, SEGTABLE_NUM_SEGMENTS, Limit::Segment},
    {SEGTABLE, SEGTABLE_SEGMENT, Limit::Segment},
    {SEGTABLE, SEGTABLE_SIZE, Limit::Points},
    {SEGTABLE, SEGTABLE_ACTIVE, Limit::Segment},
    {ARB, ARB_SCLK, Limit::SampleClock},
    {ARB, ARB_POINTS, Limit::Points},
    {ARB, ARB_SEGMENT, Limit::Segment},
    {LUMETRA, LUMETRA_SCLK, Limit::SampleClock},
    {LUMETRA, LUMETRA_SEGMENT, Limit::Segment},
    {DELSEG, DELSEG_SEGMENT, Limit::Segment},
    // The sync position and width keep the family's range: the generator
    // refuses a position beyond its memory with an error the operator sees.
};
// clang-format on

// The model's highest value of a limit.
double highest(const kx7468k::ModelLimits& m, Limit limit)
{
    switch (limit) {
    case Limit::Frequency: return m.max_frequency;
    case Limit::SampleClock: return m.max_sample_clock;
    case Limit::Segment: return m.segments;
    case Limit::Points: return static_cast<double>(m.memory_points);
    case Limit::Steps: return m.sequence_steps;
    case Limit::Sequences: return m.sequences;
    }
    return 0;
}

}  // namespace

void show_model_ranges(int panel, int resourceId)
{
    const std::optional<kx7468k::ModelLimits> model = kx7468k::model_limits(instrument_model);
    if (!model) return;
    for (const RangeRow& row : RANGE_ROWS) {
        if (row.resource != resourceId) continue;
        SetCtrlAttribute(panel, row.control, ATTR_MAX_VALUE, highest(*model, row.limit));
        if (row.limit == Limit::Frequency)
            SetCtrlAttribute(panel, row.control, ATTR_MIN_VALUE, model->min_frequency);
    }
}
