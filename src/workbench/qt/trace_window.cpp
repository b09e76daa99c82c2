/*
 * Shows the recorded driver calls in a filtered table, with a console below it for sending
 * commands by hand. The trace model tells its listener of new calls, possibly from another thread;
 * the listener queues one refresh on the window's own thread, where the table copies the new rows
 * and the status line is rewritten. The table keeps its own copy of the rows and a list of the
 * positions that pass the filter, and the exports read their rows through that list. The model is
 * attached when the window is shown and detached when it is hidden. One window serves the whole
 * program and is reached through the functions at the end.
 */
#include "trace_window.h"

#include "connection.h"
#include "export.h"
#include "qtview.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <set>

namespace fp::workbench::qt {

// ---------------------------------------------------------------------------
// The table

TraceTable::TraceTable(TraceModel& trace, QObject* parent)
    : QAbstractTableModel(parent), trace_(trace)
{
}

// Copies only rows numbered after last_, the newest one taken so far. New rows are inserted at the
// end where possible, since a reset would clear the view's selection.
void TraceTable::refresh()
{
    const std::uint64_t generation = trace_.generation();
    // The model's generation stands for its state, so an equal one means there is nothing to copy.
    if (generation == generation_) return;
    generation_ = generation;
    std::vector<TraceRow> fresh = trace_.rows_after(last_);
    const std::uint64_t first = trace_.first_number();
    bool dropped = false;
    // Follows the model in dropping its oldest rows: with rows 1 to 5 here and a first number of
    // 3, rows 1 and 2 go.
    while (!all_.empty() && all_.front().number < first) {
        all_.pop_front();
        dropped = true;
    }
    if (!fresh.empty()) last_ = fresh.back().number;
    // Removing rows from the front shifts every position stored in shown_, so the list is built
    // again from all_ instead of being extended.
    if (dropped) {
        for (TraceRow& row : fresh)
            all_.push_back(std::move(row));
        rebuild();
        return;
    }
    std::vector<std::size_t> added;
    for (TraceRow& row : fresh) {
        // The row is tested before it is moved from, and all_.size() is the position it is about
        // to take.
        if (TraceModel::matches(row, filter_)) added.push_back(all_.size());
        all_.push_back(std::move(row));
    }
    // Qt needs a range of at least one row, so nothing is announced when the filter hides all the
    // new rows. They stay in all_ for a later filter.
    if (added.empty()) return;
    const int at = static_cast<int>(shown_.size());
    // The last index is inclusive: 10 rows shown and 3 added announce 10 to 12.
    beginInsertRows({}, at, at + static_cast<int>(added.size()) - 1);
    shown_.insert(shown_.end(), added.begin(), added.end());
    endInsertRows();
}

void TraceTable::set_filter(const QString& filter)
{
    filter_ = filter.toStdString();
    rebuild();
}

// shown_ may change only between the two reset calls, because the view must not read it half
// built.
void TraceTable::rebuild()
{
    beginResetModel();
    shown_.clear();
    for (std::size_t i = 0; i < all_.size(); ++i)
        if (TraceModel::matches(all_[i], filter_)) shown_.push_back(i);
    endResetModel();
}

int TraceTable::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell's children, of which a flat table has none.
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int TraceTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TraceTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TraceRow& row = row_at(index.row());
    // VISA reports errors as negative codes and warnings as positive ones, so a call that ended in
    // a warning is not marked as failed.
    const bool failed = row.status < VI_SUCCESS;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case Number: return QString::number(row.number);
        case Time: return QString::fromStdString(time_text(row.started));
        case Duration: return QString::fromStdString(duration_text(row.duration));
        case Call: return QString::fromStdString(call_text(row));
        case Status: return QString::number(row.status);
        case Text: return failed ? QString::fromStdString(row.failure) : QString();
        default: return {};
        }
    case Qt::BackgroundRole:
        if (failed) return QBrush(QColor(255, 221, 221));
        return {};
    case Qt::ForegroundRole:
        if (failed) return QBrush(QColor(150, 0, 0));
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == Number || index.column() == Status || index.column() == Duration)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

QVariant TraceTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case Number: return tr("#");
    case Time: return tr("Time");
    case Duration: return tr("Duration");
    case Call: return tr("Call");
    case Status: return tr("Status");
    case Text: return tr("Driver's text");
    default: return {};
    }
}

// ---------------------------------------------------------------------------
// The window

TraceWindow::TraceWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(tr("Trace and console"));
    setObjectName("TraceWindow");
    table_ = new TraceTable(trace_, this);

    filter_ = new QLineEdit(this);
    filter_->setPlaceholderText(tr("Filter: text in the call, status or driver's text"));
    filter_->setAccessibleName(tr("Filter"));
    filter_->setClearButtonEnabled(true);
    pause_ = new QPushButton(tr("&Pause"), this);
    pause_->setCheckable(true);
    auto* clear = new QPushButton(tr("C&lear"), this);
    auto* save = new QPushButton(tr("&Save..."), this);
    auto* export_c = new QPushButton(tr("Export as &C..."), this);
    auto* export_commands = new QPushButton(tr("Export as co&mmands..."), this);
    auto* tools = new QHBoxLayout;
    tools->addWidget(filter_, 1);
    for (QPushButton* b : {pause_, clear, save, export_c, export_commands}) {
        // Room for the whole label, which some styles would otherwise elide.
        const QString label = b->text().remove('&');
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(label) +
                           2 * b->fontMetrics().horizontalAdvance("MM"));
        tools->addWidget(b);
    }

    view_ = new QTableView(this);
    view_->setModel(table_);
    view_->setAccessibleName(tr("Driver calls"));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setWordWrap(false);
    view_->setColumnWidth(TraceTable::Number, fontMetrics().horizontalAdvance("0000000"));
    view_->setColumnWidth(TraceTable::Time, fontMetrics().horizontalAdvance("00:00:00.000  "));
    view_->setColumnWidth(TraceTable::Duration, fontMetrics().horizontalAdvance("0000.000 ms  "));
    view_->setColumnWidth(TraceTable::Call, fontMetrics().horizontalAdvance(QString(64, 'x')));
    view_->setColumnWidth(TraceTable::Status, fontMetrics().horizontalAdvance("-1074003968  "));
    status_ = new QLabel(this);

    command_ = new QLineEdit(this);
    command_->setAccessibleName(tr("Command"));
    command_->setPlaceholderText(tr("Command to the generator, e.g. *IDN?  (Up/Down: history)"));
    command_->installEventFilter(this);
    auto* send = new QPushButton(tr("Se&nd"), this);
    output_ = new QPlainTextEdit(this);
    output_->setReadOnly(true);
    output_->setAccessibleName(tr("Console"));
    // Beyond 2000 lines the oldest are removed, so a long session does not grow the console
    // without end.
    output_->setMaximumBlockCount(2000);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(tr("Command:"), this));
    line->addWidget(command_, 1);
    line->addWidget(send);

    auto* upper = new QWidget(this);
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addLayout(tools);
    upperLayout->addWidget(view_, 1);
    upperLayout->addWidget(status_);
    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addLayout(line);
    lowerLayout->addWidget(output_, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(upper);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split);
    userint::qt::resize_within_screen(this, 1120, 600);

    // The filter changes the number of rows shown but not the model's generation, so the refresh
    // here is for the status line and the scrolling.
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        table_->set_filter(text);
        refresh();
    });
    connect(pause_, &QPushButton::toggled, this, [this](bool on) {
        trace_.set_paused(on);
        refresh();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        trace_.clear();
        refresh();
    });
    connect(save, &QPushButton::clicked, this,
            [this] { choose_and(tr("Save trace"), tr("Text (*.txt)"), &TraceWindow::save_to); });
    connect(export_c, &QPushButton::clicked, this, [this] {
        choose_and(tr("Export as C"), tr("C program (*.c)"), &TraceWindow::export_c_to);
    });
    connect(export_commands, &QPushButton::clicked, this, [this] {
        choose_and(tr("Export as commands"), tr("Command list (*.txt)"),
                   &TraceWindow::export_commands_to);
    });
    connect(command_, &QLineEdit::returnPressed, this, &TraceWindow::send_command);
    connect(send, &QPushButton::clicked, this, &TraceWindow::send_command);

    // Calls may come from any thread: the refresh runs once per pass of
    // the event loop, however many calls came in meanwhile.
    trace_.set_listener([this] {
        // The exchange sets the flag and returns its old value in one step, so of several threads
        // calling at once only one queues the refresh. The method is found by its name at run time
        // and must stay known to Qt's meta-object system under it.
        if (!refresh_pending_.exchange(true))
            QMetaObject::invokeMethod(this, "refresh", Qt::QueuedConnection);
    });
    refresh();
}

// A window deleted while visible no longer gets its own hideEvent, so the model is detached here
// as well. The listener holds this window's address and is removed before the members go.
TraceWindow::~TraceWindow()
{
    trace_.detach();
    trace_.set_listener({});
}

void TraceWindow::refresh()
{
    // Cleared before the rows are read: a call that arrives during the refresh then queues another
    // one, whereas clearing it at the end could leave that call unshown.
    refresh_pending_ = false;
    table_->refresh();
    const std::uint64_t dropped = trace_.dropped();
    QString text = tr("%1 calls shown of %2 kept").arg(table_->rowCount()).arg(trace_.size());
    if (dropped > 0)
        text += tr("; %1 older calls dropped (at most %2 are kept)")
                    .arg(dropped)
                    .arg(trace_.max_rows());
    if (trace_.paused()) text += tr("; paused: new calls are not kept");
    status_->setText(text);
    // Follows the newest call only while nothing is selected, so rows the operator picked are not
    // scrolled away.
    if (!view_->selectionModel()->hasSelection()) view_->scrollToBottom();
}

void TraceWindow::showEvent(QShowEvent* event)
{
    // Attached before the base class handles the event. The rows of an earlier showing are still
    // in the model, since hiding only detaches it.
    trace_.attach();
    QWidget::showEvent(event);
}

void TraceWindow::hideEvent(QHideEvent* event)
{
    trace_.detach();
    QWidget::hideEvent(event);
}

// Up and Down put an entry of the console's history in place of the typed text. Returning true
// keeps the key from the line edit; other keys pass through.
bool TraceWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == command_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up) {
            command_->setText(QString::fromStdString(console_.older()));
            return true;
        }
        if (key == Qt::Key_Down) {
            command_->setText(QString::fromStdString(console_.newer()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// With nothing selected, every row that passes the filter is exported. A selection may be made in
// any order, so the set sorts it: rows picked as 7, 2, 5 come out as 2, 5, 7, in the order of the
// table.
std::vector<TraceRow> TraceWindow::rows_for_export() const
{
    std::set<int> chosen;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows())
        chosen.insert(index.row());
    std::vector<TraceRow> rows;
    if (chosen.empty()) {
        for (int i = 0; i < table_->rowCount(); ++i)
            rows.push_back(table_->row_at(i));
    } else {
        for (const int i : chosen)
            rows.push_back(table_->row_at(i));
    }
    return rows;
}

bool TraceWindow::save_to(const QString& path, QString& error) const
{
    std::string why;
    // Saving goes by the filter text and leaves the selection out of account, unlike the two
    // exports below.
    if (trace_.save(path.toStdString(), filter_->text().toStdString(), why)) return true;
    error = QString::fromStdString(why);
    return false;
}

bool TraceWindow::export_c_to(const QString& path, QString& error) const
{
    std::string why;
    const std::string program = export_c(rows_for_export(), connected_resource, why);
    // An empty program means that the export failed. Returning before the file is opened leaves an
    // existing file as it was.
    if (program.empty()) {
        error = QString::fromStdString(why);
        return false;
    }
    std::ofstream file(path.toStdString(), std::ios::binary | std::ios::trunc);
    file << program;
    // Closing flushes what is still buffered, so the check after it also catches a write that
    // fails late, such as on a full disk, along with a failed open.
    file.close();
    if (!file) {
        error = tr("Cannot write \"%1\"").arg(path);
        return false;
    }
    return true;
}

bool TraceWindow::export_commands_to(const QString& path, QString& error) const
{
    std::string why;
    if (export_commands(rows_for_export(), path.toStdString(), why)) return true;
    error = QString::fromStdString(why);
    return false;
}

// Shared by the three file buttons, which differ only in the texts and the member function that
// writes. An empty path means that the dialog was cancelled, which is not an error.
void TraceWindow::choose_and(const QString& title, const QString& filter,
                             bool (TraceWindow::*write)(const QString&, QString&) const)
{
    const QString path = QFileDialog::getSaveFileName(this, title, QString(), filter);
    if (path.isEmpty()) return;
    QString error;
    if (!(this->*write)(path, error)) QMessageBox::warning(this, title, error);
}

void TraceWindow::send_command()
{
    const std::string line = command_->text().toStdString();
    const ConsoleResult result = console_.send(line);
    // An empty command in the result means there is nothing to echo, so the input line keeps its
    // text.
    if (result.command.empty()) return;
    command_->clear();
    QString text = "> " + QString::fromStdString(result.command);
    // One outcome is shown, in this order: the note, the failure, then the reply.
    if (!result.note.empty()) {
        text += "\n  " + QString::fromStdString(result.note);
    } else if (result.status < VI_SUCCESS) {
        text += tr("\n  failed (%1): %2")
                    .arg(result.status)
                    .arg(QString::fromStdString(result.failure));
    } else if (result.command.find('?') != std::string::npos) {
        // A reply is printed only for a command with a question mark: *IDN? shows its answer,
        // while *RST is just echoed.
        text += "\n  " + QString::fromStdString(result.reply);
    }
    // Entries of the error queue are listed whatever the outcome above, so they can follow a
    // command whose own status was fine.
    for (const std::string& entry : result.errors)
        text += tr("\n  error queue: %1").arg(QString::fromStdString(entry));
    output_->appendPlainText(text);
}

// ---------------------------------------------------------------------------
// The program's one window

namespace {
// Turns null when the window is destroyed. Closing it only hides it, so the trace, the filter and
// the console text are there when it is shown again.
QPointer<TraceWindow> the_window;
}

void show_trace_window()
{
    if (!the_window) the_window = new TraceWindow;
    the_window->show();
    the_window->raise();
    the_window->activateWindow();
}

// Destroys the window along with its trace and console text; deleting null does nothing, so it may
// be called when there is none.
void close_trace_window() { delete the_window.data(); }

// Null until the window is first shown and again after close_trace_window.
TraceWindow* trace_window() { return the_window.data(); }

}  // namespace fp::workbench::qt
