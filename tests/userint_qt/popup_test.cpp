// Popups of the real program as the operator meets them: destructive
// questions wait on No, driver errors carry the error icon and messages the
// information icon.
#include "program_run.h"
#include "qt_support.h"

#include "kx7468fp.h"
#include "report_error.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

using qt_test::activate_row;
using qt_test::modal_box;
using qt_test::press_named;
using qt_test::ProgramRun;
using qt_test::start_demo;

// One way from the main panel to a destructive question. The mode and button strings are matched
// against accessible names and title against the message box's window title, so a caption changed
// in the program must be changed here too.
struct Question {
    const char* title;
    const char* text;
    const char* mode;  // function-mode row that opens the first dialog
    int dialog;
    const char* button;  // pressed on it
    int inner;           // a second dialog it opens first (0: none)
    const char* innerButton;
};

const Question kQuestions[] = {
    {"Reset Counter", "Do you really want to reset counter?", "COUNTER", COUNTER, "Reset Counter",
     0, nullptr},
    {"Delete sequence", "Do you really want to delete the entire sequence?", "SEQUENCE", SEQ,
     "Delete Sequence", 0, nullptr},
    {"DELETE ALL SEGMENTS?", "Are you sure you want all segments to be deleted?", "ARBITRARY", ARB,
     "Delete Segments...", DELSEG, "Delete All..."},
};

// A key needs a widget to receive it, so a window without a focus widget gets it directly. The
// window must not be null; the steps call this only after ready() has found it.
QWidget* focus_of(QWidget* window)
{
    return window->focusWidget() ? window->focusWidget() : window;
}

// Each question is asked in a program run of its own. The steps are merely queued here and play
// inside run.run(), while q and last, which they capture by reference, are still alive.
TEST(OperatorPopups, DestructiveQuestionsWaitOnNoAndReturnAnswersNo)
{
    for (const Question& q : kQuestions) {
        SCOPED_TRACE(q.title);
        ProgramRun run;
        start_demo(run);
        // The dialog that asks the question: DELSEG for the segments row, q.dialog for the rows
        // whose inner is 0.
        const int last = q.inner ? q.inner : q.dialog;
        run.when(
               "main panel", [&] { return run.ready(MAIN); },
               [&] { EXPECT_TRUE(activate_row(run.window(MAIN), "Function mode", q.mode)); })
            .when(
                "dialog", [&] { return run.ready(q.dialog); },
                [&] { EXPECT_TRUE(press_named(run.window(q.dialog), q.button)); });
        if (q.inner)
            run.when(
                "inner dialog", [&] { return run.ready(q.inner); },
                [&] { EXPECT_TRUE(press_named(run.window(q.inner), q.innerButton)); });
        run.when(
               "question", [&] { return modal_box(q.title) != nullptr; },
               [&] {
                   QMessageBox* box = modal_box(q.title);
                   EXPECT_EQ(box->text(), q.text);
                   EXPECT_EQ(box->icon(), QMessageBox::Question);
                   // Both the default button and the focus must be on No, since either can decide
                   // what Return presses.
                   EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
                   EXPECT_EQ(box->focusWidget(), box->button(QMessageBox::No));
                   // The key goes to whatever has the focus, so the answer comes from the box's
                   // own state and not from a button named here.
                   qt_test::press_key(box->focusWidget(), Qt::Key_Return);
               })
            .when(
                "answered",
                [&] { return QApplication::activeModalWidget() == nullptr && run.ready(last); },
                [&] { qt_test::press_key(focus_of(run.window(last)), Qt::Key_Escape); });
        // Escape has closed just the inner dialog, so the outer one needs its own. The segments
        // row goes ARB, DELSEG, question, DELSEG, ARB, main panel.
        if (q.inner)
            run.when(
                "first dialog again", [&] { return run.gone(q.inner) && run.ready(q.dialog); },
                [&] { qt_test::press_key(focus_of(run.window(q.dialog)), Qt::Key_Escape); });
        run.when(
            "main panel again", [&] { return run.gone(q.dialog) && run.ready(MAIN); },
            [&] { EXPECT_TRUE(press_named(run.window(MAIN), "Quit")); });
        // run() also records a failure when steps are left over, so a question that is never asked
        // cannot pass unnoticed.
        EXPECT_EQ(run.run(), 0);
    }
}

TEST(OperatorPopups, OtherQuestionsStillWaitOnYes)
{
    ProgramRun run;
    // Proof that the step ran. After the run it is compared with null and not dereferenced, as the
    // box may be gone by then.
    QMessageBox* seen = nullptr;
    run.when(
        "demonstration question", [] { return modal_box("No 7468's Found") != nullptr; },
        [&] {
            seen = modal_box("No 7468's Found");
            EXPECT_EQ(seen->defaultButton(), seen->button(QMessageBox::Yes));
            // Declining the demonstration ends the program, so this one step is the whole run.
            EXPECT_TRUE(press_named(seen, "No"));
        });
    EXPECT_EQ(run.run(), 0);
    EXPECT_NE(seen, nullptr);
}

// The icon each popup is shown with, seen from inside its own event loop.
QMessageBox::Icon icon_of_next_popup(const std::function<void()>& show, const QString& title)
{
    // Stays NoIcon when no box of that title is found, which matches neither of the icons expected
    // below.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // show() blocks in the popup's own event loop, so the look inside has to be queued before it.
    // The second timer gives the box 20 ms to come up.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(20, [&] {
            QMessageBox* box = modal_box(title);
            if (!box) return;
            icon = box->icon();
            // Ends the popup's loop, which lets show() return and the icon be read.
            box->button(QMessageBox::Ok)->click();
        });
    });
    show();
    return icon;
}

TEST(OperatorPopups, ErrorsCarryTheErrorIconAndMessagesTheInformationIcon)
{
    ProgramRun run;  // the view, with no program running
    EXPECT_EQ(
        icon_of_next_popup([] { ReportError("Sine Wave Error", "programming sine wave", -1); },
                           "Sine Wave Error"),
        QMessageBox::Critical);
    EXPECT_EQ(icon_of_next_popup([] { MessagePopup("Sequence Error", "Step 5 is above 4"); },
                                 "Sequence Error"),
              QMessageBox::Information);
}

}  // namespace
