// A trace as pieces over one period of a body that plays `repeats` times
// from `start`, an idle level before and after, and the whole optionally
// repeating every `cycle` (a trigger timer).  Pieces are evaluated in
// closed form or from their samples; nothing is built per output sample.
#pragma once

#include "preview.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace preview {

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double infinity = std::numeric_limits<double>::infinity();

// A periodic shape over one cycle, x in [0, 1).
struct Shape {
    enum class Kind { sine, triangle, square, pulse, ramp, sinc, gauss, exponential, sawtooth };
    Kind kind = Kind::sine;
    int power = 1;
    double phase = 0;                       // cycles added to x
    std::array<double, 4> p{0.5, 0, 0, 0};  // the kind's parameters (fractions of the cycle)
    double lo = -1, hi = 1;                 // the shape's extremes, found once

    double operator()(double x) const;
    void find_extremes();
};

// Modulation of a tone's amplitude (AM) or frequency (FM) by a periodic
// wave m(x) in [-1, 1].
struct Modulation {
    Shape wave;            // sine, triangle, square or sawtooth
    double frequency = 0;  // Hz; 0: none
    double depth = 0;      // AM: fraction
    double deviation = 0;  // FM: Hz
    // FM: the integral of m over one period at table points (from the
    // data file or a standard wave), linear between them.
    std::shared_ptr<const std::vector<double>> samples;  // FM data file: m at its sample clock
    std::shared_ptr<const std::vector<double>> integral;
    double m(double x_seconds) const;
    double integral_of_m(double x_seconds) const;  // ∫0..x m dt
};

struct Segment {
    std::vector<std::uint16_t> codes;
    std::uint16_t min = 0, max = 0;
};

struct Piece {
    enum class Kind { level, ramp, tone, samples, frequency, exponential_curve };
    Kind kind = Kind::level;
    double start = 0, end = 0;
    // level, ramp: a at start to b at end; exponential_curve: a·(b/a)^(x/len)
    double a = 0, b = 0;
    // tone: offset + amplitude/2 · shape(phase)
    Shape shape;
    double offset = 0, amplitude = 0;
    double phase0 = 0;      // cycles at start
    double f0 = 0, f1 = 0;  // Hz; f1 ≠ f0: a sweep over the piece
    bool logarithmic = false;
    Modulation am, fm;     // frequency: fm gives f0 + deviation·m
    double mod_time0 = 0;  // the modulations' time at the piece's start
    // samples
    std::shared_ptr<const Segment> segment;
    double sample_clock = 1;
    int resolution = 0;

    double length() const { return end - start; }
    double phase(double x) const;  // cycles at local time x
    double value(double t) const;
    std::pair<double, double> extent(double u, double v) const;  // u < v, inside the piece
};

class Trace {
public:
    double idle = nan;          // before the start and after the repeats
    double start = 0;           // the body's first play begins
    double repeats = infinity;  // plays of the body; infinite plays also before start
    double cycle = 0;           // the whole repeats with this period; 0 not
    std::vector<Piece> body;    // contiguous from 0
    std::vector<Marker> body_markers;
    std::vector<Marker> fixed_markers;  // in the timeline (a trigger)

    double period() const { return body.empty() ? 0 : body.back().end; }
    void add(Piece piece);  // appended at the body's end
    void finish();          // after the last add

    double value(double t) const;
    std::pair<double, double> extent(double u, double v) const;
    std::vector<Marker> markers(double t0, double t1, std::size_t limit) const;

private:
    std::pair<double, double> body_span(double a, double b) const;  // within one period
    std::pair<double, double> body_periodic(double x0, double x1) const;
    std::pair<double, double> timeline(double a, double b) const;  // one cycle's time
    std::pair<double, double> whole_ = {nan, nan}, body_whole_ = {nan, nan};
};

inline void merge(std::pair<double, double>& into, std::pair<double, double> e)
{
    if (std::isnan(e.first)) return;
    if (std::isnan(into.first) || e.first < into.first) into.first = e.first;
    if (std::isnan(into.second) || e.second > into.second) into.second = e.second;
}

}  // namespace preview
