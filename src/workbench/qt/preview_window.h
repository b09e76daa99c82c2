// The output preview window: the applied setup's signal on a plot beside the
// panels, non-modal, and while a panel is open the values entered in it as a
// second output trace.  It looks again when the program has handled operator
// input or shown or closed a panel (the toolkit's activity hook), never while
// idle.  Zoom and pan with the wheel and the mouse; a double click places
// cursor A, a right click cursor B; PNG and CSV export.
#pragma once

#include "preview.h"

#include <QWidget>

#include <memory>
#include <optional>

class QCustomPlot;
class QCPItemStraightLine;
class QCPItemText;
class QLabel;

namespace fp::workbench {

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // Renders the applied and the entered setup again where they changed.
    void refresh(bool always = false);
    // A refresh once control is back in the event loop, however often asked
    // before (the program may have handled several inputs meanwhile).
    void schedule_refresh();
    // The window shows [t0, t1).
    void show_window(double t0, double t1);

    const preview::Signal& signal() const { return signal_; }
    // The entered setup's signal, while it differs from the applied one.
    const std::optional<preview::Signal>& entered() const { return entered_; }
    QString heading() const;
    QString message() const;
    QString cursor_readout() const;
    void place_cursor(int which, double t);  // 0 A, 1 B
    bool save_png(const QString& path);
    bool save_csv(const QString& path);
    QCustomPlot* plot() const { return plot_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int plot_columns() const;
    void redraw();     // fills the plot and queues its replot
    void fill_plot();  // the graphs' columns for the plot's width, the markers
    void update_readout();

    QCustomPlot* plot_;
    QLabel* heading_;
    QLabel* readout_;
    QCPItemText* message_;
    QCPItemStraightLine* cursors_[2];
    double cursor_time_[2];
    preview::Setup setup_;
    bool rendered_ = false;
    preview::Signal signal_;
    std::optional<preview::Setup> entered_setup_;
    std::optional<preview::Signal> entered_;
    bool redrawing_ = false;
    bool refresh_pending_ = false;
    bool sized_ = false;  // the plot has had its first size
};

// Shows (or raises) the one preview window of the program.
void show_preview_window();

}  // namespace fp::workbench
