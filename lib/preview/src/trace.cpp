/*
 * Answers three questions about a waveform held as pieces: its value at a time, its lowest and
 * highest value in an interval, and the markers in a window. Pieces are appended with add, and
 * finish must follow, because the interval queries read two spans it caches. A query time is
 * folded first into one cycle, then into one play of the body, and the piece found there computes
 * the result in body time. An interval that wraps at either level is split in two and the parts
 * joined with merge, where NaN means no value.
 */
#include "trace.h"

#include <algorithm>
#include <numbers>

namespace preview {
namespace {

constexpr double two_pi = 2 * std::numbers::pi;
// Points a piece is looked at when less than a cycle of it is in a column.
constexpr int probes = 64;

double frac(double x) { return x - std::floor(x); }

// fmod keeps the sign of x, so a negative remainder is lifted by m: -1 with m = 4 gives 3. Times
// before zero thus wrap to the end of a period.
double positive_mod(double x, double m)
{
    const double r = std::fmod(x, m);
    return r < 0 ? r + m : r;
}

// The sign is taken off before the power and put back after, so even powers keep the negative half
// wave: -0.5 with power 2 gives -0.25.
double powered(double s, int power)
{
    if (power <= 1) return s;
    const double m = std::pow(std::abs(s), power);
    return s < 0 ? -m : m;
}

}  // namespace

double Shape::operator()(double x) const
{
    const double y = frac(x + phase);
    double raw = 0;
    switch (kind) {
    case Kind::sine: return powered(std::sin(two_pi * y), power);
    case Kind::triangle:
        raw = y < 0.25 ? 4 * y : (y < 0.75 ? 2 - 4 * y : 4 * y - 4);
        return powered(raw, power);
    case Kind::square: return y < p[0] ? 1 : -1;
    case Kind::sawtooth: return 2 * y - 1;
    // The four widths add up from the start of the cycle, and what they leave over stays at -1. A
    // zero rise or fall cannot divide by zero, because its range is then empty and the test before
    // the division fails.
    case Kind::pulse: {
        const double d = p[0], r = p[1], h = p[2], f = p[3];
        if (y < d) return -1;
        if (y < d + r) return -1 + 2 * (y - d) / r;
        if (y < d + r + h) return 1;
        if (y < d + r + h + f) return 1 - 2 * (y - d - r - h) / f;
        return -1;
    }
    case Kind::ramp: {
        const double d = p[0], r = p[1], f = p[2];
        if (y < d) return -1;
        if (y < d + r) return -1 + 2 * (y - d) / r;
        if (y < d + r + f) return 1 - 2 * (y - d - r) / f;
        return -1;
    }
    // This formula and the two below must match those in find_extremes, or the scaling by lo and
    // hi no longer fits the raw values.
    case Kind::sinc: {
        const double z = std::numbers::pi * (y - 0.5) * 2 * p[0];
        raw = std::abs(z) < 1e-12 ? 1 : std::sin(z) / z;
        break;
    }
    case Kind::gauss: {
        const double z = (y - 0.5) * 2;
        raw = std::exp(-p[0] * z * z);
        break;
    }
    case Kind::exponential: raw = std::exp(p[0] * y); break;
    }
    // The computed shapes span the amplitude: their extremes are ±1.
    return hi > lo ? 2 * (raw - lo) / (hi - lo) - 1 : 0;
}

void Shape::find_extremes()
{
    if (kind != Kind::sinc && kind != Kind::gauss && kind != Kind::exponential) return;
    // Each of the three shapes passes through 1 on the grid (sinc and gauss at y = 0.5,
    // exponential at y = 0), so starting lo at 1 cannot hide the true minimum. No raw value lies
    // below -1, so hi is replaced too.
    lo = 1, hi = -1;  // raw values from here on
    for (int i = 0; i <= 8192; ++i) {
        const double y = i / 8192.0;
        double v = 0;
        switch (kind) {
        case Kind::sinc: {
            const double z = std::numbers::pi * (y - 0.5) * 2 * p[0];
            v = std::abs(z) < 1e-12 ? 1 : std::sin(z) / z;
            break;
        }
        case Kind::gauss: v = std::exp(-p[0] * (y - 0.5) * (y - 0.5) * 4); break;
        default: v = std::exp(p[0] * y); break;
        }
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

double Modulation::m(double x) const
{
    // With samples, frequency is the rate of single points, not of whole periods: 4 points at 1000
    // Hz and x = 0.0055 give floor(5.5) = 5, which wraps to point 1.
    if (samples) {
        const auto n = samples->size();
        const auto i = static_cast<std::size_t>(positive_mod(std::floor(x * frequency), double(n)));
        return (*samples)[std::min(i, n - 1)];
    }
    return wave(x * frequency);
}

double Modulation::integral_of_m(double x) const
{
    // One period of m takes `table.size() - 1` equal steps.
    const auto& table = *integral;
    // A sampled wave needs size / frequency seconds for one period, a standard wave 1 / frequency.
    const double period = samples ? double(samples->size()) / frequency : 1 / frequency;
    // Whole periods each add the table's last entry, and the rest is interpolated. floor also
    // makes this hold for negative x, where whole is negative and within stays positive.
    const double whole = std::floor(x / period);
    const double within = (x - whole * period) / period * double(table.size() - 1);
    // The cap keeps table[i + 1] in range when rounding puts within at the very end. The table
    // needs at least two entries.
    const auto i = std::min(static_cast<std::size_t>(within), table.size() - 2);
    const double f = within - double(i);
    return whole * table.back() + table[i] + f * (table[i + 1] - table[i]);
}

// Integrates the frequency from the piece's start to x. FM comes first and ignores f1, so a piece
// with fm.frequency set does not sweep.
double Piece::phase(double x) const
{
    if (fm.frequency > 0)
        return f0 * x +
               fm.deviation * (fm.integral_of_m(mod_time0 + x) - fm.integral_of_m(mod_time0));
    // Also keeps the logarithmic branch from dividing by log(1) = 0.
    if (f1 == f0) return f0 * x;
    const double len = length();
    if (logarithmic) {
        const double r = f1 / f0;
        return f0 * len / std::log(r) * (std::pow(r, x / len) - 1);
    }
    // From 10 Hz to 20 Hz over 2 s this gives 20 + 10 / 4 * 4 = 30 cycles at the end, the mean 15
    // Hz times 2 s.
    return f0 * x + (f1 - f0) / (2 * len) * x * x;
}

double Piece::value(double t) const
{
    const double x = t - start;
    switch (kind) {
    case Kind::level: return a;
    case Kind::ramp: return a + (b - a) * (x / length());
    case Kind::exponential_curve: return a * std::pow(b / a, x / length());
    case Kind::frequency: return f0 + fm.deviation * fm.m(mod_time0 + x);
    case Kind::tone: {
        double envelope = amplitude;
        // Dividing by 1 + depth makes amplitude the peak of the envelope: with amplitude 4 and
        // depth 0.5, m = 1 gives 4 and m = -1 gives about 1.33.
        if (am.frequency > 0) envelope *= (1 + am.depth * am.m(mod_time0 + x)) / (1 + am.depth);
        return offset + envelope / 2 * shape(phase0 + phase(x));
    }
    case Kind::samples: {
        const auto& codes = segment->codes;
        const double n = double(codes.size());
        // The segment starts over when the piece outlasts it, and each point is held until the
        // next clock step.
        const auto i = static_cast<std::size_t>(positive_mod(std::floor(x * sample_clock), n));
        return code_volts(codes[std::min(i, codes.size() - 1)], resolution, amplitude, offset);
    }
    }
    return nan;
}

std::pair<double, double> Piece::extent(double u, double v) const
{
    const double x0 = u - start, x1 = v - start;
    std::pair<double, double> e{nan, nan};
    const auto probe = [&] {
        for (int i = 0; i <= probes; ++i)
            merge(e, {value(u + (v - u) * i / probes), value(u + (v - u) * i / probes)});
        return e;
    };
    switch (kind) {
    case Kind::level: return {a, a};
    case Kind::ramp:
    case Kind::exponential_curve: {
        const double p = value(u), q = value(v);
        return {std::min(p, q), std::max(p, q)};
    }
    case Kind::frequency: {
        const double period =
            fm.samples ? double(fm.samples->size()) / fm.frequency : 1 / fm.frequency;
        // From a full period on, the modulation has covered its whole range, so its extremes can
        // be used without probing. A zero frequency makes the period infinite and ends up here as
        // well.
        if (x1 - x0 < period) return probe();
        double lo = -1, hi = 1;
        if (fm.samples) {
            const auto [mn, mx] = std::minmax_element(fm.samples->begin(), fm.samples->end());
            lo = *mn, hi = *mx;
        }
        const double p = f0 + fm.deviation * lo, q = f0 + fm.deviation * hi;
        return {std::min(p, q), std::max(p, q)};
    }
    case Kind::tone: {
        // Over at least one carrier cycle the shape reaches both extremes, so the envelope alone
        // decides the range. Phase is compared rather than time because the frequency may vary
        // within the piece.
        if (std::abs(phase(x1) - phase(x0)) < 1) return probe();
        double top = amplitude;
        if (am.frequency > 0) {
            // The envelope is slow next to the carrier: its largest value
            // over a whole modulation period is the amplitude.
            if ((x1 - x0) * am.frequency >= 1) return {offset - top / 2, offset + top / 2};
            double most = 0;
            for (int i = 0; i <= probes; ++i)
                most = std::max(most, 1 + am.depth * am.m(mod_time0 + x0 + (x1 - x0) * i / probes));
            top *= most / (1 + am.depth);
        }
        return {offset - top / 2, offset + top / 2};
    }
    case Kind::samples: {
        const auto& seg = *segment;
        const std::size_t n = seg.codes.size();
        // The number of points the piece plays, rounded because length times clock may miss a
        // whole number slightly. It must be at least 1 for the clamps below to have a valid range.
        const double total = std::round(length() * sample_clock);
        const double first = std::clamp(std::floor(x0 * sample_clock), 0.0, total - 1);
        // The right edge is exclusive: from 1.5 to 4.0 clock steps, points 1 to 3 are covered.
        const double last = std::clamp(std::ceil(x1 * sample_clock) - 1, first, total - 1);
        std::uint16_t lo = seg.min, hi = seg.max;
        // A stretch as long as the segment touches every point, so the stored min and max serve
        // and no scan is needed.
        if (last - first + 1 < double(n)) {
            const auto j0 = static_cast<std::size_t>(std::fmod(first, double(n)));
            const auto j1 = static_cast<std::size_t>(std::fmod(last, double(n)));
            const std::uint16_t* c = seg.codes.data();
            lo = 0xFFFF, hi = 0;
            const auto scan = [&](std::size_t from, std::size_t to) {
                std::uint16_t l = lo, h = hi;
                for (std::size_t k = from; k <= to; ++k) {
                    l = std::min(l, c[k]);
                    h = std::max(h, c[k]);
                }
                lo = l, hi = h;
            };
            // With 10 points, playing 8 to 12 gives j0 = 8 and j1 = 2, so the stretch wraps and is
            // scanned as 8 to 9 and 0 to 2.
            if (j0 <= j1) {
                scan(j0, j1);
            } else {
                scan(j0, n - 1);
                scan(0, j1);
            }
        }
        return {code_volts(lo, resolution, amplitude, offset),
                code_volts(hi, resolution, amplitude, offset)};
    }
    }
    return e;
}

void Trace::add(Piece piece)
{
    // Must be read before start is overwritten, since length() is end - start. The caller's start
    // and end matter here just by their difference.
    const double length = piece.length();
    piece.start = period();
    piece.end = piece.start + length;
    if (piece.kind == Piece::Kind::tone) piece.shape.find_extremes();
    body.push_back(std::move(piece));
}

void Trace::finish()
{
    // The order counts: timeline may call body_periodic, which returns body_whole_ for a full
    // period. Run finish again after changing the pieces, idle, start, repeats or cycle, or the
    // cached spans go stale.
    body_whole_ = body.empty() ? std::pair{nan, nan} : body_span(0, period());
    whole_ = cycle > 0 ? timeline(0, cycle) : std::pair{nan, nan};
}

std::pair<double, double> Trace::body_span(double a, double b) const
{
    std::pair<double, double> e{nan, nan};
    // Finds the first piece starting after a, then steps back to the one that contains a.
    auto it = std::upper_bound(body.begin(), body.end(), a,
                               [](double t, const Piece& p) { return t < p.start; });
    if (it != body.begin()) --it;
    for (; it != body.end() && it->start < b; ++it) {
        const double u = std::max(a, it->start), v = std::min(b, it->end);
        if (u < v) merge(e, it->extent(u, v));
    }
    return e;
}

std::pair<double, double> Trace::body_periodic(double x0, double x1) const
{
    const double p = period();
    if (p <= 0) return {nan, nan};
    if (x1 - x0 >= p) return body_whole_;
    // With a period of 10, the interval 8 to 13 becomes 8 to 10 joined with 0 to 3.
    const double a = positive_mod(x0, p), b = a + (x1 - x0);
    if (b <= p) return body_span(a, b);
    auto e = body_span(a, p);
    merge(e, body_span(0, b - p));
    return e;
}

std::pair<double, double> Trace::timeline(double a, double b) const
{
    if (std::isinf(repeats)) return body_periodic(a - start, b - start);
    std::pair<double, double> e{nan, nan};
    const double end = start + repeats * period();
    // Idle counts when part of the interval lies before the first play or after the last. With
    // start 1, two plays and period 3, the body ends at 7, so 6 to 9 joins idle with body time 2
    // to 3.
    if (a < std::min(b, start) || std::max(a, end) < b) merge(e, {idle, idle});
    const double u = std::max(a, start), v = std::min(b, end);
    if (u < v) merge(e, body_periodic(u - start, v - start));
    return e;
}

std::pair<double, double> Trace::extent(double u, double v) const
{
    if (cycle <= 0) return timeline(u, v);
    if (v - u >= cycle) return whole_;
    const double a = positive_mod(u, cycle), b = a + (v - u);
    if (b <= cycle) return timeline(a, b);
    auto e = timeline(a, cycle);
    merge(e, timeline(0, b - cycle));
    return e;
}

double Trace::value(double t) const
{
    if (cycle > 0) t = positive_mod(t, cycle);
    const double p = period();
    if (p <= 0) return idle;
    if (!std::isinf(repeats) && (t < start || t >= start + repeats * p)) return idle;
    const double x = positive_mod(t - start, p);
    // Picks the last piece starting at or before x, so on a boundary the later piece gives the
    // value.
    auto it = std::upper_bound(body.begin(), body.end(), x,
                               [](double x0, const Piece& piece) { return x0 < piece.start; });
    if (it != body.begin()) --it;
    return it->value(x);
}

std::vector<Marker> Trace::markers(double t0, double t1, std::size_t limit) const
{
    std::vector<Marker> out, fixed;
    const double p = period();
    // The plays of the body (and cycles) the window reaches, each with its markers.
    const auto add_plays = [&](double offset, double a, double b) {
        if (body_markers.empty() || p <= 0) return true;
        // Numbers of the first and last play the window touches. Endless repeats allow negative
        // numbers, as those plays also reach back before start.
        double k0 = std::floor((a - offset - start) / p), k1 = std::floor((b - offset - start) / p);
        if (!std::isinf(repeats)) k0 = std::max(k0, 0.0), k1 = std::min(k1, repeats - 1);
        // Gives up before looping when the estimated count is far above the limit. A few plays are
        // still walked, since the window may cut most of their markers away.
        if ((k1 - k0 + 1) * double(body_markers.size()) > 16.0 * double(limit) && k1 > k0 + 2)
            return false;
        for (double k = k0; k <= k1; ++k) {
            const double base = offset + start + k * p;
            // Relies on body_markers being sorted by time, as does the loop below, which stops at
            // the first marker past the window.
            auto it = std::lower_bound(body_markers.begin(), body_markers.end(), a - base,
                                       [](const Marker& m, double x) { return m.time < x; });
            for (; it != body_markers.end() && base + it->time < b; ++it) {
                if (out.size() >= limit) return false;
                out.push_back({base + it->time, it->label});
            }
        }
        return true;
    };
    bool fits = true;
    if (cycle > 0) {
        const double c0 = std::floor(t0 / cycle), c1 = std::floor(t1 / cycle);
        if (c1 - c0 > double(limit)) return {};
        for (double c = c0; c <= c1 && fits; ++c) {
            for (const Marker& m : fixed_markers)
                if (c * cycle + m.time >= t0 && c * cycle + m.time < t1)
                    fixed.push_back({c * cycle + m.time, m.label});
            fits = add_plays(c * cycle, std::max(t0, c * cycle), std::min(t1, (c + 1) * cycle));
        }
    } else {
        for (const Marker& m : fixed_markers)
            if (m.time >= t0 && m.time < t1) fixed.push_back(m);
        fits = add_plays(0, t0, t1);
    }
    // Too many body markers would be a solid block: the fixed ones only.
    if (!fits) out.clear();
    out.insert(out.end(), fixed.begin(), fixed.end());
    std::sort(out.begin(), out.end(),
              [](const Marker& x, const Marker& y) { return x.time < y.time; });
    return out;
}

double code_volts(std::uint16_t code, int resolution, double amplitude, double offset)
{
    // A coarser resolution drops the code's low bits, two per step.
    const int bits = 2 * std::clamp(resolution, 0, 3);
    // Resolution 3 clears 6 bits, so code 16383 becomes 16320. Code 8192 is the midpoint and gives
    // exactly offset.
    const int kept = (code & 0x3FFF) >> bits << bits;
    return offset + amplitude / 2 * ((kept - 8192) / 8192.0);
}

Columns reduce(const Trace& trace, double t0, double t1, std::size_t columns)
{
    Columns out;
    out.min.resize(columns);
    out.max.resize(columns);
    const double width = (t1 - t0) / double(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        // Both edges are computed from the column number, not summed up, so neighbouring columns
        // share the same edge and rounding errors do not build up.
        const auto [lo, hi] = trace.extent(t0 + width * double(c), t0 + width * double(c + 1));
        out.min[c] = lo;
        out.max[c] = hi;
    }
    return out;
}

double value_at(const Trace& trace, double t) { return trace.value(t); }

std::vector<Marker> markers(const Trace& trace, double t0, double t1, std::size_t limit)
{
    return trace.markers(t0, t1, limit);
}

double Signal::value(double t) const { return output ? output->value(t) : nan; }

double Signal::second_value(double t) const { return second ? second->value(t) : nan; }

}  // namespace preview
