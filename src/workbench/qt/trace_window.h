// The trace and console window: every driver call live (failures
// highlighted), filter, pause, clear, save, the exports, and the command
// console.  Non-modal: it stays open beside the panels and works while a
// dialog panel waits.  Records while it is shown.
#pragma once

#include "console.h"
#include "trace.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <atomic>
#include <deque>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace fp::workbench::qt {

// The rows the window shows: its copy of the trace, filtered.
class TraceTable final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number, Time, Duration, Call, Status, Text, ColumnCount };
    explicit TraceTable(TraceModel& trace, QObject* parent = nullptr);

    void refresh();  // takes in the new rows, lets go of dropped ones
    void set_filter(const QString& filter);
    const TraceRow& row_at(int row) const { return all_[shown_[static_cast<std::size_t>(row)]]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void rebuild();
    TraceModel& trace_;
    std::deque<TraceRow> all_;
    std::vector<std::size_t> shown_;  // indices into all_
    std::uint64_t last_ = 0;          // number of the newest row taken in
    std::uint64_t generation_ = ~0ull;
    std::string filter_;
};

class TraceWindow final : public QWidget {
    Q_OBJECT
public:
    explicit TraceWindow(QWidget* parent = nullptr);
    ~TraceWindow() override;

    TraceModel& trace() { return trace_; }
    TraceTable& table_model() { return *table_; }
    QTableView* table() const { return view_; }
    QLineEdit* filter() const { return filter_; }
    QPushButton* pause_button() const { return pause_; }
    QLineEdit* command_line() const { return command_; }
    QPlainTextEdit* console_output() const { return output_; }
    QLabel* status_label() const { return status_; }

    // The rows an export takes: the selected ones, or every shown row when
    // none is selected.
    std::vector<TraceRow> rows_for_export() const;
    // What the buttons do once a file is chosen; false with `error`.
    bool save_to(const QString& path, QString& error) const;
    bool export_c_to(const QString& path, QString& error) const;
    bool export_commands_to(const QString& path, QString& error) const;
    // Sends the command line's text (what Enter does).
    void send_command();

public slots:
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose_and(const QString& title, const QString& filter,
                    bool (TraceWindow::*write)(const QString&, QString&) const);
    TraceModel trace_;
    Console console_;
    TraceTable* table_ = nullptr;
    QTableView* view_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QPushButton* pause_ = nullptr;
    QLineEdit* command_ = nullptr;
    QPlainTextEdit* output_ = nullptr;
    QLabel* status_ = nullptr;
    std::atomic<bool> refresh_pending_{false};
};

// The window of the program, made on first use: shows and raises it.
void show_trace_window();
// Destroys it (before the application goes).
void close_trace_window();
TraceWindow* trace_window();  // null until shown once

}  // namespace fp::workbench::qt
