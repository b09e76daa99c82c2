// Where the focus lands once a dialog has closed, for every way a dialog is
// opened by hand: a list row clicked, a list row committed by Enter or
// Space, a button pressed by keyboard, and a dialog opened from a dialog.
// It goes back to the control that opened the dialog, unless that control's
// callback moved it to the first control of its panel first: then it stays
// there, where the program put it.
#include "program_run.h"
#include "qt_support.h"

#include "kx7468fp.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QListWidget>

#include <functional>

namespace {

using qt_test::find_named;
using qt_test::focused_name;
using qt_test::press_named;
using qt_test::ProgramRun;
using qt_test::start_demo;

// The main panel's control 2, where the lists' callbacks put the focus.
const QString kControl2 = QStringLiteral("Frequency / Amplitude / Offset...");

QListWidget* list_of(ProgramRun& run, int control)
{
    return qobject_cast<QListWidget*>(run.view().control_widget(run.panel(MAIN)->handle, control));
}

// The row with that text, made current without committing it.
QListWidget* browse_to(ProgramRun& run, int control, const QString& row)
{
    QListWidget* list = list_of(run, control);
    if (!list) return nullptr;
    list->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == row) list->setCurrentRow(i);
    return list;
}

struct Path {
    const char* what;
    int resource;
    std::function<void(ProgramRun&)> open;
    QString focusAfter;
};

TEST(FocusReturn, AfterEveryWayOfOpeningADialogFromTheMainPanel)
{
    const Path paths[] = {
        {"list row clicked", SQUARE,
         [](ProgramRun& run) {
             QListWidget* list = list_of(run, MAIN_WAVEFORM);
             ASSERT_NE(list, nullptr);
             qt_test::click_at(list->viewport(), list->visualItemRect(list->item(2)).center());
         },
         kControl2},
        {"list row committed by Enter", TRIANGLE,
         [](ProgramRun& run) {
             QListWidget* list = browse_to(run, MAIN_WAVEFORM, "Triangle");
             ASSERT_NE(list, nullptr);
             qt_test::press_key(list, Qt::Key_Return);
         },
         kControl2},
        {"list row committed by Space", COUNTER,
         [](ProgramRun& run) {
             QListWidget* list = browse_to(run, MAIN_FUNCTION_MODE, "COUNTER");
             ASSERT_NE(list, nullptr);
             qt_test::press_key(list, Qt::Key_Space);
         },
         kControl2},
        {"button by keyboard (no focus step)", TRIGGER,
         [](ProgramRun& run) {
             QAccessibleInterface* b = find_named(qt_test::accessible(run.window(MAIN)),
                                                  "Trigger...", QAccessible::Button);
             ASSERT_NE(b, nullptr);
             auto* w = qobject_cast<QWidget*>(b->object());
             w->setFocus(Qt::TabFocusReason);
             qt_test::press_key(w, Qt::Key_Space);
         },
         QStringLiteral("Trigger...")},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.what);
        ProgramRun run;
        start_demo(run);
        run.when(
               "main panel", [&] { return run.ready(MAIN); }, [&] { p.open(run); })
            .when(
                "dialog", [&] { return run.ready(p.resource); },
                [&] { EXPECT_TRUE(press_named(run.window(p.resource), "Exit")); })
            .when(
                "main panel again", [&] { return run.gone(p.resource) && run.ready(MAIN); },
                [&] {
                    QWidget* main = run.window(MAIN);
                    EXPECT_EQ(focused_name(main), p.focusAfter);
                    EXPECT_EQ(main->focusWidget(),
                              run.view().control_widget(run.panel(MAIN)->handle,
                                                        GetActiveCtrl(run.panel(MAIN)->handle)));
                    EXPECT_TRUE(press_named(main, "Quit"));
                });
        EXPECT_EQ(run.run(), 0);
    }
}

// The delete-segments panel, opened from the arbitrary panel: closing it
// gives the focus back to the arbitrary panel's button, and closing that
// panel leaves the main panel's focus where the function-mode list put it.
TEST(FocusReturn, ADialogOpenedFromADialogGivesTheFocusBackToItsButton)
{
    ProgramRun run;
    start_demo(run);
    run.when(
           "main panel", [&] { return run.ready(MAIN); },
           [&] {
               QListWidget* list = browse_to(run, MAIN_FUNCTION_MODE, "ARBITRARY");
               ASSERT_NE(list, nullptr);
               qt_test::press_key(list, Qt::Key_Return);
           })
        .when(
            "arbitrary panel", [&] { return run.ready(ARB); },
            [&] {
                QAccessibleInterface* b = find_named(qt_test::accessible(run.window(ARB)),
                                                     "Delete Segments...", QAccessible::Button);
                ASSERT_NE(b, nullptr);
                auto* w = qobject_cast<QWidget*>(b->object());
                w->setFocus(Qt::TabFocusReason);
                qt_test::press_key(w, Qt::Key_Space);
            })
        .when(
            "delete panel", [&] { return run.ready(DELSEG); },
            [&] { EXPECT_TRUE(press_named(run.window(DELSEG), "Exit")); })
        .when(
            "arbitrary panel again", [&] { return run.gone(DELSEG) && run.ready(ARB); },
            [&] {
                EXPECT_EQ(focused_name(run.window(ARB)), QStringLiteral("Delete Segments..."));
                EXPECT_TRUE(press_named(run.window(ARB), "Exit"));
            })
        .when(
            "main panel again", [&] { return run.gone(ARB) && run.ready(MAIN); },
            [&] {
                EXPECT_EQ(focused_name(run.window(MAIN)), kControl2);
                EXPECT_TRUE(press_named(run.window(MAIN), "Quit"));
            });
    EXPECT_EQ(run.run(), 0);
}

}  // namespace
