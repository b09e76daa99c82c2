/*
 * Draws the applied setup's signal, and the entered one while it differs, as a min and max per
 * pixel column. Operator input reaches each open window through the toolkit's activity hook, which
 * only queues a refresh; that refresh compares setups, renders those that changed and hands over
 * to the redraw. The redraw reduces the signals to the visible time range, fits the value axes,
 * replaces the markers and updates the cursor readout. Nothing is reduced until the plot has had
 * its first resize event, and from then on a change of the time axis, from the mouse or from code,
 * leads to a new reduction. Both the CSV export and the drawing reduce over the same range and
 * number of columns.
 */
#include "preview_window.h"

#include "model.h"
#include "preview_setup.h"
#include "qtview.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fp::workbench {
namespace {

// Axis labels with SI prefixes: "250 µs", "1.5 V".
class SiTicker : public QCPAxisTicker {
public:
    explicit SiTicker(std::string unit) : unit_(std::move(unit)) {}

protected:
    // Ticks are computed in floating point, so the one at the origin may come out as something
    // like 3e-17; below 1e-15 it is labelled as zero rather than with a tiny prefix.
    QString getTickLabel(double tick, const QLocale&, QChar, int) override
    {
        return QString::fromStdString(preview::si_text(std::abs(tick) < 1e-15 ? 0 : tick, unit_));
    }

private:
    std::string unit_;
};

// Returns the values and fills t with their times, two points per column. Two columns over 0 to 1
// s give w = 0.5 and the times 0.25, 0.25, 0.75, 0.75. The times never decrease for a rising
// range, which the caller relies on when it hands them over as already sorted.
QVector<double> column_points(const preview::Columns& c, double t0, double t1, QVector<double>& t)
{
    // A column is drawn as its min and its max at the column's middle: a
    // vertical stroke where the signal moves, a line where it rests.
    QVector<double> v;
    const std::size_t n = c.min.size();
    t.clear();
    t.reserve(int(2 * n));
    v.reserve(int(2 * n));
    const double w = (t1 - t0) / double(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double at = t0 + w * (double(i) + 0.5);
        t.push_back(at);
        v.push_back(c.min[i]);
        t.push_back(at);
        v.push_back(c.max[i]);
    }
    return v;
}

// Graphs of the plot: the applied output, its second trace (right axis), the
// entered output.
enum Graph { APPLIED, SECOND, ENTERED };

// The open windows, told when the program has handled operator input.
std::vector<PreviewWindow*>& open_windows()
{
    // Built on first use and holding plain pointers: each window adds itself in its constructor
    // and takes itself out in its destructor.
    static std::vector<PreviewWindow*> windows;
    return windows;
}

// Runs inside the toolkit's hook, so it only queues work; rendering happens later from the event
// loop.
void program_activity()
{
    for (PreviewWindow* window : open_windows())
        window->schedule_refresh();
}

// An axis range around [lo, hi] with a margin; none when nothing is finite.
void fit_values(QCPAxis* axis, double lo, double hi)
{
    // The caller starts with lo = +infinity and hi = -infinity, so lo > hi means that no finite
    // value was seen, and the axis keeps its range.
    if (lo > hi) return;
    // The second term keeps the range from collapsing on a flat trace: a constant 2 V has a span
    // of 0, so the margin is 2 * 0.02 = 0.04 and the axis runs from 1.96 to 2.04. A constant 0 V
    // still gets 0.00002 either side.
    const double margin = std::max((hi - lo) * 0.08, std::max(std::abs(hi), 1e-3) * 0.02);
    axis->setRange(lo - margin, hi + margin);
}

}  // namespace

// A cursor time of NaN means that the cursor has not been placed. The graphs, items and labels
// must exist before the refresh at the end, which writes to them.
PreviewWindow::PreviewWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), plot_(new QCustomPlot(this)), heading_(new QLabel(this)),
      readout_(new QLabel(this)), cursor_time_{NAN, NAN}
{
    setWindowTitle("Output preview");
    setObjectName("output_preview");
    heading_->setObjectName("preview_heading");
    heading_->setWordWrap(true);
    readout_->setObjectName("preview_cursors");
    readout_->setWordWrap(true);  // on a narrow screen the buttons keep their room

    // The plot numbers its graphs in the order they are added, so the three additions must follow
    // the order of the Graph enumerators.
    plot_->addGraph();
    plot_->graph(APPLIED)->setName("Output");
    plot_->graph(APPLIED)->setPen(QPen(QColor(20, 90, 200), 1));
    plot_->addGraph(plot_->xAxis, plot_->yAxis2);
    plot_->graph(SECOND)->setPen(QPen(QColor(220, 110, 0), 1, Qt::DashLine));
    plot_->addGraph();
    plot_->graph(ENTERED)->setName("Entered");
    plot_->graph(ENTERED)->setPen(QPen(QColor(200, 20, 60), 1, Qt::DashDotLine));
    plot_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new SiTicker("s")));
    plot_->yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new SiTicker("V")));
    plot_->xAxis->setLabel("Time");
    plot_->yAxis->setLabel("Output");
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // Dragging and zooming act on time alone, because the value axes are fitted anew at each fill
    // and would lose a vertical change.
    plot_->axisRect()->setRangeDrag(Qt::Horizontal);
    plot_->axisRect()->setRangeZoom(Qt::Horizontal);
    plot_->setMinimumSize(400, 240);
    plot_->installEventFilter(this);
    // One paint buffer for all layers: the overlay's own (for a selection
    // rectangle, not used here) would cost a second full-size buffer to
    // clear and draw each time the plot is drawn.
    if (QCPLayer* overlay = plot_->layer("overlay")) overlay->setMode(QCPLayer::lmLogical);

    message_ = new QCPItemText(plot_);
    // Placed as a fraction of the axis rectangle, the text stays in the middle whatever the axes
    // show.
    message_->position->setType(QCPItemPosition::ptAxisRectRatio);
    message_->position->setCoords(0.5, 0.5);
    message_->setColor(QColor(160, 0, 0));
    for (int i = 0; i < 2; ++i) {
        cursors_[i] = new QCPItemStraightLine(plot_);
        cursors_[i]->setPen(QPen(i == 0 ? QColor(0, 140, 0) : QColor(140, 0, 140), 1, Qt::DotLine));
        cursors_[i]->setVisible(false);
    }

    // Mouse panning and zooming arrive here. While show_window sets the range itself the flag is
    // up, and its own redraw follows, so the signals are not reduced twice.
    connect(plot_->xAxis, QOverload<const QCPRange&>::of(&QCPAxis::rangeChanged), this,
            [this](const QCPRange&) {
                if (!redrawing_) redraw();
            });
    // A plain left press is left to dragging, so cursor A needs Shift with it or a double click.
    connect(plot_, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) {
        const double t = plot_->xAxis->pixelToCoord(e->pos().x());
        if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ShiftModifier))
            place_cursor(0, t);
        if (e->button() == Qt::RightButton) place_cursor(1, t);
    });
    connect(plot_, &QCustomPlot::mouseDoubleClick, this,
            [this](QMouseEvent* e) { place_cursor(0, plot_->xAxis->pixelToCoord(e->pos().x())); });

    auto* fit = new QPushButton("Fit", this);
    auto* png = new QPushButton("Export PNG…", this);
    auto* csv = new QPushButton("Export CSV…", this);
    connect(fit, &QPushButton::clicked, this, [this] {
        // Takes the longer of the two spans: 1 ms applied and 4 ms entered show 0 to 4 ms.
        show_window(0, std::max(signal_.natural_span, entered_ ? entered_->natural_span : 0.0));
    });
    connect(png, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, "Export PNG", "preview.png", "PNG (*.png)");
        if (!path.isEmpty()) save_png(path);
    });
    connect(csv, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, "Export CSV", "preview.csv", "CSV (*.csv)");
        if (!path.isEmpty()) save_csv(path);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(readout_, 1);
    buttons->addWidget(fit);
    buttons->addWidget(png);
    buttons->addWidget(csv);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addWidget(plot_, 1);
    layout->addLayout(buttons);
    userint::qt::resize_within_screen(this, 900, 520);

    open_windows().push_back(this);
    // Every window installs the same function, which reaches all of them through the list, so
    // installing it again changes nothing.
    userint::Toolkit::instance().set_activity_hook(program_activity);
    // The signals are rendered and the time range set here, but the plot has no size yet, so
    // redraw returns at once and the first resize event fills the graphs.
    refresh(true);
    update_readout();
}

PreviewWindow::~PreviewWindow()
{
    // Leaving the list first keeps the hook from calling a destroyed window. The hook is removed
    // with the last window, since the others still depend on it.
    std::erase(open_windows(), this);
    if (open_windows().empty()) userint::Toolkit::instance().set_activity_hook(nullptr);
}

// Three hook calls before the event loop runs again lead to one refresh. The window is the context
// of the queued call, so Qt drops the call if the window is destroyed first.
void PreviewWindow::schedule_refresh()
{
    if (refresh_pending_) return;
    refresh_pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the refresh, so that a request made while it runs queues another one
            // instead of being lost.
            refresh_pending_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void PreviewWindow::refresh(bool always)
{
    preview::Setup setup = applied_preview_setup();
    std::optional<preview::Setup> entered = entered_preview_setup();
    // Entered values that match the applied setup count as none, so the second trace goes away
    // once they are applied.
    if (entered && *entered == setup) entered.reset();
    // Without rendered_, a first setup equal to the default-constructed one would pass as
    // unchanged and never be rendered.
    const bool applied_changed = always || !rendered_ || setup != setup_;
    const bool entered_changed = entered != entered_setup_;
    if (!applied_changed && !entered_changed) {
        // The caption in the heading can change while both setups stay the same, so the heading is
        // written even when nothing is rendered.
        heading_->setText(heading());
        return;
    }
    if (applied_changed) {
        setup_ = std::move(setup);
        rendered_ = true;
        signal_ = preview::render(setup_);
        plot_->yAxis2->setVisible(bool(signal_.second));
        plot_->graph(SECOND)->setVisible(bool(signal_.second));
        if (signal_.second) {
            plot_->yAxis2->setLabel(QString::fromStdString(signal_.second_name));
            // The unit belongs to the rendered signal and is fixed in the ticker, so each new
            // signal with a second trace gets a new ticker.
            plot_->yAxis2->setTicker(
                QSharedPointer<QCPAxisTicker>(new SiTicker(signal_.second_unit)));
        }
    }
    if (entered_changed) {
        entered_setup_ = std::move(entered);
        // Dropped before rendering, so that closing the panel, which leaves no entered setup, also
        // removes its signal.
        entered_.reset();
        if (entered_setup_) entered_ = preview::render(*entered_setup_);
    }
    heading_->setText(heading());
    message_->setText(message());
    // A new applied setup is shown whole; values being entered keep the
    // window the operator is looking at.
    if (applied_changed)
        show_window(0, signal_.natural_span);
    else
        redraw();
}

QString PreviewWindow::heading() const
{
    std::string text = signal_.title + " — applied setup";
    if (entered_) text += "; entered, not applied (dash-dot): " + entered_->title;
    return QString::fromStdString(text + ", " + preview_caption());
}

// The applied signal's message comes first; the entered one's is shown, with its prefix, only when
// the applied signal has none.
QString PreviewWindow::message() const
{
    if (!signal_.message.empty() || !entered_ || entered_->message.empty())
        return QString::fromStdString(signal_.message);
    return QString::fromStdString("Entered: " + entered_->message);
}

void PreviewWindow::show_window(double t0, double t1)
{
    redrawing_ = true;
    plot_->xAxis->setRange(t0, t1);
    redrawing_ = false;
    redraw();
}

void PreviewWindow::redraw()
{
    if (!sized_) return;
    fill_plot();
    // Queued replots are merged, so several changes in one pass of the event loop draw the plot
    // once.
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void PreviewWindow::fill_plot()
{
    const QCPRange range = plot_->xAxis->range();
    const int columns = plot_columns();
    // Fills a graph with the trace's columns and widens [lo, hi] to its values.
    const auto fill = [&](const std::shared_ptr<const preview::Trace>& trace, QCPGraph* graph,
                          double& lo, double& hi) {
        if (!trace) {
            graph->data()->clear();
            return;
        }
        // Reduced anew from the trace for the visible range, so zooming in brings out detail
        // instead of stretching old columns.
        const auto c = preview::reduce(*trace, range.lower, range.upper, std::size_t(columns));
        QVector<double> t;
        const QVector<double> v = column_points(c, range.lower, range.upper, t);
        graph->setData(t, v, true);
        // An infinite value would make the fitted range unusable, so only finite ones widen it.
        for (double x : v)
            if (std::isfinite(x)) lo = std::min(lo, x), hi = std::max(hi, x);
    };
    double lo = INFINITY, hi = -INFINITY;
    // The applied and entered outputs share the left axis, so both widen the same lo and hi before
    // it is fitted; the second trace has its own pair.
    fill(signal_.output, plot_->graph(APPLIED), lo, hi);
    fill(entered_ ? entered_->output : nullptr, plot_->graph(ENTERED), lo, hi);
    fit_values(plot_->yAxis, lo, hi);
    double lo2 = INFINITY, hi2 = -INFINITY;
    fill(signal_.second, plot_->graph(SECOND), lo2, hi2);
    fit_values(plot_->yAxis2, lo2, hi2);

    // Markers: step boundaries, sweep marker, trigger; a few with labels.
    for (int i = plot_->itemCount() - 1; i >= 0; --i)
        if (plot_->item(i)->property("marker").toBool()) plot_->removeItem(i);
    if (signal_.output) {
        const auto marks = preview::markers(*signal_.output, range.lower, range.upper, 100);
        for (const preview::Marker& m : marks) {
            auto* line = new QCPItemStraightLine(plot_);
            // The removal loop above goes by this property, so the cursors and the message, which
            // lack it, survive each fill. That loop counts down because removing an item shifts
            // the ones after it.
            line->setProperty("marker", true);
            line->setPen(QPen(QColor(120, 120, 120), 1, Qt::DashLine));
            // The line extends without end through its two points, so 0 and 1 only make it
            // vertical and it crosses the plot at any value range.
            line->point1->setCoords(m.time, 0);
            line->point2->setCoords(m.time, 1);
            // With more than 20 markers in view the lines stay but the labels are left out, as
            // they would cover each other.
            if (marks.size() <= 20) {
                auto* label = new QCPItemText(plot_);
                label->setProperty("marker", true);
                label->position->setTypeX(QCPItemPosition::ptPlotCoords);
                label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
                label->position->setCoords(m.time, 0.02);
                label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
                label->setText(QString::fromStdString(m.label));
                label->setColor(QColor(90, 90, 90));
            }
        }
    }
    // The signal may have changed under cursors that stayed where they were, so their values are
    // read again.
    update_readout();
}

int PreviewWindow::plot_columns() const
{
    // The plot's width: its axis rectangle is laid out only when drawn.
    return std::max(200, plot_->width());
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The plot draws itself anew as it resizes: its columns are made for its
    // new width first, and nothing before it has a width (a window opening
    // reduces its signal once).
    if (watched == plot_ && event->type() == QEvent::Resize) {
        sized_ = true;
        // Calls fill_plot and not redraw, since the plot goes on to draw itself after this event.
        // The widget already has its new width by then.
        fill_plot();
    }
    return QWidget::eventFilter(watched, event);
}

// The index must be 0 or 1, as it is not checked. The time may lie outside the visible range; the
// cursor then comes into view when the range reaches it.
void PreviewWindow::place_cursor(int which, double t)
{
    cursor_time_[which] = t;
    cursors_[which]->point1->setCoords(t, 0);
    cursors_[which]->point2->setCoords(t, 1);
    cursors_[which]->setVisible(true);
    update_readout();
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

QString PreviewWindow::cursor_readout() const { return readout_->text(); }

void PreviewWindow::update_readout()
{
    const double a = cursor_time_[0], b = cursor_time_[1];
    if (std::isnan(a) && std::isnan(b)) {
        readout_->setText("Double-click: cursor A, right click: cursor B");
        return;
    }
    // Values come from the applied signal, even while an entered trace is drawn beside it.
    const auto at = [&](double t) {
        return "t = " + preview::si_text(t, "s") +
               ", v = " + preview::si_text(signal_.value(t), "V");
    };
    std::string text;
    if (!std::isnan(a)) text += "A: " + at(a);
    if (!std::isnan(b)) text += (text.empty() ? "" : "   ") + std::string("B: ") + at(b);
    // The difference is B minus A and keeps its sign: A at 3 ms and B at 1 ms give -2 ms.
    if (!std::isnan(a) && !std::isnan(b))
        text += "   Δt = " + preview::si_text(b - a, "s") +
                ", Δv = " + preview::si_text(signal_.value(b) - signal_.value(a), "V");
    readout_->setText(QString::fromStdString(text));
}

bool PreviewWindow::save_png(const QString& path)
{
    return plot_->savePng(path, plot_->width(), plot_->height());
}

// Writes the visible range, not the whole signal, one row per column. Returns false when the file
// cannot be opened.
bool PreviewWindow::save_csv(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    QTextStream out(&file);
    out.setLocale(QLocale::c());
    const QCPRange range = plot_->xAxis->range();
    const auto columns = std::size_t(plot_columns());
    const preview::Columns none;
    const auto c =
        signal_.output ? preview::reduce(*signal_.output, range.lower, range.upper, columns) : none;
    const auto s =
        signal_.second ? preview::reduce(*signal_.second, range.lower, range.upper, columns) : none;
    // The entered output, as drawn: only while it differs from the applied one.
    const bool entered = entered_ && entered_->output;
    const auto e =
        entered ? preview::reduce(*entered_->output, range.lower, range.upper, columns) : none;
    out << "time_s,output_min_V,output_max_V";
    if (signal_.second)
        out << "," << QString::fromStdString(signal_.second_name) << "_min,"
            << QString::fromStdString(signal_.second_name) << "_max";
    if (entered) out << ",entered_min_V,entered_max_V";
    out << "\n";
    out.setRealNumberPrecision(12);
    // A row's time is the left edge of its column, whereas the plot puts the points at the middle.
    // With 0 to 1 s in 200 columns w is 0.005, so row 3 says 0.015.
    const double w = (range.upper - range.lower) / double(columns);
    // Counts the entered columns too, so that entered values still get rows when the applied
    // signal has no output.
    const std::size_t rows = std::max(c.min.size(), e.min.size());
    for (std::size_t i = 0; i < rows; ++i) {
        out << range.lower + w * double(i);
        // A trace with no output (the counter mode) leaves its cells empty.
        const auto cells = [&](const preview::Columns& t) {
            if (i < t.min.size())
                out << "," << t.min[i] << "," << t.max[i];
            else
                out << ",,";
        };
        cells(c);
        if (signal_.second) cells(s);
        if (entered) cells(e);
        out << "\n";
    }
    return true;
}

void show_preview_window()
{
    // Closing the window deletes it, and the guarded pointer then turns null, so the next call
    // makes a new one.
    static QPointer<PreviewWindow> window;
    if (!window) {
        window = new PreviewWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->refresh();
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace fp::workbench
