// What a screen reader hears of state: a ring's value and items, the state
// a switch shows, dialogs as dialogs, a number's range instead of its
// constant, a group not named twice, progress in percent.  Seen through
// Qt's accessibility interface on the real panels.
#include "program_run.h"
#include "qt_support.h"

#include "kx7468fp.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>

#include <functional>
#include <string>

namespace {

using qt_test::find_named;
using qt_test::press_named;
using qt_test::ProgramRun;
using qt_test::start_demo;

// Visits the object itself and then its children, depth first. A null child is allowed and simply
// ends that branch.
void each_descendant(QAccessibleInterface* a, const std::function<void(QAccessibleInterface*)>& f)
{
    if (!a) return;
    f(a);
    for (int i = 0; i < a->childCount(); ++i)
        each_descendant(a->child(i), f);
}

TEST(OperatorAccessibleState, TheMainPanelsRingsAndSwitchesSayTheirState)
{
    ProgramRun run;
    start_demo(run);
    // Each step pairs a condition with an action to take once it holds. The assertions sit in
    // lambdas, so a fatal one leaves only that lambda and not the whole test.
    run.when(
           "main panel", [&] { return run.ready(MAIN); },
           [&] {
               QAccessibleInterface* main = qt_test::accessible(run.window(MAIN));
               QAccessibleInterface* filter = find_named(main, "Filter", QAccessible::ComboBox);
               ASSERT_NE(filter, nullptr);
               EXPECT_EQ(filter->text(QAccessible::Value), "None");
               // The combo box has a single child, the list, and the items are the children of
               // that list. The null checks come first because the pointers are used right after.
               ASSERT_EQ(filter->childCount(), 1);
               QStringList items;
               QAccessibleInterface* list = filter->child(0);
               ASSERT_NE(list, nullptr);
               for (int i = 0; i < list->childCount(); ++i)
                   items << list->child(i)->text(QAccessible::Name);
               // The comparison covers the order as well as the texts.
               EXPECT_EQ(items, (QStringList{"None", "25 MHz", "50 MHz", "All"}));

               QAccessibleInterface* format =
                   find_named(main, "Format mode", QAccessible::CheckBox);
               ASSERT_NE(format, nullptr);
               // The switch is exposed as a check box whose value is the text of its current
               // position, so "12 bit" goes with unchecked and "16 bit" with checked.
               EXPECT_EQ(format->text(QAccessible::Value), "12 bit");
               EXPECT_FALSE(format->state().checked);
               // Toggles through the accessibility action, as a screen reader would, and not by a
               // mouse click.
               format->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
               EXPECT_EQ(format->text(QAccessible::Value), "16 bit");
               EXPECT_TRUE(format->state().checked);
               // Only the value follows the state; the name must stay the same after the toggle.
               EXPECT_EQ(format->text(QAccessible::Name), "Format mode");
           })
        .when(
            "format mode set", [&] { return run.ready(MAIN); },
            [&] { EXPECT_TRUE(press_named(run.window(MAIN), "Quit")); });
    // Pressing Quit in the second step should end the program with exit code 0.
    EXPECT_EQ(run.run(), 0);
}

// Every panel of the file: a dialog but for the main panel; numbers
// described by their range; no group named as its only control.
TEST(OperatorAccessibleState, PanelsAreDialogsAndNumbersAreDescribedByTheirRange)
{
    ProgramRun run;
    const auto file = qt_test::program_resources();
    ASSERT_TRUE(file);
    // The loop goes over the panels in the resource file itself, so a newly added panel is checked
    // without a change here.
    for (const userint::PanelDesc& pd : file->panels) {
        SCOPED_TRACE(pd.name);
        const int h = LoadPanel(0, "kx7468fp.uir", pd.id);
        ASSERT_GT(h, 0);
        ASSERT_EQ(DisplayPanel(h), 0);
        QAccessibleInterface* win = qt_test::accessible(run.view().panel_widget(h));
        // SELECT and SWEEP_WAIT count as main here, but only MAIN is checked to be a plain window,
        // so the role of these two is left unchecked.
        const bool main = pd.id == MAIN || pd.id == SELECT || pd.id == SWEEP_WAIT;
        if (pd.id == MAIN) {
            EXPECT_EQ(win->role(), QAccessible::Window);
        } else if (!main) {
            EXPECT_EQ(win->role(), QAccessible::Dialog);
        }
        // The description must not be the panel's constant name, which means nothing to a
        // listener.
        EXPECT_NE(win->text(QAccessible::Description).toStdString(), pd.name);
        for (const userint::CtrlDesc& cd : pd.controls) {
            if (cd.kind != userint::CtrlKind::Numeric) continue;
            SCOPED_TRACE(cd.name);
            QAccessibleInterface* a = qt_test::accessible(run.view().control_widget(h, cd.id));
            const QString said = a->text(QAccessible::Description);
            // The ellipsis stands between the lower and upper limit, and the unit must come last,
            // as in "100 µHz … 50 MHz".
            EXPECT_TRUE(said.contains(QStringLiteral(" \u2026 "))) << said.toStdString();
            EXPECT_TRUE(said.endsWith(QString::fromStdString(cd.unit))) << said.toStdString();
        }
        // Looks at each group anywhere in the window, however deeply nested.
        each_descendant(win, [](QAccessibleInterface* a) {
            if (a->role() != QAccessible::Grouping) return;
            int controls = 0;
            QString only;
            for (int i = 0; i < a->childCount(); ++i) {
                QAccessibleInterface* c = a->child(i);
                // Static texts and invisible children are left out, so a group with a label and
                // one field counts as having one control.
                if (c && c->role() != QAccessible::StaticText && !c->state().invisible) {
                    ++controls;
                    only = c->text(QAccessible::Name);
                }
            }
            // The stored name is that of the last control counted, so it can be relied on only
            // when the count is 1. A group "Filter" around a lone control "Filter" would be read
            // out twice.
            if (controls == 1) {
                EXPECT_NE(a->text(QAccessible::Name), only) << "named twice";
            }
        });
        // The panel is discarded before the next one is loaded, so only one of them is up at a
        // time.
        EXPECT_EQ(DiscardPanel(h), 0);
    }
}

TEST(OperatorAccessibleState, TheSineFrequencyIsDescribedByItsRangeAndUnit)
{
    ProgramRun run;
    const int h = LoadPanel(0, "kx7468fp.uir", SINE);
    ASSERT_GT(h, 0);
    // The widget is fetched once and asked again after the limit changes, so the description has
    // to be updated on the existing widget. Its constant serves as the object name and stays out
    // of the description.
    QWidget* freq = run.view().control_widget(h, SINE_FREQ);
    EXPECT_EQ(freq->objectName(), "SINE_FREQ");
    EXPECT_EQ(qt_test::accessible(freq)->text(QAccessible::Description),
              QStringLiteral("100 \u00B5Hz \u2026 50 MHz"));
    // The range follows the live limits.
    ASSERT_EQ(SetCtrlAttribute(h, SINE_FREQ, ATTR_MAX_VALUE, 20e6), 0);
    EXPECT_EQ(qt_test::accessible(freq)->text(QAccessible::Description),
              QStringLiteral("100 \u00B5Hz \u2026 20 MHz"));
    EXPECT_EQ(DiscardPanel(h), 0);
}

TEST(OperatorAccessibleState, ProgressIsInPercent)
{
    ProgramRun run;
    const int h = LoadPanel(0, "kx7468fp.uir", SWEEP_WAIT);
    ASSERT_GT(h, 0);
    // The panel is loaded but never displayed; the bar must report its value all the same.
    ASSERT_EQ(SetCtrlVal(h, SWEEP_WAIT_PROGRESS, 42.0), 0);
    QAccessibleInterface* bar =
        qt_test::accessible(run.view().control_widget(h, SWEEP_WAIT_PROGRESS));
    // This has to be a fatal check, since the interface is dereferenced in the next lines.
    ASSERT_NE(bar->valueInterface(), nullptr);
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 42);
    // With a maximum of 100, the value 42 can be read directly as 42 percent.
    EXPECT_EQ(bar->valueInterface()->maximumValue().toInt(), 100);
    EXPECT_EQ(DiscardPanel(h), 0);
}

}  // namespace
