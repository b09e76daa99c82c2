// The output preview window: the applied setup's signal on a plot beside the
// panels, non-modal.  Zoom and pan with the wheel and the mouse; a left click
// places cursor A, a right click cursor B; PNG and CSV export.
#pragma once

#include "preview.h"

#include <QWidget>

#include <memory>

class QCustomPlot;
class QCPItemStraightLine;
class QCPItemText;
class QLabel;
class QTimer;

namespace fp::workbench {

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* parent = nullptr);

    // Renders the applied setup again when it changed (the window also looks
    // twice a second by itself).
    void refresh(bool always = false);
    // The window shows [t0, t1).
    void show_window(double t0, double t1);

    const preview::Signal& signal() const { return signal_; }
    QString heading() const;
    QString message() const;
    QString cursor_readout() const;
    void place_cursor(int which, double t);  // 0 A, 1 B
    bool save_png(const QString& path);
    bool save_csv(const QString& path);
    QCustomPlot* plot() const { return plot_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int plot_columns() const;
    void redraw();
    void update_readout();

    QCustomPlot* plot_;
    QLabel* heading_;
    QLabel* readout_;
    QCPItemText* message_;
    QCPItemStraightLine* cursors_[2];
    double cursor_time_[2];
    QTimer* timer_;
    preview::Setup setup_;
    bool rendered_ = false;
    preview::Signal signal_;
    bool redrawing_ = false;
};

// Shows (or raises) the one preview window of the program.
void show_preview_window();

}  // namespace fp::workbench
