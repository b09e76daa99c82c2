// An operator for the unmodified kx7468fp executable, loaded with LD_PRELOAD:
// once the application object exists a timer walks every panel of the
// demonstration through Qt alone (windows by title, controls by accessible
// name, popups as message boxes).  With FP_WALK_PLAN=about it only reads the
// main panel of a connected generator and the about panel, and quits; the
// program's version shown there must be FP_WALK_VERSION when that is set.
// One line per step goes to stderr and the last one says "walk done".  A
// step that never gets ready ends the process with status 3, naming what it
// waited for, so a run fails instead of hanging.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Generous for a sanitizer build on a loaded machine; the walk takes seconds.
constexpr auto kDeadline = std::chrono::seconds(150);

const QString kMain = QStringLiteral("7468 Arbitrary Waveform Generator");
const QString kParameters = QStringLiteral("Frequency / Amplitude / Offset...");

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---------------------------------------------------------------------------
// What the operator sees

QAccessibleInterface* accessible(QWidget* widget)
{
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

bool pressable(QAccessibleInterface* a)
{
    QAccessibleActionInterface* actions = a->actionInterface();
    return actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction());
}

// The first descendant of that name (and role, unless -1); with `press`, the
// first one that can be pressed, so a switch is told from a group of its name.
QAccessibleInterface* find_named(QAccessibleInterface* root, const QString& name, int role = -1,
                                 bool press = false)
{
    if (!root) return nullptr;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* c = root->child(i);
        if (!c) continue;
        if (c->text(QAccessible::Name) == name && (role < 0 || c->role() == role) &&
            (!press || pressable(c)))
            return c;
        if (QAccessibleInterface* deeper = find_named(c, name, role, press)) return deeper;
    }
    return nullptr;
}

// The shown top-level window of that title (its accessible name); the main
// window's title goes on with what it drives ("— Demonstration").
QWidget* window(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        QAccessibleInterface* a = accessible(w);
        const QString name = a ? a->text(QAccessible::Name) : QString();
        if (w->isVisible() && (name == title || name.startsWith(title + QStringLiteral(" — "))))
            return w;
    }
    return nullptr;
}

// Shown and taking input, with no popup over it.
bool takes_input(const QString& title)
{
    const QWidget* w = window(title);
    return w && w->isEnabled() && !QApplication::activeModalWidget();
}

QMessageBox* popup(const QString& title)
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() && box->windowTitle() == title ? box : nullptr;
}

QAccessibleInterface* control(const QString& title, const QString& name, int role = -1)
{
    return find_named(accessible(window(title)), name, role);
}

// Every toolkit window but the main panel is gone: a dialog closed.
bool only_main_panel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != window(kMain)) return false;
    return takes_input(kMain);
}

bool press(QAccessibleInterface* target)
{
    if (!target || !pressable(target)) return false;
    target->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

// The pressable control of that name in a window.
QAccessibleInterface* button(const QString& title, const QString& name)
{
    return find_named(accessible(window(title)), name, -1, true);
}

// The switch of that name on the main panel.
QAccessibleInterface* toggle_switch(const QString& name)
{
    return control(kMain, name, QAccessible::CheckBox);
}

void tap_key(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// The caption a switch shows for its state, as the operator reads it.
QString caption(QAccessibleInterface* a)
{
    auto* b = qobject_cast<QAbstractButton*>(a->object());
    return b ? b->text() : QString();
}

// A pressed button stays down until its click is delivered.
bool released(const QString& title, const QString& name)
{
    QAccessibleInterface* a = button(title, name);
    return a && !a->state().pressed;
}

QString value(const QString& title, const QString& name)
{
    QAccessibleInterface* a = control(title, name);
    return a ? a->text(QAccessible::Value) : QString();
}

// A read-only field's text (its caption beside it bears the same name).
QString field(const QString& title, const QString& name)
{
    QAccessibleInterface* a = control(title, name, QAccessible::EditableText);
    return a ? a->text(QAccessible::Value) : QString();
}

// ---------------------------------------------------------------------------
// The walk

class Walker final : public QObject {
public:
    explicit Walker(QObject* parent) : QObject(parent)
    {
        const char* chosen = std::getenv("FP_WALK_PLAN");
        if (chosen && std::string(chosen) == "about")
            plan_about();
        else
            plan();
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start();
    }

    // The application object goes at the end of main: the walk must be over.
    ~Walker() override
    {
        if (next_ < steps_.size()) {
            std::fprintf(stderr, "walk: the program ended while waiting for: %s\n",
                         steps_[next_].what.c_str());
            std::fflush(stderr);
            std::_Exit(3);
        }
        std::fprintf(stderr, "walk done: %zu steps in %.1f s\n", steps_.size(),
                     seconds_since(start_));
    }

private:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<bool()> act;  // false: it found nothing to act on
    };

    void when(std::string what, std::function<bool()> ready, std::function<bool()> act)
    {
        steps_.push_back(Step{std::move(what), std::move(ready), std::move(act)});
    }

    static void give_up(const char* why, const Step& step)
    {
        std::fprintf(stderr, "walk: %s: %s\n", why, step.what.c_str());
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            std::fprintf(stderr, "walk: popup \"%s\": %s\n", qPrintable(box->windowTitle()),
                         qPrintable(box->text()));
        std::fflush(stderr);
        std::_Exit(3);
    }

    void tick()
    {
        if (next_ >= steps_.size()) return;
        const Step& step = steps_[next_];
        if (Clock::now() > deadline_) give_up("gave up waiting for", step);
        if (!step.ready()) return;
        // Counted first: an action may wait inside the program, which runs
        // this timer from its own event loop meanwhile.
        ++next_;
        std::fprintf(stderr, "walk: %6.2f s  %s\n", seconds_since(start_), step.what.c_str());
        if (!step.act()) give_up("found nothing to act on", step);
    }

    // Presses the named control of a window.
    void press_in(const std::string& what, const QString& title, const QString& name)
    {
        when(
            what, [title] { return takes_input(title); },
            [title, name] { return press(button(title, name)); });
    }

    void answer(const std::string& what, const QString& title, const QString& name)
    {
        when(
            what, [title] { return popup(title) != nullptr; },
            [title, name] { return press(find_named(accessible(popup(title)), name, -1, true)); });
    }

    void main_panel_back(const std::string& after)
    {
        when(
            "main panel back after " + after, [] { return only_main_panel(); },
            [] { return true; });
    }

    // Opens a dialog from the main panel, applies it when it can, leaves it.
    void dialog(const std::string& what, std::function<bool()> open, const QString& title,
                const QString& exit, bool apply)
    {
        when(
            "open " + what, [] { return only_main_panel(); }, std::move(open));
        if (apply) {
            press_in(what + ": Apply", title, QStringLiteral("Apply"));
            when(
                what + ": applied",
                [title] { return takes_input(title) && released(title, QStringLiteral("Apply")); },
                [] { return true; });
        }
        press_in(what + ": " + exit.toStdString(), title, exit);
        main_panel_back(what);
    }

    // Flips a switch of the main panel with the space bar and waits until it
    // shows the caption of the other state.  (Its accessible toggle action
    // checks the button without telling the program.)
    void flip(const QString& name)
    {
        auto before = std::make_shared<QString>();
        when(
            "flip " + name.toStdString(), [] { return takes_input(kMain); },
            [name, before] {
                QAccessibleInterface* a = toggle_switch(name);
                if (!a) return false;
                *before = caption(a);
                auto* widget = qobject_cast<QWidget*>(a->object());
                if (!widget) return false;
                tap_key(widget, Qt::Key_Space);
                return true;
            });
        when(
            name.toStdString() + " shows the other state",
            [name, before] {
                QAccessibleInterface* a = takes_input(kMain) ? toggle_switch(name) : nullptr;
                return a && caption(a) != *before;
            },
            [] { return true; });
    }

    static std::function<bool()> row(const QString& list, const QString& name)
    {
        return [list, name] {
            return press(
                find_named(control(kMain, list, QAccessible::List), name, QAccessible::ListItem));
        };
    }

    static bool has_row(const QString& list, const QString& name)
    {
        QAccessibleInterface* l = control(kMain, list, QAccessible::List);
        return l && !l->state().disabled && find_named(l, name, QAccessible::ListItem);
    }

    // A connected generator's main panel, the about panel, quit.
    void plan_about()
    {
        const QString about = QStringLiteral("About the 7468 Front Panel");
        when(
            "main panel shown", [] { return takes_input(kMain); },
            [] {
                std::fprintf(stderr, "walk: model %s\n",
                             qPrintable(field(kMain, QStringLiteral("Model"))));
                return true;
            });
        when(
            "open about", [] { return only_main_panel(); },
            [] { return press(button(kMain, QStringLiteral("About..."))); });
        when(
            "about: program version", [about] { return takes_input(about); },
            [about] {
                const QString shown = field(about, QStringLiteral("Program version"));
                std::fprintf(stderr, "walk: program version %s\n", qPrintable(shown));
                const char* expected = std::getenv("FP_WALK_VERSION");
                if (expected && *expected && shown != QString::fromUtf8(expected)) {
                    std::fprintf(stderr, "walk: the about panel shows \"%s\", not \"%s\"\n",
                                 qPrintable(shown), expected);
                    std::fflush(stderr);
                    std::_Exit(3);
                }
                return !shown.isEmpty();
            });
        press_in("about: OK", about, QStringLiteral("OK"));
        main_panel_back("about");
        press_in("Quit", kMain, QStringLiteral("Quit"));
    }

    void plan()
    {
        const QString waveform = QStringLiteral("Waveform");
        const QString functionMode = QStringLiteral("Function mode");

        answer("demonstration question: Yes", QStringLiteral("No 7468's Found"),
               QStringLiteral("Yes"));

        struct Panel {
            const char* row;
            const char* title;
        };
        const Panel waveforms[] = {
            {"Sine", "Sine Waveform"},
            {"Triangle", "Triangle Waveform"},
            {"Square", "Square Waveform"},
            {"Pulse", "Pulse Waveform"},
            {"Ramp", "Ramp Waveform"},
            {"Sinc", "Sinc Waveform"},
            {"Gaussian", "Gaussian Waveform"},
            {"Exponential", "Exponential Waveform"},
            {"DC", "DC Output"},
        };
        for (const Panel& p : waveforms)
            dialog(p.row, row(waveform, QString::fromLatin1(p.row)), QString::fromLatin1(p.title),
                   QStringLiteral("Exit"), true);
        dialog(
            "parameters", [] { return press(button(kMain, kParameters)); },
            QStringLiteral("Frequency, Amplitude and Offset"), QStringLiteral("Exit"), true);
        dialog(
            "about", [] { return press(button(kMain, QStringLiteral("About..."))); },
            QStringLiteral("About the 7468 Front Panel"), QStringLiteral("OK"), false);
        // Sequences and the segment table
        dialog("sequence", row(functionMode, QStringLiteral("SEQUENCE")),
               QStringLiteral("Sequence"), QStringLiteral("Exit"), true);
        dialog(
            "segment table",
            [] { return press(button(kMain, QStringLiteral("Segment Table..."))); },
            QStringLiteral("Segment Table"), QStringLiteral("Exit"), true);

        flip(QStringLiteral("Output"));
        flip(QStringLiteral("Output"));

        // The filter ring is stepped with the arrow key, as from the keyboard.
        const QString filter = QStringLiteral("Filter");
        auto before = std::make_shared<QString>();
        when(
            "Filter: next choice", [] { return takes_input(kMain); },
            [filter, before] {
                QAccessibleInterface* ring = control(kMain, filter, QAccessible::ComboBox);
                auto* widget = ring ? qobject_cast<QWidget*>(ring->object()) : nullptr;
                if (!widget) return false;
                *before = ring->text(QAccessible::Value);
                tap_key(widget, Qt::Key_Down);
                return true;
            });
        when(
            "Filter: new choice shown",
            [filter, before] { return takes_input(kMain) && value(kMain, filter) != *before; },
            [] { return true; });

        flip(QStringLiteral("Instrument mode"));
        flip(QStringLiteral("Format mode"));
        press_in("Reset", kMain, QStringLiteral("Reset"));
        when(
            "Reset done",
            [] { return takes_input(kMain) && released(kMain, QStringLiteral("Reset")); },
            [] { return true; });

        // Run mode and trigger, sync output, phase lock loop
        const struct {
            const char* button;
            const char* title;
        } setups[] = {{"Trigger...", "Run Mode and Trigger"},
                      {"Sync...", "Sync Output"},
                      {"Phase Lock...", "Phase Lock Loop"}};
        for (const auto& p : setups) {
            const QString b = QString::fromLatin1(p.button);
            dialog(
                p.button, [b] { return press(button(kMain, b)); }, QString::fromLatin1(p.title),
                QStringLiteral("Exit"), true);
        }

        dialog("arbitrary", row(functionMode, QStringLiteral("ARBITRARY")),
               QStringLiteral("Arbitrary Waveform"), QStringLiteral("Exit"), false);

        // The sweep, as a function mode and as a modulation type.
        const QString sweep = QStringLiteral("Sweep");
        dialog("sweep (function mode)", row(functionMode, QStringLiteral("SWEEP")), sweep,
               QStringLiteral("Exit"), true);
        when(
            "function mode MODULATION for SWEEP", [] { return only_main_panel(); },
            row(functionMode, QStringLiteral("MODULATION")));
        when(
            "modulation type SWEEP",
            [waveform] { return only_main_panel() && has_row(waveform, QStringLiteral("SWEEP")); },
            row(waveform, QStringLiteral("SWEEP")));
        press_in("sweep (modulation type): Exit", sweep, QStringLiteral("Exit"));
        main_panel_back("sweep (modulation type)");

        // The special function modes: each panel applied; the counter reset
        // is confirmed first.
        const Panel specials[] = {{"DIGITAL PULSE", "Digital Pulse"}, {"HALF CYCLE", "Half Cycle"}};
        for (const Panel& p : specials)
            dialog(p.row, row(functionMode, QString::fromLatin1(p.row)),
                   QString::fromLatin1(p.title), QStringLiteral("Exit"), true);
        const QString counter = QStringLiteral("Counter");
        when(
            "open COUNTER", [] { return only_main_panel(); },
            row(functionMode, QStringLiteral("COUNTER")));
        press_in("COUNTER: Reset Counter", counter, QStringLiteral("Reset Counter"));
        answer("COUNTER: reset, Yes", QStringLiteral("Reset Counter"), QStringLiteral("Yes"));
        press_in("COUNTER: Apply", counter, QStringLiteral("Apply"));
        when(
            "COUNTER: applied",
            [counter] {
                return takes_input(counter) && released(counter, QStringLiteral("Apply"));
            },
            [] { return true; });
        press_in("COUNTER: Exit", counter, QStringLiteral("Exit"));
        main_panel_back("COUNTER");

        // Each modulation type closes with a refresh that may show another
        // mode, so the modulation mode is chosen before each; each panel is
        // applied and left.
        const Panel modulations[] = {
            {"OFF", "Modulation Off"},         {"AM", "Amplitude Modulation"},
            {"FM", "Frequency Modulation"},    {"FSK", "Frequency Shift Keying"},
            {"ASK", "Amplitude Shift Keying"}, {"PSK", "Phase Shift Keying"},
            {"FHOP", "Frequency Hopping"},     {"AHOP", "Amplitude Hopping"},
            {"3D", "3D Modulation"},           {"ARB.AM", "Arbitrary Amplitude Modulation"},
        };
        for (const Panel& p : modulations) {
            const char* type = p.row;
            const QString t = QString::fromLatin1(type);
            when(
                std::string("function mode MODULATION for ") + type,
                [] { return only_main_panel(); }, row(functionMode, QStringLiteral("MODULATION")));
            dialog(
                std::string("modulation type ") + type,
                [waveform, t] { return has_row(waveform, t) && row(waveform, t)(); },
                QString::fromLatin1(p.title), QStringLiteral("Exit"), true);
        }

        press_in("Quit", kMain, QStringLiteral("Quit"));
    }

    QTimer timer_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    Clock::time_point start_ = Clock::now();
    Clock::time_point deadline_ = start_ + kDeadline;
};

void start_walk() { new Walker(QCoreApplication::instance()); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start_walk)
