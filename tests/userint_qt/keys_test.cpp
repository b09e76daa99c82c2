// The dialog keys of the real program, as an operator at the keyboard uses
// them: Escape leaves a dialog through its exit control, Enter in a field
// applies, Alt with a button's letter presses it, and the keyboard browses
// the main panel's lists without opening a dialog at every row.
#include "program_run.h"
#include "qt_support.h"

#include "kx7468fp.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <set>

namespace {

using qt_test::activate_row;
using qt_test::find_named;
using qt_test::press_named;
using qt_test::ProgramRun;
using qt_test::start_demo;

QWidget* focus_of(QWidget* window)
{
    return window->focusWidget() ? window->focusWidget() : window;
}

// Gives the keyboard focus to the named control, as a click on it would.
QWidget* focus_named(QWidget* window, const QString& name, QAccessible::Role role)
{
    QAccessibleInterface* a = find_named(qt_test::accessible(window), name, role);
    auto* w = a ? qobject_cast<QWidget*>(a->object()) : nullptr;
    if (w) w->setFocus(Qt::MouseFocusReason);
    return w;
}

struct DialogKind {
    const char* what;
    int resource;
    const char* list;  // row of this list pressed by assistive technology; null: a button
    const char* name;
};

// One of each way a dialog opens and of each kind of exit control.
const DialogKind kDialogs[] = {
    {"standard waveform", SINE, "Waveform", "Sine"},
    {"function mode", SEQ, "Function mode", "SEQUENCE"},
    {"arbitrary (Send/Exit)", ARB, "Function mode", "ARBITRARY"},
    {"button (no focus step)", TRIGGER, nullptr, "Trigger..."},
    {"table", SEGTABLE, nullptr, "Segment Table..."},
    {"about (OK)", ABOUT, nullptr, "About..."},
};

TEST(OperatorKeys, EscapeLeavesEveryKindOfDialogThroughItsExitControl)
{
    for (const DialogKind& d : kDialogs) {
        SCOPED_TRACE(d.what);
        ProgramRun run;
        start_demo(run);
        run.when(
               "main panel", [&] { return run.ready(MAIN); },
               [&] {
                   QWidget* main = run.window(MAIN);
                   EXPECT_TRUE(d.list ? activate_row(main, d.list, d.name)
                                      : press_named(main, d.name));
               })
            .when(
                "dialog", [&] { return run.ready(d.resource); },
                [&] {
                    QWidget* dialog = run.window(d.resource);
                    qt_test::press_key(focus_of(dialog), Qt::Key_Escape);
                })
            .when(
                "main panel again", [&] { return run.gone(d.resource) && run.ready(MAIN); },
                [&] {
                    // Escape on the main panel does not end the program.
                    qt_test::press_key(focus_of(run.window(MAIN)), Qt::Key_Escape);
                    EXPECT_FALSE(userint::Toolkit::instance().events_pending());
                    EXPECT_TRUE(press_named(run.window(MAIN), "Quit"));
                });
        EXPECT_EQ(run.run(), 0);
    }
}

TEST(OperatorKeys, EnterInAFieldAppliesUnlessTheTextIsNoValueOfIt)
{
    ProgramRun run;
    start_demo(run);
    QString status;
    run.when(
           "main panel", [&] { return run.ready(MAIN); },
           [&] { EXPECT_TRUE(activate_row(run.window(MAIN), "Waveform", "Sine")); })
        .when(
            "sine panel", [&] { return run.ready(SINE); },
            [&] {
                // Out of range: the field keeps Enter, nothing is applied.
                auto* freq = qobject_cast<QAbstractSpinBox*>(
                    focus_named(run.window(SINE), "Frequency", QAccessible::SpinBox));
                ASSERT_NE(freq, nullptr);
                freq->selectAll();
                qt_test::type_and_return(freq, QStringLiteral("90 MHz"));
                EXPECT_FALSE(userint::Toolkit::instance().events_pending());
                // A value of the field: Enter takes it and presses Apply.
                freq->selectAll();
                qt_test::type_and_return(freq, QStringLiteral("2 MHz"));
                EXPECT_TRUE(userint::Toolkit::instance().events_pending());
            })
        .when(
            "applied", [&] { return current_freq == 2e6 && run.ready(SINE); },
            [&] {
                // The text field of no callback of its own on the arbitrary
                // panel is tested by its Send; here Escape leaves.
                qt_test::press_key(focus_of(run.window(SINE)), Qt::Key_Escape);
            })
        .when(
            "main panel again", [&] { return run.gone(SINE) && run.ready(MAIN); },
            [&] { EXPECT_TRUE(press_named(run.window(MAIN), "Quit")); });
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(current_freq, 2e6);
}

// Every button of every panel has its own Alt+letter, told to assistive
// technology as the key of its press action.
TEST(OperatorKeys, EveryButtonHasAMnemonicOfItsOwnInItsPanel)
{
    ProgramRun run;
    const auto file = qt_test::program_resources();
    ASSERT_TRUE(file);
    for (const userint::PanelDesc& pd : file->panels) {
        SCOPED_TRACE(pd.name);
        const int h = LoadPanel(0, "kx7468fp.uir", pd.id);
        ASSERT_GT(h, 0);
        std::set<QString> keys;
        for (const userint::CtrlDesc& cd : pd.controls) {
            if (cd.kind != userint::CtrlKind::Button) continue;
            QAccessibleInterface* a = qt_test::accessible(run.view().control_widget(h, cd.id));
            ASSERT_NE(a, nullptr);
            ASSERT_NE(a->actionInterface(), nullptr);
            const QStringList bound = a->actionInterface()->keyBindingsForAction(
                QAccessibleActionInterface::pressAction());
            ASSERT_EQ(bound.size(), 1) << cd.label;
            const QKeySequence seq = QKeySequence::fromString(bound.front());
            EXPECT_EQ(seq[0].keyboardModifiers(), Qt::AltModifier) << cd.label;
            const QChar letter(static_cast<char16_t>(seq[0].key()));
            EXPECT_TRUE(QString::fromStdString(cd.label).contains(letter, Qt::CaseInsensitive))
                << cd.label << " " << bound.front().toStdString();
            EXPECT_TRUE(keys.insert(bound.front()).second) << "repeated " << cd.label;
            // Drawn as Qt draws a caption with that letter marked (the first
            // initial that is it, else its first place); the caption and the
            // name stay as written.
            auto* button = qobject_cast<QPushButton*>(run.view().control_widget(h, cd.id));
            ASSERT_NE(button, nullptr);
            const QString caption = QString::fromStdString(cd.label);
            EXPECT_EQ(button->text().replace(QStringLiteral("&&"), QStringLiteral("&")), caption);
            EXPECT_EQ(a->text(QAccessible::Name), button->accessibleName());
            EXPECT_FALSE(a->text(QAccessible::Name).contains(QLatin1Char('&')) &&
                         !caption.contains(QLatin1Char('&')));
            qsizetype at = -1;
            for (qsizetype i = 0; i < caption.size() && at < 0; ++i)
                if (caption[i].toUpper() == letter.toUpper() &&
                    (i == 0 || !caption[i - 1].isLetterOrNumber()))
                    at = i;
            if (at < 0) at = caption.indexOf(letter, 0, Qt::CaseInsensitive);
            QString marked = caption;
            marked.replace(QLatin1Char('&'), QStringLiteral("&&"));
            marked.insert(at + caption.left(at).count(QLatin1Char('&')), QLatin1Char('&'));
            if (button->isHidden()) continue;               // laid out only once shown
            const QImage drawn = button->grab().toImage();  // lays the panel out first
            QWidget holder;  // a button in a window, as the panel's is
            QPushButton reference(marked, &holder);
            reference.resize(button->size());
            reference.setEnabled(button->isEnabled());
            EXPECT_EQ(drawn, reference.grab().toImage())
                << cd.label << " drawn without " << letter.toLatin1() << " underlined";
        }
        EXPECT_EQ(DiscardPanel(h), 0);
    }
}

TEST(OperatorKeys, AltWithAButtonsLetterPressesIt)
{
    ProgramRun run;
    start_demo(run);
    run.when(
           "main panel", [&] { return run.ready(MAIN); },
           [&] {
               QWidget* main = run.window(MAIN);
               QAccessibleInterface* trigger = find_named(qt_test::accessible(main), "Trigger...");
               ASSERT_NE(trigger, nullptr);
               const QKeySequence seq = QKeySequence::fromString(
                   trigger->actionInterface()
                       ->keyBindingsForAction(QAccessibleActionInterface::pressAction())
                       .value(0));
               ASSERT_FALSE(seq.isEmpty());
               main->activateWindow();
               QApplication::setActiveWindow(main);
               QTest::keyClick(main, seq[0].key(), seq[0].keyboardModifiers());
           })
        .when(
            "trigger panel", [&] { return run.ready(TRIGGER); },
            [&] { qt_test::press_key(focus_of(run.window(TRIGGER)), Qt::Key_Escape); })
        .when(
            "main panel again", [&] { return run.gone(TRIGGER) && run.ready(MAIN); },
            [&] { EXPECT_TRUE(press_named(run.window(MAIN), "Quit")); });
    EXPECT_EQ(run.run(), 0);
}

// Arrows move the highlight of the main panel's lists; Space or Enter opens
// the highlighted row's dialog, once.  A click still opens at once.
TEST(OperatorKeys, TheKeyboardBrowsesTheMainPanelsListsAndOpensOnlyTheChosenRow)
{
    ProgramRun run;
    start_demo(run);
    auto since = std::chrono::steady_clock::now();
    auto settled = [&] {
        return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(150);
    };
    struct Opened {
        int square = 0, others = 0;
    } opened;
    run.when(
           "main panel", [&] { return run.ready(MAIN); },
           [&] {
               QWidget* main = run.window(MAIN);
               auto* list =
                   qobject_cast<QListWidget*>(focus_named(main, "Waveform", QAccessible::List));
               ASSERT_NE(list, nullptr);
               ASSERT_EQ(list->currentItem()->text(), "Sine");
               for (int i = 0; i < 3; ++i)
                   qt_test::press_key(list, Qt::Key_Down);
               qt_test::press_key(list, Qt::Key_Up);
               EXPECT_EQ(list->currentItem()->text(), "Square");
               EXPECT_EQ(qt_test::accessible(list)->text(QAccessible::Value), "Square");
               EXPECT_FALSE(userint::Toolkit::instance().events_pending());
               since = std::chrono::steady_clock::now();
           })
        .when(
            "browsed", [&] { return settled() && run.ready(MAIN); },
            [&] {
                for (int r : {TRIANGLE, SQUARE, PULSE})
                    EXPECT_TRUE(run.gone(r));
                EXPECT_EQ(current_waveform, 1);
                qt_test::press_key(focus_of(run.window(MAIN)), Qt::Key_Space);
            })
        .when(
            "square panel", [&] { return run.ready(SQUARE); },
            [&] {
                ++opened.square;
                EXPECT_TRUE(run.gone(TRIANGLE));
                EXPECT_TRUE(press_named(run.window(SQUARE), "Exit"));
            })
        .when(
            "main panel again", [&] { return run.gone(SQUARE) && run.ready(MAIN); },
            [&] {
                // A click on a row opens its dialog at once.
                auto* list = qobject_cast<QListWidget*>(
                    run.view().control_widget(run.panel(MAIN)->handle, MAIN_WAVEFORM));
                ASSERT_NE(list, nullptr);
                qt_test::click_at(list->viewport(), list->visualItemRect(list->item(4)).center());
            })
        .when(
            "ramp panel", [&] { return run.ready(RAMP); },
            [&] { EXPECT_TRUE(press_named(run.window(RAMP), "Exit")); })
        .when(
            "main panel last", [&] { return run.gone(RAMP) && run.ready(MAIN); },
            [&] { EXPECT_TRUE(press_named(run.window(MAIN), "Quit")); });
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(opened.square, 1);
}

}  // namespace
