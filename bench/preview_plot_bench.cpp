// Choosing the preview window's plot library: the 2,097,152-point segment
// handed whole to QCustomPlot and to Qt Charts, and the preview's own
// 2000-column reduction handed to each, drawn offscreen at 1600×1000.
// Built only where both libraries are installed.
#include "preview.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPixmap>
#include <QValueAxis>
#include <qcustomplot.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int points = 2097152;

struct Data {
    QVector<double> t, v;
    QList<QPointF> xy;
    Data()
    {
        std::mt19937 random(7468);
        for (int i = 0; i < points; ++i) {
            t.push_back(i * 1e-8);
            v.push_back(std::sin(i * 3e-5) * 2.5 + (random() % 100) * 1e-3);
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
    std::vector<std::uint16_t> codes(points);
    for (int i = 0; i < points; ++i)
        codes[std::size_t(i)] = std::uint16_t((data().v[i] / 2.6 + 1) * 8191);
    preview::Setup s;
    s.function_mode = 1;
    s.sample_clock = 1e8;
    s.segments[1] = {preview::SegmentSource::Kind::codes, "", 0, codes};
    const auto signal = preview::render(s);
    const double span = points / 1e8;
    const auto c = preview::reduce(*signal.output, 0, span, 2000);
    QList<QPointF> out;
    for (int i = 0; i < 2000; ++i) {
        out.push_back({span * i / 2000, c.min[std::size_t(i)]});
        out.push_back({span * i / 2000, c.max[std::size_t(i)]});
    }
    return out;
}

void BM_QCustomPlotWhole(benchmark::State& state)
{
    QCustomPlot plot;
    plot.resize(1600, 1000);
    plot.addGraph();
    for (auto _ : state) {
        plot.graph(0)->setData(data().t, data().v, true);
        plot.rescaleAxes();
        QPixmap p = plot.toPixmap(1600, 1000);
        benchmark::DoNotOptimize(p.cacheKey());
    }
}
BENCHMARK(BM_QCustomPlotWhole)->Unit(benchmark::kMillisecond);

void BM_QtChartsWhole(benchmark::State& state)
{
    // The view owns its chart.
    auto* chart = new QChart;
    auto* series = new QLineSeries;
    chart->addSeries(series);
    chart->createDefaultAxes();
    QChartView view(chart);
    view.resize(1600, 1000);
    for (auto _ : state) {
        series->replace(data().xy);
        chart->axes(Qt::Horizontal).first()->setRange(0, points * 1e-8);
        chart->axes(Qt::Vertical).first()->setRange(-3, 3);
        QPixmap p = view.grab();
        benchmark::DoNotOptimize(p.cacheKey());
    }
}
BENCHMARK(BM_QtChartsWhole)->Unit(benchmark::kMillisecond);

void BM_QCustomPlotReduced(benchmark::State& state)
{
    const QList<QPointF> r = reduced();
    QVector<double> t, v;
    for (const QPointF& p : r)
        t.push_back(p.x()), v.push_back(p.y());
    QCustomPlot plot;
    plot.resize(1600, 1000);
    plot.addGraph();
    for (auto _ : state) {
        plot.graph(0)->setData(t, v, true);
        plot.rescaleAxes();
        QPixmap p = plot.toPixmap(1600, 1000);
        benchmark::DoNotOptimize(p.cacheKey());
    }
}
BENCHMARK(BM_QCustomPlotReduced)->Unit(benchmark::kMillisecond);

void BM_QtChartsReduced(benchmark::State& state)
{
    const QList<QPointF> r = reduced();
    // The view owns its chart.
    auto* chart = new QChart;
    auto* series = new QLineSeries;
    chart->addSeries(series);
    chart->createDefaultAxes();
    QChartView view(chart);
    view.resize(1600, 1000);
    for (auto _ : state) {
        series->replace(r);
        chart->axes(Qt::Horizontal).first()->setRange(0, points * 1e-8);
        chart->axes(Qt::Vertical).first()->setRange(-3, 3);
        QPixmap p = view.grab();
        benchmark::DoNotOptimize(p.cacheKey());
    }
}
BENCHMARK(BM_QtChartsReduced)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
