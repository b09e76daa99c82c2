// The real program as an operator meets it through Qt alone: focus after a
// dialog, close requests from the title bar, the keyboard, and what
// assistive technologies are told about every panel.
#include "program_run.h"
#include "qt_support.h"

#include "kx7468fp.h"
#include "settings.h"
#include "simgen.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using qt_test::activate_row;
using qt_test::find_named;
using qt_test::focused_name;
using qt_test::modal_box;
using qt_test::press_named;
using qt_test::ProgramRun;
using qt_test::start_demo;

// Runs the whole program and works it through its Qt widgets and accessibility interfaces. Most
// tests hand ProgramRun a chain of steps, each a condition to wait for and an action, then call
// run() and expect 0; the last step of a chain ends the program by Quit or by a close request. The
// openings table feeds the same round trip, main panel to dialog and back, to the focus, close and
// keyboard tests. Other tests load the panels directly to check names and widths, or read only the
// resource descriptions to check group order.
const QString kControl2 = QStringLiteral("Frequency / Amplitude / Offset...");

// Tab until the named control has the focus; false if it never does.
bool tab_to(QWidget* window, const QString& name)
{
    // Tab goes round the window, so without a bound the search for a control that is missing or
    // dimmed would not end. The name is checked before each key, so a control that already has the
    // focus costs no Tab.
    for (int i = 0; i < 64; ++i) {
        if (focused_name(window) == name) return true;
        // A window in which nothing has the focus yet gets the key itself.
        QWidget* at = window->focusWidget() ? window->focusWidget() : window;
        qt_test::press_key(at, Qt::Key_Tab);
    }
    return false;
}

bool press_by_keyboard(QWidget* window, const QString& name)
{
    if (!tab_to(window, name)) return false;
    // tab_to has just put the focus on the named control, so the focus widget is not null here.
    qt_test::press_key(window->focusWidget(), Qt::Key_Return);
    return true;
}

// How a dialog is opened from the main panel.
struct Opening {
    // Appears in the failure trace alone, to tell which row was running.
    const char* what;
    // The panel's constant, by which the steps wait for the dialog to be ready or gone.
    int resource;
    const char* list;  // row of this list activated by assistive technology; null: keyboard
    const char* name;  // the row, or the button pressed by keyboard
    // Caption of the button that leaves the dialog: "Exit", but "OK" for about.
    const char* exit;
    QString focusAfter;  // the main panel's focused control once the dialog is gone
};

// The table is built on the first call and then shared. In most rows the focus is expected on
// kControl2 whatever opened the dialog; segment table, about and trigger expect it back on the
// button that opened them. A new dialog needs a row here to be covered by the focus, close and
// keyboard tests.
const std::vector<Opening>& openings()
{
    static const std::vector<Opening> rows = {
        {"sine", SINE, "Waveform", "Sine", "Exit", kControl2},
        {"triangle", TRIANGLE, "Waveform", "Triangle", "Exit", kControl2},
        {"square", SQUARE, "Waveform", "Square", "Exit", kControl2},
        {"pulse", PULSE, "Waveform", "Pulse", "Exit", kControl2},
        {"ramp", RAMP, "Waveform", "Ramp", "Exit", kControl2},
        {"sinc", SINC, "Waveform", "Sinc", "Exit", kControl2},
        {"gaussian", GAUSS, "Waveform", "Gaussian", "Exit", kControl2},
        {"exponential", EXPONENTIAL, "Waveform", "Exponential", "Exit", kControl2},
        {"DC", DC, "Waveform", "DC", "Exit", kControl2},
        {"sweep", SWEEP, "Function mode", "SWEEP", "Exit", kControl2},
        {"parameters", PARAMS, nullptr, "Frequency / Amplitude / Offset...", "Exit", kControl2},
        // Special function modes
        {"digital pulse", DPULSE, "Function mode", "DIGITAL PULSE", "Exit", kControl2},
        {"half cycle", HALF, "Function mode", "HALF CYCLE", "Exit", kControl2},
        {"counter", COUNTER, "Function mode", "COUNTER", "Exit", kControl2},
        // Sequences and the segment table
        {"sequence", SEQ, "Function mode", "SEQUENCE", "Exit", kControl2},
        {"segment table", SEGTABLE, nullptr, "Segment Table...", "Exit",
         QStringLiteral("Segment Table...")},
        // about has no focus step of its own: the focus goes back where the operator left it
        {"about", ABOUT, nullptr, "About...", "OK", QStringLiteral("About...")},
        // Run mode and trigger (no focus step), sync output, phase lock loop
        {"trigger", TRIGGER, nullptr, "Trigger...", "Exit", QStringLiteral("Trigger...")},
        {"sync", SYNC, nullptr, "Sync...", "Exit", kControl2},
        {"phase lock loop", PLL, nullptr, "Phase Lock...", "Exit", kControl2},
    };
    return rows;
}

// A row with a list is activated through accessibility, one without goes by Tab and Return, so
// both ways in are exercised.
bool open(ProgramRun& run, const Opening& o)
{
    QWidget* main = run.window(MAIN);
    return o.list ? activate_row(main, o.list, o.name) : press_by_keyboard(main, o.name);
}

// ---------------------------------------------------------------------------
// Focus after a dialog

TEST(OperatorFocus, MainPanelFocusIsWhereTheProgramPutItAfterEveryDialog)
{
    for (const Opening& o : openings()) {
        SCOPED_TRACE(o.what);
        // A new run for each row, so the focus one dialog leaves behind does not carry over to the
        // next.
        ProgramRun run;
        start_demo(run);
        // The steps are taken in the order they are chained. The last one waits for the dialog to
        // be gone as well as for the main panel to be ready, so the focus is not read while the
        // dialog is still closing.
        run.when(
               "main panel", [&] { return run.ready(MAIN); }, [&] { EXPECT_TRUE(open(run, o)); })
            .when(
                "dialog", [&] { return run.ready(o.resource); },
                [&] { EXPECT_TRUE(press_named(run.window(o.resource), o.exit)); })
            .when(
                "main panel again", [&] { return run.gone(o.resource) && run.ready(MAIN); },
                [&] {
                    QWidget* main = run.window(MAIN);
                    // The model's active control and Qt's focus widget are kept separately; the
                    // first check shows that they agree, the second that both are at the expected
                    // control.
                    const int active = GetActiveCtrl(run.panel(MAIN)->handle);
                    EXPECT_EQ(main->focusWidget(),
                              run.view().control_widget(run.panel(MAIN)->handle, active));
                    EXPECT_EQ(focused_name(main), o.focusAfter);
                    EXPECT_TRUE(press_named(main, "Quit"));
                });
        EXPECT_EQ(run.run(), 0);
    }
}

// ---------------------------------------------------------------------------
// Switches flipped by assistive technology

TEST(OperatorSwitch, TheAccessibleToggleActsAsAClick)
{
    // A checkable button offers only "toggle", which sends no click.
    ProgramRun run;
    start_demo(run);
    run.when(
           "main panel", [&] { return run.ready(MAIN); },
           [&] {
               // The role is part of the search, so something else named Output, such as a group
               // title, is not taken for the switch.
               QAccessibleInterface* output = qt_test::find_named(
                   qt_test::accessible(run.window(MAIN)), "Output", QAccessible::CheckBox);
               ASSERT_NE(output, nullptr);
               ASSERT_NE(output->actionInterface(), nullptr);
               // Whether the toggle reached the program shows in the next step, which waits for
               // current_output_state to become 1.
               output->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
           })
        .when(
            "output on", [&] { return current_output_state == 1; },
            [&] { EXPECT_TRUE(press_named(run.window(MAIN), "Quit")); });
    EXPECT_EQ(run.run(), 0);
}

// ---------------------------------------------------------------------------
// Close requests

TEST(OperatorClose, ADialogClosesAsItsExitControlAndTheMainPanelAsQuit)
{
    for (const Opening& o : openings()) {
        SCOPED_TRACE(o.what);
        ProgramRun run;
        start_demo(run);
        // The same round trip as in the focus test, but both windows are left through a close
        // request and no button is pressed.
        run.when(
               "main panel", [&] { return run.ready(MAIN); }, [&] { EXPECT_TRUE(open(run, o)); })
            .when(
                "dialog", [&] { return run.ready(o.resource); },
                [&] { qt_test::request_close(run.window(o.resource)); })
            .when(
                "main panel again", [&] { return run.gone(o.resource) && run.ready(MAIN); },
                [&] { qt_test::request_close(run.window(MAIN)); });
        EXPECT_EQ(run.run(), 0);
        // Quit ran: it closes the session and leaves the session switch off.
        ASSERT_NE(run.panel(MAIN), nullptr);
        // Starts at a value that is neither on nor off, so the 0 expected below has to come from
        // the read.
        int session = -1;
        EXPECT_EQ(GetCtrlVal(run.panel(MAIN)->handle, MAIN_SELECT_MODE, &session), 0);
        EXPECT_EQ(session, 0);
    }
}

TEST(OperatorClose, ClosingTheDemonstrationQuestionAnswersNo)
{
    // start_demo is not called here, because the step has to meet the question itself.
    ProgramRun run;
    run.when(
        "demonstration question", [] { return modal_box("No 7468's Found") != nullptr; },
        [] { qt_test::request_close(modal_box("No 7468's Found")); });
    // Declining is a normal end of the program, not an error.
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.panel(MAIN), nullptr);  // declined: no panel was ever loaded
}

TEST(OperatorClose, ADimmedMainPanelIgnoresACloseRequest)
{
    ProgramRun run;
    start_demo(run);
    run.when(
           "main panel", [&] { return run.ready(MAIN); },
           [&] { EXPECT_TRUE(activate_row(run.window(MAIN), "Waveform", "Sine")); })
        .when(
            "sine panel", [&] { return run.ready(SINE); },
            [&] {
                // Sent while the sine panel is open. If the main panel obeyed it, the program
                // would end and the last step would not find the main panel ready again.
                qt_test::request_close(run.window(MAIN));
                // The delay gives the close request time to take effect, if it had any, before the
                // sine panel is left. The reference to run stays valid because run() is called in
                // the same scope.
                QTimer::singleShot(50, [&run] { press_named(run.window(SINE), "Exit"); });
            })
        .when(
            "main panel again", [&] { return run.gone(SINE) && run.ready(MAIN); },
            [&] { EXPECT_TRUE(press_named(run.window(MAIN), "Quit")); });
    EXPECT_EQ(run.run(), 0);
}

// ---------------------------------------------------------------------------
// Keyboard alone

// Names of the controls a Tab visits, in the order the layout rule gives:
// the panel body, each group in its order (fields, then buttons), then the
// button row; controls that take no input are left out.
std::vector<QString> expected_tab_order(const userint::Panel& p, ProgramRun& run)
{
    using userint::CtrlKind;
    // The descriptions give the order and the group; whether a control is dimmed or visible is
    // read further down from the live panel, so the result holds for the moment of the call.
    const auto& controls = p.desc->controls;
    // The empty name stands for the panel body and comes first; other groups follow in order of
    // first appearance. Controls in the groups Shape, Buttons, Output give "", Shape, Output,
    // Buttons.
    std::vector<std::string> groups{""};
    for (const userint::CtrlDesc& cd : controls)
        if (cd.group != "Buttons" &&
            std::find(groups.begin(), groups.end(), cd.group) == groups.end())
            groups.push_back(cd.group);
    // Added even when the panel has no such group; it then matches no control and adds no name.
    groups.push_back("Buttons");
    std::vector<QString> names;
    // Two passes over each group, fields first and then buttons: a group listed as field A, button
    // B, field C yields A, C, B.
    for (const std::string& g : groups)
        for (bool buttons : {false, true})
            for (const userint::CtrlDesc& cd : controls) {
                // A toggle is placed with the buttons, whereas a switch counts as a field.
                const bool button = cd.kind == CtrlKind::Button || cd.kind == CtrlKind::Toggle;
                const userint::Control& c = p.controls.at(cd.id);
                if (cd.group != g || button != buttons || cd.kind == CtrlKind::Indicator ||
                    cd.kind == CtrlKind::Progress || cd.kind == CtrlKind::Label || c.dimmed ||
                    !c.visible)
                    continue;
                // The accessible name is taken because the visited controls are recorded by
                // focused_name and the two lists are compared as text.
                names.push_back(qt_test::accessible(run.view().control_widget(p.handle, cd.id))
                                    ->text(QAccessible::Name));
            }
    return names;
}

// Presses Tab once for each expected control and compares the names met on the way. The assertions
// return from this helper only, so the calling step goes on after a failure.
void expect_tab_cycle(ProgramRun& run, int resource)
{
    QWidget* window = run.window(resource);
    const std::vector<QString> expected = expected_tab_order(*run.panel(resource), run);
    ASSERT_FALSE(expected.empty());
    // A panel may open with the focus in the middle of its order, so the walk first goes to the
    // first control.
    ASSERT_TRUE(tab_to(window, expected.front()));
    std::vector<QString> visited;
    // The name is recorded before the key is pressed. With three controls A, B, C the third Tab
    // leaves C, so the focus has to be back on A after the loop.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        visited.push_back(focused_name(window));
        qt_test::press_key(window->focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(visited, expected);
    EXPECT_EQ(focused_name(window), expected.front()) << "Tab goes round";
}

TEST(OperatorKeyboard, EveryDialogIsTabbedThroughAppliedAndLeftByKeyboard)
{
    for (const Opening& o : openings()) {
        SCOPED_TRACE(o.what);
        ProgramRun run;
        start_demo(run);
        run.when(
               "main panel", [&] { return run.ready(MAIN); }, [&] { EXPECT_TRUE(open(run, o)); })
            .when(
                "dialog", [&] { return run.ready(o.resource); },
                [&] {
                    // Runs before Apply and Exit, while the dialog is as it was opened, since the
                    // expected order depends on which controls are dimmed.
                    expect_tab_cycle(run, o.resource);
                    QWidget* dialog = run.window(o.resource);
                    // Not every dialog has to have an Apply button; one without it goes straight
                    // on to its exit.
                    if (find_named(qt_test::accessible(dialog), "Apply")) {
                        EXPECT_TRUE(press_by_keyboard(dialog, "Apply"));
                        // The key has only queued an event, which the program handles after this
                        // step returns. The next step then finds the dialog still open and ready.
                        EXPECT_TRUE(userint::Toolkit::instance().events_pending());
                    }
                })
            .when(
                "applied", [&] { return run.ready(o.resource); },
                [&] { EXPECT_TRUE(press_by_keyboard(run.window(o.resource), o.exit)); })
            .when(
                "main panel again", [&] { return run.gone(o.resource) && run.ready(MAIN); },
                [&] { EXPECT_TRUE(press_by_keyboard(run.window(MAIN), "Quit")); });
        EXPECT_EQ(run.run(), 0);
    }
}

TEST(OperatorKeyboard, MainPanelIsTabbedThroughAndQuitByKeyboard)
{
    ProgramRun run;
    start_demo(run);
    run.when(
        "main panel", [&] { return run.ready(MAIN); },
        [&] {
            // The walk ends on the first control, and press_by_keyboard tabs on from there to
            // Quit.
            expect_tab_cycle(run, MAIN);
            EXPECT_TRUE(press_by_keyboard(run.window(MAIN), "Quit"));
        });
    EXPECT_EQ(run.run(), 0);
}

// Two generators, one behind a GPIB-VXI interface: the selection panel shows
// both descriptors whole and a row is picked by keyboard.
TEST(OperatorKeyboard, SelectionPanelShowsWholeDescriptorsAndIsPickedByKeyboard)
{
    ProgramRun run;
    // Both generators are added before run(), so the program finds them when it starts and offers
    // the selection panel instead of the demonstration question.
    simgen::Config first;
    first.resource = "VXI0::3::INSTR";
    first.slot = 3;
    first.logical_address = 24;
    simgen::Config second;
    second.resource = "GPIB-VXI0::129::INSTR";
    second.slot = 5;
    second.logical_address = 129;
    simgen::add_generator(first);
    simgen::add_generator(second);
    run.when(
           "selection panel", [&] { return run.ready(SELECT); },
           [&] {
               QWidget* select = run.window(SELECT);
               for (int id : {SELECT_DESCRIPTOR_1, SELECT_DESCRIPTOR_2}) {
                   auto* field = qobject_cast<QLineEdit*>(
                       run.view().control_widget(run.panel(SELECT)->handle, id));
                   ASSERT_NE(field, nullptr);
                   // Forces the pending layout through, so the width measured next is the final
                   // one.
                   select->layout()->activate();
                   // The field has to be at least as wide as its text drawn in its own font, or
                   // the end of a long descriptor would be out of sight.
                   EXPECT_GE(field->contentsRect().width(),
                             field->fontMetrics().horizontalAdvance(field->text()))
                       << field->text().toStdString();
               }
               // What a screen reader is told as the value, checked apart from what fits on the
               // screen.
               EXPECT_EQ(qt_test::accessible(run.view().control_widget(run.panel(SELECT)->handle,
                                                                       SELECT_DESCRIPTOR_2))
                             ->text(QAccessible::Value),
                         "GPIB-VXI0::129::INSTR");
               // The generator number in the name tells the two Select buttons apart.
               ASSERT_TRUE(tab_to(select, "Select (Generator 2)"));
               // Space, where press_by_keyboard uses Return, so both keys that press a button are
               // covered.
               qt_test::press_key(select->focusWidget(), Qt::Key_Space);
           })
        .when(
            "main panel", [&] { return run.ready(MAIN); },
            [&] { qt_test::request_close(run.window(MAIN)); });
    EXPECT_EQ(run.run(), 0);
    // The selection panel is no longer loaded once a generator has been picked.
    EXPECT_EQ(run.panel(SELECT), nullptr);
}

// ---------------------------------------------------------------------------
// What assistive technologies see of every panel

class OperatorAccessibility : public ::testing::Test {
protected:
    void SetUp() override { run_ = std::make_unique<ProgramRun>(); }
    void TearDown() override { run_.reset(); }
    std::unique_ptr<ProgramRun> run_;
};

// Every control of every panel: a non-empty name unique in its panel, the
// constant as object name, not as description; labels, switches and selectors named by what a
// person reads beside or on them; windows by their title.
TEST_F(OperatorAccessibility, EveryControlOfEveryPanelIsNamedByItsCaption)
{
    // The parsed descriptions say what to expect, while LoadPanel below builds the real widgets
    // from the program's resource.
    const auto file = qt_test::program_resources();
    ASSERT_TRUE(file);
    for (const userint::PanelDesc& pd : file->panels) {
        SCOPED_TRACE(pd.name);
        const int h = LoadPanel(0, "kx7468fp.uir", pd.id);
        ASSERT_GT(h, 0) << userint::last_error();
        ASSERT_EQ(DisplayPanel(h), 0);
        QWidget* window = run_->view().panel_widget(h);
        QAccessibleInterface* win = qt_test::accessible(window);
        ASSERT_NE(win, nullptr);
        EXPECT_EQ(win->text(QAccessible::Name).toStdString(), pd.title);
        EXPECT_FALSE(win->text(QAccessible::Name).isEmpty());

        std::set<QString> names;
        for (const userint::CtrlDesc& cd : pd.controls) {
            SCOPED_TRACE(cd.name);
            QWidget* w = run_->view().control_widget(h, cd.id);
            QAccessibleInterface* a = qt_test::accessible(w);
            ASSERT_NE(a, nullptr);
            const QString name = a->text(QAccessible::Name);
            EXPECT_FALSE(name.isEmpty());
            // insert reports false in second when the name is already in the set, which is how a
            // duplicate within the panel is caught.
            EXPECT_TRUE(names.insert(name).second) << "repeated name " << name.toStdString();
            // Only the start has to match, since a name may carry an addition that makes it
            // unique, as in "Select (Generator 2)".
            EXPECT_TRUE(name.startsWith(QString::fromStdString(cd.label)));
            // The constant is for tools (the object name); a reader hears
            // a number's range instead.
            EXPECT_NE(a->text(QAccessible::Description).toStdString(), cd.name);
            if (cd.kind == userint::CtrlKind::Numeric) {
                // 0x2026 is the ellipsis that stands between the two limits of a range.
                EXPECT_TRUE(a->text(QAccessible::Description).contains(QChar(0x2026)))
                    << a->text(QAccessible::Description).toStdString();
            }
            EXPECT_EQ(w->objectName().toStdString(), cd.name);
            // Found from the window by name, as a screen reader user would.
            EXPECT_EQ(qt_test::find_named(win, name, a->role()), a);
            switch (cd.kind) {
            case userint::CtrlKind::Label:
                EXPECT_EQ(a->role(), QAccessible::StaticText);
                EXPECT_EQ(name.toStdString(), cd.label);
                break;
            case userint::CtrlKind::List: {
                EXPECT_EQ(a->role(), QAccessible::List);
                // Linked to its caption (besides its group box).
                const auto labels = a->relations(QAccessible::Label);
                // A list can have several label relations, so one that is a static text with the
                // caption is enough.
                EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const auto& rel) {
                    return rel.first->role() == QAccessible::StaticText &&
                           rel.first->text(QAccessible::Name).toStdString() == cd.label;
                }));
                break;
            }
            case userint::CtrlKind::Ring:
                // A ring shows its selected item, which must not be taken for its name; the item
                // is its value.
                for (const userint::ListItem& item : cd.items)
                    EXPECT_NE(name.toStdString(), item.label);
                break;
            case userint::CtrlKind::Switch:
                // Likewise the on and off texts tell the state of a switch, and a name made of one
                // would not say what is switched.
                EXPECT_NE(name.toStdString(), cd.onText);
                EXPECT_NE(name.toStdString(), cd.offText);
                break;
            default: break;
            }
        }
        // Discarded before the next panel is loaded, so one panel is on screen at a time.
        EXPECT_EQ(DiscardPanel(h), 0);
    }
}

// At the default font every caption, button text and group title is shown
// whole once the panel is on screen.
TEST_F(OperatorAccessibility, NoCaptionIsClipped)
{
    const auto file = qt_test::program_resources();
    ASSERT_TRUE(file);
    for (const userint::PanelDesc& pd : file->panels) {
        SCOPED_TRACE(pd.name);
        const int h = LoadPanel(0, "kx7468fp.uir", pd.id);
        ASSERT_GT(h, 0) << userint::last_error();
        ASSERT_EQ(DisplayPanel(h), 0);
        QWidget* window = run_->view().panel_widget(h);
        // Without this the widths could be those from before the layout was worked out.
        window->layout()->activate();
        for (QLabel* label : window->findChildren<QLabel*>()) {
            // A wrapping label may be narrower than its whole text, since it continues on the next
            // line; a hidden one takes no part in the layout.
            if (label->isHidden() || label->wordWrap()) continue;
            EXPECT_GE(label->contentsRect().width(),
                      label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
        }
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (!button->isHidden()) {
                // The size hint covers the text together with the button's frame and margins.
                EXPECT_GE(button->width(), button->sizeHint().width())
                    << button->text().toStdString();
            }
        }
        for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
            if (!box->isHidden()) {
                // A group box can be made narrower than its title by what it contains, so the
                // title is measured separately.
                EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->title()))
                    << box->title().toStdString();
            }
        }
        EXPECT_EQ(DiscardPanel(h), 0);
    }
}

// The error popup's third line holds the driver's text (up to 80
// characters): shown on one line, not broken in the middle.
TEST_F(OperatorAccessibility, ErrorPopupKeepsTheDriverMessageOnOneLine)
{
    // Three lines of text and a final newline, so splitting at the newlines gives a fourth, empty
    // piece of width 0.
    const std::string text =
        "Error while programming sine wave\nError code = -1073807339 (BFFF0015)\n"
        "Error Message = 'Timeout expired before operation completed on the instrument bus.'\n";
    int lines = 0;
    int widest = 0;
    // MessagePopup does not return until the box is answered, so the check is queued beforehand
    // and runs inside the popup's event loop. The inner timer allows another 20 ms for the box to
    // be shown and laid out.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(20, [&] {
            auto* box = modal_box("Sine Wave Error");
            ASSERT_NE(box, nullptr);
            // The object name QMessageBox gives to the label that holds its text.
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            const QFontMetrics fm = label->fontMetrics();
            for (const QString& line : QString::fromStdString(text).split('\n'))
                widest = std::max(widest, fm.horizontalAdvance(line));
            // One text line of height per line of the message.
            lines = label->height() / fm.lineSpacing();
            EXPECT_GE(label->contentsRect().width(), widest);
            // Answers the box, which lets the MessagePopup call below return; without it the test
            // would hang.
            box->button(QMessageBox::Ok)->click();
        });
    });
    EXPECT_EQ(MessagePopup("Sine Wave Error", text.c_str()), 0);
    // Shows that the timer's checks ran at all: had they not, lines would still be 0 and pass the
    // limit below.
    EXPECT_GT(widest, 0);
    // Three lines of text and the empty one after the last newline make four; a message broken in
    // the middle would need a fifth.
    EXPECT_LE(lines, 4);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Screenshots of the running demonstration (the README's come from here)

TEST(OperatorScreenshots, MainAndSinePanelsOfTheDemonstration)
{
    const auto dir = qt_test::output_dir();
    ProgramRun run;
    start_demo(run);
    // Saves one panel as an image. The handle is looked up at the time of the call, so the panel
    // has to be loaded by then.
    auto shoot = [&](int resource, const char* file) {
        const auto png = dir / file;
        // An image from an earlier run is removed first, so the file found afterwards was written
        // by this call.
        std::filesystem::remove(png);
        EXPECT_TRUE(run.view().save_screenshot(run.panel(resource)->handle, png.string()));
        EXPECT_TRUE(std::filesystem::exists(png)) << png;
    };
    run.when(
           "main panel", [&] { return run.ready(MAIN); },
           [&] {
               // Taken before the sine panel is opened, since the main panel is dimmed while a
               // dialog is up.
               shoot(MAIN, "main-panel.png");
               EXPECT_TRUE(activate_row(run.window(MAIN), "Waveform", "Sine"));
           })
        .when(
            "sine panel", [&] { return run.ready(SINE); },
            [&] {
                shoot(SINE, "sine-panel.png");
                EXPECT_TRUE(press_named(run.window(SINE), "Exit"));
            })
        .when(
            "main panel again", [&] { return run.gone(SINE) && run.ready(MAIN); },
            [&] { EXPECT_TRUE(press_named(run.window(MAIN), "Quit")); });
    EXPECT_EQ(run.run(), 0);
}

// The trigger panel of the README, as the demonstration opens it.
TEST(OperatorScreenshots, TriggerPanelOfTheDemonstration)
{
    const auto dir = qt_test::output_dir();
    ProgramRun run;
    start_demo(run);
    run.when(
           "main panel", [&] { return run.ready(MAIN); },
           [&] { EXPECT_TRUE(press_named(run.window(MAIN), "Trigger...")); })
        .when(
            "trigger panel", [&] { return run.ready(TRIGGER); },
            [&] {
                // The same order as in the test above: the old image goes first, and the panel is
                // left only after the new one is written.
                const auto png = dir / "trigger-panel.png";
                std::filesystem::remove(png);
                EXPECT_TRUE(run.view().save_screenshot(run.panel(TRIGGER)->handle, png.string()));
                EXPECT_TRUE(std::filesystem::exists(png)) << png;
                EXPECT_TRUE(press_named(run.window(TRIGGER), "Exit"));
            })
        .when(
            "main panel again", [&] { return run.gone(TRIGGER) && run.ready(MAIN); },
            [&] { EXPECT_TRUE(press_named(run.window(MAIN), "Quit")); });
    EXPECT_EQ(run.run(), 0);
}

}  // namespace

namespace {

// Every panel lists its groups in the one order of the layout rule.
TEST(PanelLayout, GroupsGoOutputThenShapeWithTheButtonRowLast)
{
    // Works on the descriptions alone; no view is attached and no panel is loaded.
    const auto file = qt_test::program_resources();
    ASSERT_TRUE(file);
    for (const userint::PanelDesc& pd : file->panels) {
        SCOPED_TRACE(pd.name);
        // Group names in order of first appearance, each once; controls without a group belong to
        // the panel body and are left out.
        std::vector<std::string> groups;
        for (const userint::CtrlDesc& cd : pd.controls)
            if (!cd.group.empty() &&
                std::find(groups.begin(), groups.end(), cd.group) == groups.end())
                groups.push_back(cd.group);
        // Gives end() for a group the panel does not have, so both groups are looked for before
        // their positions are compared: with Output, Timing, Shape the positions are 0 and 2.
        const auto at = [&](const char* g) { return std::find(groups.begin(), groups.end(), g); };
        if (at("Output") != groups.end() && at("Shape") != groups.end()) {
            EXPECT_LT(at("Output"), at("Shape"));
        }
        if (at("Buttons") != groups.end()) {
            // The list holds first appearances, so this asks that no new group starts after the
            // button row.
            EXPECT_EQ(groups.back(), "Buttons");
        }
    }
}

}  // namespace
