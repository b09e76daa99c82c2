// The event pump: when callbacks run, which events are dropped, nested
// waits and the event loop.
#include "fixture.h"

using namespace uitest;
using userint::script::Operator;

namespace {

// A view that reports how it was pumped and can post events when pumped.
class PumpView : public QuietView {
public:
    // Every requested wait in order, so a test can check both how often the view was pumped and
    // for how long each time.
    std::vector<std::chrono::milliseconds> waits;
    std::function<void()> onPump;
    void pump(std::chrono::milliseconds maxWait) override
    {
        waits.push_back(maxWait);
        if (onPump) onPump();
    }
};

class Events : public ToolkitTest {};

// Posting only queues. The callbacks run in posting order on the next ProcessSystemEvents, and a
// further call finds nothing left to deliver.
TEST_F(Events, CallbacksRunOnlyInsideProcessSystemEvents)
{
    const int h = load_shown(TEST);
    tk().post_event(h, TEST_BUTTON, EVENT_COMMIT);
    tk().post_event(h, TEST_SWITCH, EVENT_VAL_CHANGED);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(tk().events_pending());
    ProcessSystemEvents();
    EXPECT_EQ(calls(), (std::vector<Call>{{h, TEST_BUTTON, EVENT_COMMIT},
                                          {h, TEST_SWITCH, EVENT_VAL_CHANGED}}));
    EXPECT_FALSE(tk().events_pending());
    ProcessSystemEvents();
    EXPECT_EQ(calls().size(), 2u) << "each event once";
}

// One row of the table below. after_post runs between posting and dispatch, and delivered says
// whether the callback is still expected.
struct DropCase {
    const char* name;
    int control;
    std::function<void(int panel)> after_post;
    bool delivered;
};

TEST_F(Events, EventsAreCheckedWhenDispatched)
{
    // The "usable" row is the counter-check: it changes nothing and must be delivered, so the
    // other rows cannot pass merely because no event ever arrives.
    const DropCase cases[] = {
        {"usable", TEST_BUTTON, [](int) {}, true},
        {"panel hidden", TEST_BUTTON, [](int p) { HidePanel(p); }, false},
        {"panel dimmed", TEST_BUTTON, [](int p) { SetPanelAttribute(p, ATTR_DIMMED, 1); }, false},
        {"control dimmed", TEST_BUTTON,
         [](int p) { SetCtrlAttribute(p, TEST_BUTTON, ATTR_DIMMED, 1); }, false},
        {"control hidden", TEST_BUTTON,
         [](int p) { SetCtrlAttribute(p, TEST_BUTTON, ATTR_VISIBLE, 0); }, false},
        {"panel discarded", TEST_BUTTON, [](int p) { DiscardPanel(p); }, false},
        {"no callback", TEST_PLAIN, [](int) {}, false},
        {"no such control", 99, [](int) {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one test body, so SetUp does not run between them. The reset and the
        // clear keep a hidden panel or a recorded call of one row out of the next.
        tk().reset();
        calls().clear();
        const int h = load_shown(TEST);
        tk().post_event(h, c.control, EVENT_COMMIT);
        c.after_post(h);
        ProcessSystemEvents();
        EXPECT_EQ(calls().size(), c.delivered ? 1u : 0u);
        // A dropped event is consumed, not kept for a time when its control becomes usable again.
        EXPECT_FALSE(tk().events_pending());
    }
}

TEST_F(Events, EventsPostedByACallbackWaitForTheNextCall)
{
    const int h = load_shown(TEST);
    // The hook posts only for the button, so the switch callback does not post again and the chain
    // ends after two calls. If events posted by a callback were taken in the same pass, the first
    // count would be 2 instead of 1.
    hook() = [h](const Call& c) {
        if (c.control == TEST_BUTTON) tk().post_event(h, TEST_SWITCH, EVENT_VAL_CHANGED);
    };
    tk().post_event(h, TEST_BUTTON, EVENT_COMMIT);
    ProcessSystemEvents();
    EXPECT_EQ(calls().size(), 1u);
    ProcessSystemEvents();
    EXPECT_EQ(calls().size(), 2u);
}

// The activity hook: once per call that handed events over, after their
// callbacks (so it sees what they changed), and as panels come and go; never
// while idle.
namespace activity_test {
int notices = 0;
std::size_t callsSeen = 0;
// Besides counting, it notes how many callbacks had been recorded when the hook ran. A value of 2
// after a batch of two proves the hook came after both.
void note() { ++notices, callsSeen = calls().size(); }
}  // namespace activity_test

TEST_F(Events, ActivityHookRunsOncePerBatchAndAsPanelsComeAndGo)
{
    using activity_test::notices;
    const int h = load_shown(TEST);
    // The counter is cleared after the panel is loaded, so showing it is not counted. From here
    // the count goes 0 while idle, 1 for the batch of two events, still 1 when idle again, then 2,
    // 3 and 4 for hide, display and discard.
    notices = 0;
    userint::Toolkit::instance().set_activity_hook(activity_test::note);
    ProcessSystemEvents();
    EXPECT_EQ(notices, 0) << "idle";
    tk().post_event(h, TEST_BUTTON, EVENT_COMMIT);
    tk().post_event(h, TEST_SWITCH, EVENT_VAL_CHANGED);
    ProcessSystemEvents();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(activity_test::callsSeen, 2u) << "after both callbacks";
    ProcessSystemEvents();
    EXPECT_EQ(notices, 1) << "idle again";
    HidePanel(h);
    EXPECT_EQ(notices, 2);
    DisplayPanel(h);
    EXPECT_EQ(notices, 3);
    DiscardPanel(h);
    EXPECT_EQ(notices, 4);
    const int again = load_shown(TEST);
    // The panel was loaded with the hook still set, so the count is cleared again before the hook
    // is removed. What remains must stay 0 even though an event is delivered.
    notices = 0;
    userint::Toolkit::instance().set_activity_hook(nullptr);
    tk().post_event(again, TEST_BUTTON, EVENT_COMMIT);
    ProcessSystemEvents();
    EXPECT_EQ(notices, 0);
}

// What a view reports while it holds input (the program waits) is gone for
// good: neither the value nor the event is taken once the hold ends.
TEST_F(Events, InputReportedWhileHeldIsDropped)
{
    const int h = load_shown(TEST);
    tk().hold_input(true);
    // A negative result tells the view that the value was refused. Posting an event gives no such
    // result, so the test looks at events_pending instead.
    EXPECT_LT(tk().operator_set_text(h, TEST_TEXT, "typed while waiting"), 0);
    EXPECT_LT(tk().operator_set_number(h, TEST_SWITCH, 1), 0);
    tk().post_event(h, TEST_BUTTON, EVENT_COMMIT);
    EXPECT_FALSE(tk().events_pending());
    tk().hold_input(false);
    ProcessSystemEvents();
    EXPECT_TRUE(calls().empty());
    char text[64] = {};
    // Starting at -1 shows that the 0 checked below was really read from the switch and is not a
    // leftover of the initialisation.
    int on = -1;
    GetCtrlVal(h, TEST_TEXT, text, sizeof text);
    GetCtrlVal(h, TEST_SWITCH, &on);
    EXPECT_STREQ(text, "hello");
    EXPECT_EQ(on, 0);

    // The same input is accepted once the hold is over. Setting the number queues no event by
    // itself, so the button commit is the only call recorded.
    EXPECT_EQ(tk().operator_set_number(h, TEST_SWITCH, 1), 0);
    tk().post_event(h, TEST_BUTTON, EVENT_COMMIT);
    ProcessSystemEvents();
    EXPECT_EQ(calls(), (std::vector<Call>{{h, TEST_BUTTON, EVENT_COMMIT}}));
}

TEST_F(Events, IdleCallLetsTheViewWait)
{
    PumpView view;
    tk().set_view(&view);
    // With nothing queued the view is pumped twice: first with a zero wait to collect what is
    // already there, then with idle_wait so that an idle program does not spin.
    ProcessSystemEvents();
    EXPECT_EQ(view.waits, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(0),
                                                                  userint::Toolkit::idle_wait}));

    // An event the view queues at once is handled in the same call, without waiting.
    const int h = load_shown(TEST);
    view.waits.clear();
    view.onPump = [h, &view] {
        view.onPump = nullptr;
        tk().post_event(h, TEST_BUTTON, EVENT_COMMIT);
    };
    ProcessSystemEvents();
    // The zero-wait pump already brought an event, so the second, waiting pump is left out.
    EXPECT_EQ(view.waits, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(0)});
    EXPECT_EQ(calls().size(), 1u);
}

// ---------------------------------------------------------------------------
// A dialog waiting in a nested loop, as the program's openers do.

int dialog_handle = 0;
// Shared by the opener and the exit callback: open_dialog clears it and loops on it, dialog_exit
// sets it.
int close_dialog = 0;
int applied_value = -1;

// Runs the whole life of the dialog inside one callback. The parent stays dimmed during the wait,
// so its events are dropped, and it is usable again before the dialog is discarded.
int open_dialog(int panel, int control, int event, void*, int, int)
{
    calls().push_back({panel, control, event});
    if (event != EVENT_COMMIT) return 0;
    dialog_handle = LoadPanel(0, "test.uir", DIALOG);
    DisplayPanel(dialog_handle);
    SetPanelAttribute(panel, ATTR_DIMMED, 1);
    // Cleared before each wait, since an earlier dialog leaves it at 1 and the loop would then end
    // without handling a single event.
    close_dialog = 0;
    while (!close_dialog)
        ProcessSystemEvents();
    SetPanelAttribute(panel, ATTR_DIMMED, 0);
    DiscardPanel(dialog_handle);
    return 0;
}

int dialog_apply(int panel, int control, int event, void*, int, int)
{
    calls().push_back({panel, control, event});
    GetCtrlVal(panel, DIALOG_VALUE, &applied_value);
    return 0;
}

// Sets only the flag. The panel is discarded by open_dialog after this callback has returned, so
// it still exists while its own callback runs.
int dialog_exit(int panel, int control, int event, void*, int, int)
{
    calls().push_back({panel, control, event});
    if (event == EVENT_COMMIT) close_dialog = 1;
    return 0;
}

// The 3 becomes the return value of the RunUserInterface call that this quit ends.
int quit_with_3(int panel, int control, int event, void*, int, int)
{
    calls().push_back({panel, control, event});
    if (event == EVENT_COMMIT) QuitUserInterface(3);
    return 0;
}

class NestedWaits : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        // The functions are bound by name before a test loads its panel. A test may bind a name
        // again, as QuitEndsTheInnermostLoop does with open_dialog.
        use_callbacks({{"open_dialog", open_dialog},
                       {"dialog_apply", dialog_apply},
                       {"dialog_exit", dialog_exit},
                       {"quit_with_3", quit_with_3}});
        applied_value = -1;
        // The scripted operator acts as the view, so its queued actions are played when the
        // toolkit pumps, also from within a nested wait.
        tk().set_view(&op);
    }
    Operator op;
};

TEST_F(NestedWaits, DialogCallbacksRunInsideTheOpenersWait)
{
    const int main = load_shown(TEST);
    // The first press enters open_dialog, and everything up to DIALOG_EXIT is played inside its
    // loop. TEST_QUIT works only because the parent has been undimmed by then.
    op.press(TEST, "TEST_OPEN")
        .set(DIALOG, "DIALOG_VALUE", 42)
        // The parent is dimmed while the dialog waits: its events are dropped.
        .call([main] { tk().post_event(main, TEST_BUTTON, EVENT_COMMIT); })
        .press(DIALOG, "DIALOG_APPLY")
        .press(DIALOG, "DIALOG_EXIT")
        .press(TEST, "TEST_QUIT");
    EXPECT_EQ(RunUserInterface(), 3);
    op.expect_finished();

    const int dlg = dialog_handle;
    // Setting a value yields two events, a change and then a commit, while a press yields one
    // commit. The event posted to TEST_BUTTON is missing because the parent was dimmed.
    EXPECT_EQ(calls(), (std::vector<Call>{{main, TEST_OPEN, EVENT_COMMIT},
                                          {dlg, DIALOG_VALUE, EVENT_VAL_CHANGED},
                                          {dlg, DIALOG_VALUE, EVENT_COMMIT},
                                          {dlg, DIALOG_APPLY, EVENT_COMMIT},
                                          {dlg, DIALOG_EXIT, EVENT_COMMIT},
                                          {main, TEST_QUIT, EVENT_COMMIT}}));
    EXPECT_EQ(applied_value, 42);
    EXPECT_EQ(tk().panel(dlg), nullptr);
    EXPECT_FALSE(tk().panel(main)->dimmed);
}

int inner_result = 0;

// Starts a second event loop inside a callback of the first and keeps its result, so a test can
// tell which of the two loops a quit has ended.
int run_inner_loop(int panel, int control, int event, void*, int, int)
{
    calls().push_back({panel, control, event});
    if (event == EVENT_COMMIT) inner_result = RunUserInterface();
    return 0;
}

TEST_F(NestedWaits, QuitEndsTheInnermostLoop)
{
    use_callbacks({{"open_dialog", run_inner_loop}, {"quit_with_3", quit_with_3}});
    load_shown(TEST);
    inner_result = 0;
    // TEST_OPEN enters the inner loop and TEST_QUIT ends it with 3. The outer loop carries on
    // until the last action quits it with 8.
    op.press(TEST, "TEST_OPEN").press(TEST, "TEST_QUIT").call([] { QuitUserInterface(8); });
    EXPECT_EQ(RunUserInterface(), 8);
    EXPECT_EQ(inner_result, 3);
    op.expect_finished();
}

TEST_F(Events, QuitBeforeTheLoopEndsItAtOnce)
{
    // A quit issued while no loop is running is remembered, and the next RunUserInterface returns
    // its code.
    QuitUserInterface(5);
    EXPECT_EQ(RunUserInterface(), 5);
}

TEST_F(Events, LoopWithNothingToWaitForReturns)
{
    // No view and nothing queued: nothing could ever end the loop.
    EXPECT_EQ(RunUserInterface(), UIE_NO_VIEW);
    EXPECT_FALSE(userint::last_error().empty());
}

TEST_F(Events, WithoutAViewPopupsAreRefused)
{
    // The buffer starts as "old" so that the empty string checked below proves the refused file
    // popup cleared it.
    char path[MAX_PATHNAME_LEN] = "old";
    EXPECT_EQ(MessagePopup("T", "x"), UIE_NO_VIEW);
    // A refused confirmation returns 0 rather than an error code, so a caller that tests for yes
    // does not go ahead.
    EXPECT_EQ(ConfirmPopup("T", "x"), 0);
    EXPECT_EQ(FileSelectPopup("", "*.wav", "*.wav", "T", VAL_LOAD_BUTTON, 0, 0, 1, 0, path),
              UIE_NO_VIEW);
    EXPECT_STREQ(path, "");
    // The wait cursor and delays need no view. Only the negative delay is refused, and that
    // because of its value.
    EXPECT_EQ(SetWaitCursor(1), 0);
    EXPECT_EQ(Delay(0.001), 0);
    EXPECT_EQ(Delay(-1), UIE_INVALID_VALUE);
}

}  // namespace
