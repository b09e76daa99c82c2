// Choosing the preview window's plot library: the 2,097,152-point segment
// handed whole to QCustomPlot and to Qt Charts, and the preview's own
// 2000-column reduction handed to each, drawn offscreen at 1600×1000.
// Built only where both libraries are installed.
#include "preview.h"
#include "preview_qt_bench.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPixmap>
#include <QValueAxis>
#include <qcustomplot.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using preview_bench::largest_segment;

struct Data {
    QVector<double> t, v;
    QList<QPointF> xy;
    Data()
    {
        std::mt19937 random(7468);
        for (int i = 0; i < largest_segment; ++i) {
            t.push_back(i * 1e-8);
            v.push_back(std::sin(i * 3e-5) * 2.5 + double(random() % 100) * 1e-3);
            xy.push_back({t.back(), v.back()});
        }
    }
};

const Data& data()
{
    static const Data d;
    return d;
}

// The reduction as the window draws it: a min and a max point per column.
QList<QPointF> reduced()
{
    std::vector<std::uint16_t> codes(largest_segment);
    for (int i = 0; i < largest_segment; ++i)
        codes[std::size_t(i)] = std::uint16_t((data().v[i] / 2.6 + 1) * 8191);
    preview::Setup s;
    s.function_mode = 1;
    s.sample_clock = 1e8;
    s.segments[1] = {preview::SegmentSource::Kind::codes, "", 0, codes};
    const auto signal = preview::render(s);
    const double span = largest_segment / 1e8;
    const auto c = preview::reduce(*signal.output, 0, span, 2000);
    QList<QPointF> out;
    for (int i = 0; i < 2000; ++i) {
        out.push_back({span * i / 2000, c.min[std::size_t(i)]});
        out.push_back({span * i / 2000, c.max[std::size_t(i)]});
    }
    return out;
}

// Each iteration hands the points over and draws them.
void draw_with_qcustomplot(benchmark::State& state, const QVector<double>& t,
                           const QVector<double>& v)
{
    QCustomPlot plot;
    plot.resize(preview_bench::width, preview_bench::height);
    plot.addGraph();
    for (auto _ : state) {
        plot.graph(0)->setData(t, v, true);
        plot.rescaleAxes();
        QPixmap p = plot.toPixmap(preview_bench::width, preview_bench::height);
        benchmark::DoNotOptimize(p.cacheKey());
    }
}

void draw_with_qtcharts(benchmark::State& state, const QList<QPointF>& xy)
{
    // The view owns its chart.
    auto* chart = new QChart;
    auto* series = new QLineSeries;
    chart->addSeries(series);
    chart->createDefaultAxes();
    QChartView view(chart);
    for (auto _ : state) {
        series->replace(xy);
        chart->axes(Qt::Horizontal).first()->setRange(0, largest_segment * 1e-8);
        chart->axes(Qt::Vertical).first()->setRange(-3, 3);
        preview_bench::draw(view);
    }
}

void BM_QCustomPlotWhole(benchmark::State& state)
{
    draw_with_qcustomplot(state, data().t, data().v);
}
BENCHMARK(BM_QCustomPlotWhole)->Unit(benchmark::kMillisecond);

void BM_QtChartsWhole(benchmark::State& state) { draw_with_qtcharts(state, data().xy); }
BENCHMARK(BM_QtChartsWhole)->Unit(benchmark::kMillisecond);

void BM_QCustomPlotReduced(benchmark::State& state)
{
    QVector<double> t, v;
    for (const QPointF& p : reduced())
        t.push_back(p.x()), v.push_back(p.y());
    draw_with_qcustomplot(state, t, v);
}
BENCHMARK(BM_QCustomPlotReduced)->Unit(benchmark::kMillisecond);

void BM_QtChartsReduced(benchmark::State& state) { draw_with_qtcharts(state, reduced()); }
BENCHMARK(BM_QtChartsReduced)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return preview_bench::run(argc, argv); }
