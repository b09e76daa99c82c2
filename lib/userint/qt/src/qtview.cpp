#include "qtview.h"

#include "adapters.h"
#include "fit.h"
#include "menus.h"
#include "number_field.h"
#include "panel_builder.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

namespace userint::qt {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A message box as wide as its longest line, up to most of the screen:
// a line of a driver message is not broken in the middle.
class PopupBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    // QMessageBox sizes itself, wrapping at a fixed width, when shown and on
    // every layout request; each time the box is then sized to its lines.
    void showEvent(QShowEvent* e) override
    {
        QMessageBox::showEvent(e);
        unwrap();
    }
    bool event(QEvent* e) override
    {
        const bool done = QMessageBox::event(e);
        if (e->type() == QEvent::LayoutRequest) unwrap();
        return done;
    }

private:
    void unwrap()
    {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label || !label->wordWrap() || !layout()) return;
        const QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!where) return;
        const int room = where->availableGeometry().width() * 9 / 10;
        int widest = 0;
        for (const QString& line : text().split(QLatin1Char('\n')))
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        if (widest > room) return;  // too long for one line: wrapping is kinder
        label->setWordWrap(false);
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        layout()->activate();
        const QSize fit = layout()->totalMinimumSize().expandedTo(layout()->totalSizeHint());
        setFixedSize(std::min(fit.width(), room), fit.height());
        // As QMessageBox does after sizing itself, so the two do not take turns.
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    }
};

// Operator input: what a busy program must not take.  Focus, paint, timer,
// show and resize events are not input and go through.
bool is_operator_input(const QEvent* e)
{
    if (e->isInputEvent()) return true;  // mouse, keys, wheel, touch, tablet, hover, menu
    switch (e->type()) {
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop: return true;
    default: return false;
    }
}

// Drops operator input for the whole application while it is installed.
class InputBlocker final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* e) override { return is_operator_input(e); }
};

// Window property that remembers a centred panel, so a resize keeps it centred.
constexpr const char* CENTRED_PROPERTY = "fpCentred";

}  // namespace

struct QtView::Impl {
    std::map<int, std::unique_ptr<PanelView>> panels;
    std::vector<int> shown;  // displayed panels, the most recent last
    bool cursorOverridden = false;
    QObject connections;  // context of the view's connections to Qt, gone with the view
    // The user-interface thread's, for wake() from any thread.
    QAbstractEventDispatcher* const uiDispatcher =
        QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());

    PanelView* find(int handle)
    {
        auto it = panels.find(handle);
        return it == panels.end() || !it->second->window ? nullptr : it->second.get();
    }

    void forget(int handle)
    {
        shown.erase(std::remove(shown.begin(), shown.end(), handle), shown.end());
        auto it = panels.find(handle);
        if (it == panels.end()) return;
        // Widgets first: they hold connections to their adapters.
        delete it->second->window.data();
        panels.erase(it);
    }

    void build(PanelView& pv, const Panel& p)
    {
        QWidget* parentWindow = nullptr;
        if (p.parent != 0)
            if (PanelView* parent = find(p.parent)) parentWindow = parent->window;
        build_panel(pv, p, parentWindow, [this, handle = p.handle] { request_close(handle); });
    }

    // A close request from the title bar acts as the panel's exit control
    // would when pressed, so the program's own callback closes the panel.
    void request_close(int handle)
    {
        PanelView* pv = find(handle);
        Panel* p = Toolkit::instance().panel(handle);
        if (!pv || !p || pv->closeCtrl == 0 || !Toolkit::instance().accepts_input(*p)) return;
        Toolkit::instance().post_event(handle, pv->closeCtrl, EVENT_COMMIT);
    }

    // The operator's own moves of the focus (Tab, a click) make that control
    // the panel's active control, as GetActiveCtrl reports it and as an
    // undimmed panel gives the focus back to.
    void track_operator_focus(QWidget* now)
    {
        if (!now) return;
        for (auto& [handle, pv] : panels) {
            if (!pv->window || now->window() != pv->window) continue;
            for (const auto& [id, adapter] : pv->adapters) {
                if (adapter->widget() != now) continue;
                if (Panel* p = Toolkit::instance().panel(handle)) p->activeCtrl = id;
                pv->focusedCtrl = id;
                return;
            }
            return;
        }
    }

    // When the active panel goes, the latest shown panel that takes input
    // becomes active, so the keyboard lands on its active control.
    void activate_latest(int leaving)
    {
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            PanelView* pv = *it == leaving ? nullptr : find(*it);
            if (!pv || !pv->window->isVisible() || !pv->window->isEnabled()) continue;
            pv->window->raise();
            pv->window->activateWindow();
            return;
        }
    }

    void show_control(PanelView& pv, const Control& c)
    {
        const int id = c.desc ? c.desc->id : 0;
        auto it = pv.adapters.find(id);
        if (it == pv.adapters.end()) return;
        it->second->show(c);
        auto g = pv.groupOf.find(id);
        if (g == pv.groupOf.end()) return;
        // A group whose every control is hidden is hidden with them.
        for (const Section& s : pv.groups) {
            if (s.box != g->second) continue;
            const bool any =
                std::any_of(s.members.begin(), s.members.end(),
                            [](const ControlAdapter* a) { return !a->widget()->isHidden(); });
            if (s.box->isHidden() == !any) continue;
            s.box->setHidden(!any);
            // The window takes the size of what it shows now, once the layout
            // has taken in the change.
            QTimer::singleShot(0, pv.window.data(), [w = pv.window, c = QPointer(pv.content)] {
                if (!w) return;
                w->adjustSize();
                keep_on_screen(w, c);
                if (w->property(CENTRED_PROPERTY).toBool()) centre(w);
            });
        }
    }

    static void centre(QWidget* win)
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect avail = screen->availableGeometry();
        QRect frame = win->frameGeometry();
        frame.moveCenter(avail.center());
        // A panel larger than the screen keeps its title bar on it.
        win->move(std::max(frame.left(), avail.left()), std::max(frame.top(), avail.top()));
    }

    void place_window(PanelView& pv, const Panel& p)
    {
        pv.window->setProperty(CENTRED_PROPERTY, p.centred);
        if (p.centred)
            centre(pv.window);
        else if (p.top != pv.loadTop || p.left != pv.loadLeft)
            pv.window->move(p.left, p.top);
    }

    void focus_active(PanelView& pv, const Panel& p)
    {
        pv.focusedCtrl = p.activeCtrl;
        auto it = pv.adapters.find(p.activeCtrl);
        if (it != pv.adapters.end()) it->second->widget()->setFocus(Qt::OtherFocusReason);
    }

    // The window a popup belongs over: the most recently shown panel that
    // takes input, else any shown panel.
    QWidget* popup_parent()
    {
        QWidget* fallback = nullptr;
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            PanelView* pv = find(*it);
            if (!pv || !pv->window->isVisible()) continue;
            if (pv->window->isEnabled()) return pv->window;
            if (!fallback) fallback = pv->window;
        }
        return fallback;
    }

    // While the program is busy (in Delay, or in a blocking call that keeps
    // the windows painted) operator input is dropped: a click made then
    // must not act once the program is back.  Input that arrived meanwhile
    // is only taken out of Qt's queues when the program next turns to its
    // event loop, so the blocker stays installed until then.  The toolkit
    // holds input too, for what reaches it other than as an input event (a
    // close request from the title bar).
    void block_input()
    {
        if (inputBlocked) return;
        QCoreApplication::instance()->installEventFilter(&blocker);
        Toolkit::instance().hold_input(true);
        inputBlocked = true;
    }
    void unblock_input()
    {
        if (!inputBlocked) return;
        // What is still queued goes to the blocker.  A window system may
        // hand its input on in steps (read, then delivered), so this goes on
        // while there is something to handle.
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        for (int round = 0; round < kDrainRounds; ++round) {
            QCoreApplication::sendPostedEvents();
            if (!dispatcher || !dispatcher->processEvents(QEventLoop::AllEvents)) break;
        }
        QCoreApplication::instance()->removeEventFilter(&blocker);
        Toolkit::instance().hold_input(false);
        inputBlocked = false;
    }
    static constexpr int kDrainRounds = 16;
    InputBlocker blocker;
    bool inputBlocked = false;

    // Handles what is pending, or else blocks until a native event arrives
    // or `d` has passed.
    void wait_for_event(milliseconds d, Qt::TimerType type,
                        QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents)
    {
        // Entered again from a handler inside the wait, the shared timer is busy.
        const bool nested = waiting;
        std::optional<QTimer> local;
        QTimer& wake = nested ? local.emplace() : timer;
        wake.setSingleShot(true);
        wake.setTimerType(type);
        wake.start(d);
        waiting = true;
        QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
        waiting = nested;
        wake.stop();
    }
    QTimer timer;  // bounds the blocking wait
    bool waiting = false;
};

QtView::QtView()
    : impl_(qobject_cast<QApplication*>(QCoreApplication::instance())
                ? std::make_unique<Impl>()
                : throw std::logic_error("QtView needs a QApplication to exist first"))
{
    install_accessibility();
    QObject::connect(
        qApp, &QApplication::focusChanged, &impl_->connections,
        [impl = impl_.get()](QWidget*, QWidget* now) { impl->track_operator_focus(now); });
    // The program ends through QuitUserInterface; closing its last popup
    // while no panel is shown (the start-up questions) must not end Qt's loops.
    QApplication::setQuitOnLastWindowClosed(false);
}

QtView::~QtView()
{
    if (impl_->inputBlocked) {
        QCoreApplication::instance()->removeEventFilter(&impl_->blocker);
        Toolkit::instance().hold_input(false);
    }
    if (impl_->cursorOverridden) QApplication::restoreOverrideCursor();
    while (!impl_->panels.empty())
        impl_->forget(impl_->panels.begin()->first);
}

QWidget* QtView::panel_widget(int panelHandle) const
{
    PanelView* pv = impl_->find(panelHandle);
    return pv ? pv->window.data() : nullptr;
}

QWidget* QtView::control_widget(int panelHandle, int controlId) const
{
    PanelView* pv = impl_->find(panelHandle);
    if (!pv) return nullptr;
    auto it = pv->adapters.find(controlId);
    return it == pv->adapters.end() ? nullptr : it->second->widget();
}

bool QtView::save_screenshot(int panelHandle, const std::string& path) const
{
    PanelView* pv = impl_->find(panelHandle);
    if (!pv) return false;
    QWidget* win = pv->window;
    win->ensurePolished();
    if (QLayout* l = win->layout()) l->activate();
    if (!win->isVisible()) win->adjustSize();
    const QPixmap shot = win->grab();
    return !shot.isNull() && shot.save(qs(path), "PNG");
}

void QtView::panel_loaded(const Panel& p)
{
    impl_->forget(p.handle);  // a handle the toolkit reuses after a reset
    auto pv = std::make_unique<PanelView>();
    impl_->build(*pv, p);
    for (const auto& [id, c] : p.controls)
        impl_->show_control(*pv, c);
    pv->window->setEnabled(!p.dimmed);
    pv->window->adjustSize();
    keep_on_screen(pv->window, pv->content);
    pv->loadTop = p.top;
    pv->loadLeft = p.left;
    impl_->panels[p.handle] = std::move(pv);
}

void QtView::panel_displayed(const Panel& p)
{
    PanelView* pv = impl_->find(p.handle);
    if (!pv) return;
    impl_->place_window(*pv, p);
    pv->window->show();
    keep_on_screen(pv->window, pv->content);  // the frame is known now, and the screen
    if (p.centred) Impl::centre(pv->window);  // again, now that the frame is known
    pv->window->raise();
    pv->window->activateWindow();
    impl_->focus_active(*pv, p);
    auto& shown = impl_->shown;
    shown.erase(std::remove(shown.begin(), shown.end(), p.handle), shown.end());
    shown.push_back(p.handle);
}

void QtView::panel_hidden(const Panel& p)
{
    PanelView* pv = impl_->find(p.handle);
    if (pv && pv->window->isActiveWindow()) impl_->activate_latest(p.handle);
    auto& shown = impl_->shown;
    shown.erase(std::remove(shown.begin(), shown.end(), p.handle), shown.end());
    if (pv) pv->window->hide();
}

void QtView::panel_discarded(int handle)
{
    PanelView* pv = impl_->find(handle);
    if (pv && pv->window->isActiveWindow()) impl_->activate_latest(handle);
    impl_->forget(handle);
}

void QtView::panel_changed(const Panel& p)
{
    PanelView* pv = impl_->find(p.handle);
    if (!pv) return;
    const bool undimmed = !pv->window->isEnabled() && !p.dimmed;
    pv->window->setEnabled(!p.dimmed);
    if (const QString title = qs(p.title); pv->window->windowTitle() != title) {
        pv->window->setWindowTitle(title);
        pv->window->setAccessibleName(title);
    }
    if (pv->window->isVisible()) impl_->place_window(*pv, p);
    // A dimmed window drops its focus, and focus given to it meanwhile is
    // lost: an undimmed panel takes its active control's focus again.
    if (p.activeCtrl != pv->focusedCtrl || undimmed) impl_->focus_active(*pv, p);
}

void QtView::control_changed(const Panel& p, const Control& c)
{
    if (PanelView* pv = impl_->find(p.handle)) impl_->show_control(*pv, c);
}

void QtView::status_line(const Panel& p, const std::string& text)
{
    if (PanelView* pv = impl_->find(p.handle)) say_in_status_line(pv->window, qs(text));
}

void QtView::menu_bar_changed(const Panel& p)
{
    if (PanelView* pv = impl_->find(p.handle)) show_menu_bar(pv->window, p.handle);
}

void QtView::text_window(const std::string& title, const std::string& text)
{
    show_text_window(impl_->popup_parent(), title, text);
}

void QtView::message_popup(const std::string& title, const std::string& text)
{
    impl_->unblock_input();
    const bool error = popup_tone() == PopupTone::Error;
    PopupBox box(error ? QMessageBox::Critical : QMessageBox::Information, qs(title), qs(text),
                 QMessageBox::Ok, impl_->popup_parent());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtView::confirm_popup(const std::string& title, const std::string& text)
{
    impl_->unblock_input();
    PopupBox box(QMessageBox::Question, qs(title), qs(text), QMessageBox::Yes | QMessageBox::No,
                 impl_->popup_parent());
    box.setTextFormat(Qt::PlainText);
    // A question that destroys what it asks about waits on No.
    const bool destructive = popup_tone() == PopupTone::Destructive;
    box.setDefaultButton(destructive ? QMessageBox::No : QMessageBox::Yes);
    if (destructive) box.button(QMessageBox::No)->setFocus();
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

std::optional<std::string> QtView::file_select_popup(const std::string& directory,
                                                     const std::string& defaultSpec,
                                                     const std::string& typeList,
                                                     const std::string& title)
{
    impl_->unblock_input();
    QString start = qs(directory);
    // A plain default name is preselected; a pattern is already the filter's job.
    if (!defaultSpec.empty() && defaultSpec.find_first_of("*?") == std::string::npos)
        start = QDir(start).filePath(qs(defaultSpec));
    const QString path = QFileDialog::getOpenFileName(impl_->popup_parent(), qs(title), start,
                                                      qs(file_dialog_filter(typeList)));
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

void QtView::wait_cursor(bool on)
{
    if (on == impl_->cursorOverridden) return;  // one override at most, never stacked
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    impl_->cursorOverridden = on;
}

void QtView::pump(std::chrono::milliseconds maxWait)
{
    impl_->unblock_input();
    if (maxWait.count() <= 0 || Toolkit::instance().events_pending())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    else
        impl_->wait_for_event(maxWait, Qt::CoarseTimer);
}

void QtView::delay(std::chrono::duration<double> d)
{
    impl_->block_input();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const double seconds = d.count();
    if (seconds > 0.0) {  // also not NaN
        // Capped well inside the clock's range.
        const auto span = std::chrono::duration<double>(std::min(seconds, 1.0e9));
        const auto deadline =
            steady_clock::now() + std::chrono::duration_cast<steady_clock::duration>(span);
        // Sleeps in the event loop until the timer or a window event wakes
        // it, and at least every busy-tick interval for the program's tick.
        auto nextTick = steady_clock::now() + Toolkit::busy_tick_interval;
        for (auto left = deadline - steady_clock::now(); left.count() > 0;
             left = deadline - steady_clock::now()) {
            const auto untilTick = nextTick - steady_clock::now();
            impl_->wait_for_event(std::chrono::ceil<milliseconds>(std::min(left, untilTick)),
                                  Qt::PreciseTimer, QEventLoop::ExcludeUserInputEvents);
            if (steady_clock::now() >= nextTick && steady_clock::now() < deadline) {
                Toolkit::instance().busy_tick();
                nextTick = steady_clock::now() + Toolkit::busy_tick_interval;
            }
        }
    }
    impl_->unblock_input();
}

void QtView::prepare_for_panels()
{
    // The first font metrics load the system's font database, the first
    // style query the style: both are needed by every panel.
    QApplication::style();
    QFontMetrics(QApplication::font()).height();
}

void QtView::keep_painted()
{
    impl_->block_input();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtView::wait_painted(std::chrono::milliseconds most)
{
    // Another thread's wait can neither paint nor sleep in this thread's
    // event loop: it only sleeps.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        sleep_unless_woken(most);
        return;
    }
    impl_->block_input();
    impl_->wait_for_event(most, Qt::PreciseTimer, QEventLoop::ExcludeUserInputEvents);
}

void QtView::wake() noexcept
{
    // Thread-safe, and kept until the dispatcher next waits when it is not
    // waiting now.
    if (impl_->uiDispatcher) impl_->uiDispatcher->wakeUp();
    View::wake();
}

std::string file_dialog_filter(const std::string& typeList)
{
    // Parts are separated by ';' outside parentheses: "*.wav;*.asc", or
    // described ones, "FHOP Variable Data Files (*.hop); FHOP Fix Data Files(*.hpf)".
    QStringList parts;
    QString part;
    int depth = 0;
    for (const QChar c : qs(typeList)) {
        if (c == QLatin1Char('(')) ++depth;
        if (c == QLatin1Char(')') && depth > 0) --depth;
        if (c == QLatin1Char(';') && depth == 0) {
            parts << part.trimmed();
            part.clear();
            continue;
        }
        part += c;
    }
    parts << part.trimmed();
    parts.removeAll(QString());
    if (parts.isEmpty()) return "All files (*)";

    const auto described = [](const QString& p) {
        return p.endsWith(QLatin1Char(')')) && p.indexOf(QLatin1Char('(')) > 0;
    };
    if (std::all_of(parts.begin(), parts.end(), described)) {
        // One described type is already the dialog's form.  Several become
        // one filter each, after one that offers all their patterns at once:
        // the dialog shows only the first filter's files to begin with.
        if (parts.size() == 1) return parts.front().toStdString();
        QStringList patterns;
        for (const QString& p : parts) {
            const qsizetype open = p.lastIndexOf(QLatin1Char('('));
            const QString inside = p.mid(open + 1, p.size() - open - 2);
            for (const QString& pattern :
                 inside.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts))
                patterns << pattern;
        }
        return (QStringLiteral("All listed types (") + patterns.join(QLatin1Char(' ')) +
                QStringLiteral(");;") + parts.join(QStringLiteral(";;")))
            .toStdString();
    }
    return (QStringLiteral("Files (") + parts.join(QLatin1Char(' ')) + QStringLiteral(")"))
        .toStdString();
}

}  // namespace userint::qt
