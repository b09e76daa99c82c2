// The scripted operator.
#include "fixture.h"

#include <gmock/gmock.h>

using namespace uitest;
using userint::script::Operator;
using userint::script::PopupRecord;
using userint::script::ScriptError;
using Kind = PopupRecord::Kind;
using testing::HasSubstr;

namespace {

class Script : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        // Attached before the panel is shown, so the operator is the view from the first panel on.
        tk().set_view(&op);
        panel = load_shown(TEST);
    }
    // Waits like the program's dialogs do, until `flag` is set.
    static void wait_for(const bool& flag)
    {
        // The flag is taken by reference because a callback sets it during the pump; a copy would
        // stay false. When the script cannot go on, the loop ends by a ScriptError thrown out of
        // ProcessSystemEvents.
        while (!flag)
            ProcessSystemEvents();
    }
    // The ScriptError text of `f`, or "" when it does not throw.
    static std::string error_of(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const ScriptError& e) {
            // Other exceptions are not caught and fail the test through gtest.
            return e.what();
        }
        return "";
    }

    // A member, so it is still alive when TearDown detaches it.
    Operator op;
    int panel = 0;
    bool done = false;
};

TEST_F(Script, DryScriptThrowsInsteadOfHanging)
{
    // Nothing in this test sets `done`, so the exception is the one way out of the loop.
    const std::string error = error_of([this] { wait_for(done); });
    EXPECT_THAT(error, HasSubstr("the program waits for the operator, but the script is empty"));
    EXPECT_THAT(error,
                HasSubstr("Displayed panels: TEST (5, handle " + std::to_string(panel) + ")"));
}

TEST_F(Script, WaitingForAPanelThatIsNotShownThrows)
{
    // A dimmed panel stays displayed, so the message has to tell dimmed and not displayed apart.
    SetPanelAttribute(panel, ATTR_DIMMED, 1);
    op.press(TEST, "TEST_BUTTON");
    EXPECT_THAT(error_of([this] { wait_for(done); }),
                HasSubstr("the next action is to press TEST_BUTTON of panel TEST (5), but panel "
                          "TEST (5) is dimmed"));
    // Empties the script, so the second half is judged by its own action alone.
    op.clear();
    op.press(DIALOG, "DIALOG_EXIT");
    // Panel 6 appears without a name, as it was not loaded in this test; the dimmed TEST panel is
    // still listed.
    EXPECT_THAT(error_of([this] { wait_for(done); }),
                HasSubstr("but panel 6 is not displayed. Displayed panels: TEST (5, handle " +
                          std::to_string(panel) + ", dimmed)"));
}

// The script is as empty as in DryScriptThrowsInsteadOfHanging, but ten pumps in a row have to be
// tolerated. The operator therefore may not give up at the first pump that finds nothing to do.
TEST_F(Script, ALoneRefreshIsNoWait)
{
    // A program may process events once to refresh its windows.
    for (int i = 0; i < 10; ++i)
        EXPECT_NO_THROW(ProcessSystemEvents());
}

TEST_F(Script, OneActionAtATime)
{
    // The callback of the first action sees the values of its moment.
    double seen = 0;
    hook() = [&](const Call& c) {
        if (c.control == TEST_BUTTON) {
            // Reads the control while the second action is still waiting in the script.
            GetCtrlVal(panel, TEST_DOUBLE, &seen);
            done = true;
        }
    };
    // The calls return the operator itself, so actions can be chained; they run in the order
    // written.
    op.press(TEST, "TEST_BUTTON").set(TEST, "TEST_DOUBLE", 5);
    wait_for(done);
    // 1.5 is the default from the resource file. A 5 would mean that the set had run before the
    // callback of the press.
    EXPECT_EQ(seen, 1.5);
    // wait_for stopped as soon as the press was handled, which leaves the set undone.
    EXPECT_EQ(op.pending_actions(), 1u);
}

TEST_F(Script, ControlActionsQueueTheirEvents)
{
    // The list is empty in the resource file. `choose` goes by value, so 8 will pick "y".
    ASSERT_EQ(InsertListItem(panel, TEST_LIST, -1, "x", 4), 0);
    ASSERT_EQ(InsertListItem(panel, TEST_LIST, -1, "y", 8), 0);
    bool seenText = false;
    hook() = [&](const Call& c) {
        // Waits for the commit, the later of the two events of the last action, so that the whole
        // sequence has arrived.
        if (c.control == TEST_TEXT && c.event == EVENT_COMMIT) seenText = true;
    };
    op.set(TEST, "TEST_DOUBLE", 50)  // coerced like a real entry
        .toggle(TEST, "TEST_SWITCH")
        .choose(TEST, "TEST_RING", 9)
        .choose(TEST, "TEST_LIST", 8)
        .press(TEST, "TEST_BUTTON")
        .set_text(TEST, "TEST_TEXT", "typed");
    wait_for(seenText);
    op.expect_finished();
    const int h = panel;
    // A changed value sends two events, first the change and then the commit. A button has no
    // value and sends the commit alone.
    EXPECT_EQ(calls(), (std::vector<Call>{{h, TEST_DOUBLE, EVENT_VAL_CHANGED},
                                          {h, TEST_DOUBLE, EVENT_COMMIT},
                                          {h, TEST_SWITCH, EVENT_VAL_CHANGED},
                                          {h, TEST_SWITCH, EVENT_COMMIT},
                                          {h, TEST_RING, EVENT_VAL_CHANGED},
                                          {h, TEST_RING, EVENT_COMMIT},
                                          {h, TEST_LIST, EVENT_VAL_CHANGED},
                                          {h, TEST_LIST, EVENT_COMMIT},
                                          {h, TEST_BUTTON, EVENT_COMMIT},
                                          {h, TEST_TEXT, EVENT_VAL_CHANGED},
                                          {h, TEST_TEXT, EVENT_COMMIT}}));
    double d = 0;
    int sw = 0, ring = 0, list = 0;
    char text[16];
    GetCtrlVal(panel, TEST_DOUBLE, &d);
    GetCtrlVal(panel, TEST_SWITCH, &sw);
    GetCtrlVal(panel, TEST_RING, &ring);
    GetCtrlVal(panel, TEST_LIST, &list);
    GetCtrlVal(panel, TEST_TEXT, text, sizeof text);
    // The 50 was cut to the control's maximum of 10 and not refused.
    EXPECT_EQ(d, 10.0);
    EXPECT_EQ(sw, 1);
    EXPECT_EQ(ring, 9);
    EXPECT_EQ(list, 8);
    EXPECT_STREQ(text, "typed");
}

TEST_F(Script, ActionsThatCannotBeDoneThrowNamingThem)
{
    // Used by the second case; the others fail for reasons that do not depend on it.
    SetCtrlAttribute(panel, TEST_BUTTON, ATTR_DIMMED, 1);
    struct Case {
        const char* name;
        std::function<void(Operator&)> script;
        std::string message;
    };
    // The script is filled without complaint, and the error comes once the action is due. The
    // message for the missing item is compared up to "operator input: ", which leaves the
    // toolkit's wording after it open.
    const Case cases[] = {
        {"no such control", [](Operator& o) { o.press(TEST, "TEST_BUTON"); },
         "cannot press TEST_BUTON of panel TEST (5): the panel has no such control"},
        {"dimmed control", [](Operator& o) { o.press(TEST, "TEST_BUTTON"); },
         "cannot press TEST_BUTTON of panel TEST (5): the control is dimmed"},
        {"press a numeric", [](Operator& o) { o.press(TEST, "TEST_DOUBLE"); },
         "cannot press TEST_DOUBLE of panel TEST (5): it is a numeric control; press takes "
         "buttons"},
        {"missing item", [](Operator& o) { o.choose(TEST, "TEST_RING", 4); },
         "cannot choose the item of value 4 in TEST_RING of panel TEST (5): operator input: "},
        {"set a ring", [](Operator& o) { o.set(TEST, "TEST_RING", 1); },
         "cannot set TEST_RING of panel TEST (5) to 1: it is a ring control; use choose"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty script, so the error can come only from its own action.
        op.clear();
        c.script(op);
        EXPECT_THAT(error_of([this] { wait_for(done); }), HasSubstr(c.message));
    }
}

TEST_F(Script, PopupsAreAnsweredFromTheScriptAndRecorded)
{
    // The file has to exist on disk: that decides between VAL_EXISTING_FILE_SELECTED and
    // VAL_NEW_FILE_SELECTED.
    const std::string existing = dir.write("wave.wav", "data");
    // Starts at a value that differs from the expected result, so a popup that was not reached is
    // noticed.
    int confirmed = -1;
    int fileResult = -1;
    char path[MAX_PATHNAME_LEN] = "";
    hook() = [&](const Call& c) {
        // The hook runs for events of other controls too, so it picks out the button.
        if (c.control != TEST_BUTTON) return;
        SetWaitCursor(1);
        SetWaitCursor(0);
        MessagePopup("Note", "Hello");
        confirmed = ConfirmPopup("Sure?", "Really");
        fileResult =
            FileSelectPopup("/data", "x.wav", "*.wav", "Load", VAL_LOAD_BUTTON, 0, 0, 1, 0, path);
        done = true;
    };
    // The popups open inside the callback of the press and take the next actions as their answers,
    // so the answers stand in the order in which the callback asks.
    op.press(TEST, "TEST_BUTTON").dismiss().answer(false).choose_file(existing);
    wait_for(done);
    op.expect_finished();
    // For a file popup the record holds the title and the file pattern, while the folder and the
    // default name are kept in file_requests.
    EXPECT_EQ(op.popups(), (std::vector<PopupRecord>{{Kind::Message, "Note", "Hello"},
                                                     {Kind::Confirm, "Sure?", "Really"},
                                                     {Kind::FileSelect, "Load", "*.wav"}}));
    ASSERT_EQ(op.file_requests().size(), 1u);
    EXPECT_EQ(op.file_requests()[0].directory, "/data");
    EXPECT_EQ(op.file_requests()[0].defaultSpec, "x.wav");
    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(fileResult, VAL_EXISTING_FILE_SELECTED);
    EXPECT_EQ(path, existing);
    EXPECT_EQ(op.cursor_changes(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(op.cursor_on());
}

TEST_F(Script, StatusLinesAreKeptOnThePanelAndRecordedInOrder)
{
    ASSERT_EQ(SetPanelStatusLine(panel, "Sine applied"), 0);
    // An empty text is a valid line, which clears the old one, and is recorded like the others.
    ASSERT_EQ(SetPanelStatusLine(panel, ""), 0);
    ASSERT_EQ(SetPanelStatusLine(panel, "Segment 1: 1000 points loaded"), 0);
    EXPECT_EQ(tk().panel(panel)->statusLine, "Segment 1: 1000 points loaded");
    using Line = userint::script::StatusLineRecord;
    EXPECT_EQ(op.status_lines(),
              (std::vector<Line>{
                  {TEST, "Sine applied"}, {TEST, ""}, {TEST, "Segment 1: 1000 points loaded"}}));
    // Bad handles and no text are refused and change nothing.
    EXPECT_EQ(SetPanelStatusLine(panel + 100, "x"), UIE_INVALID_PANEL);
    EXPECT_EQ(SetPanelStatusLine(panel, nullptr), UIE_NULL_ARGUMENT);
    // Still the three from above: the two refused calls added no record.
    EXPECT_EQ(op.status_lines().size(), 3u);
    op.clear();
    EXPECT_TRUE(op.status_lines().empty());
}

TEST_F(Script, FileSelectionResults)
{
    // One character for the slash plus MAX_PATHNAME_LEN more, which cannot fit a buffer of
    // MAX_PATHNAME_LEN with its closing zero.
    const std::string tooLong = "/" + std::string(MAX_PATHNAME_LEN, 'a');
    struct Case {
        const char* name;
        std::function<void(Operator&)> answer;
        int result;
        std::string path;
    };
    const Case cases[] = {
        {"new file", [&](Operator& o) { o.choose_file((dir.path() / "new.wav").string()); },
         VAL_NEW_FILE_SELECTED, (dir.path() / "new.wav").string()},
        {"cancelled", [](Operator& o) { o.cancel_file(); }, VAL_NO_FILE_SELECTED, ""},
        {"path too long for the buffer", [&](Operator& o) { o.choose_file(tooLong); },
         VAL_NO_FILE_SELECTED, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        op.clear();
        c.answer(op);
        // Starts with text in it, so the empty path expected for a cancelled or failed choice
        // shows that the buffer was cleared.
        char path[MAX_PATHNAME_LEN] = "old";
        EXPECT_EQ(FileSelectPopup("", "", "*.wav", "Load", VAL_LOAD_BUTTON, 0, 0, 1, 0, path),
                  c.result);
        EXPECT_EQ(std::string(path), c.path);
    }
    // Reads the error left by the last case, so the one with the long path has to stay last in the
    // table.
    EXPECT_THAT(userint::last_error(), HasSubstr("longer than"));
}

TEST_F(Script, UnansweredPopupThrows)
{
    hook() = [&](const Call& c) {
        if (c.control == TEST_BUTTON) MessagePopup("Range Error", "Too high");
    };
    op.press(TEST, "TEST_BUTTON");
    // The exception starts in MessagePopup, inside the callback, and passes through the event pump
    // up to wait_for.
    EXPECT_THAT(
        error_of([this] { wait_for(done); }),
        HasSubstr(
            "the message popup \"Range Error\" (\"Too high\") has no answer: the script is empty"));
    // The wrong kind of answer is no answer.
    op.clear();
    // A yes answers a confirm popup, so the message popup may not use it.
    op.press(TEST, "TEST_BUTTON").answer(true);
    EXPECT_THAT(error_of([this] { wait_for(done); }),
                HasSubstr("has no answer: the next action is to answer yes to a confirm popup"));
    // The clear above dropped the record of the first run, so this one belongs to the second.
    EXPECT_EQ(op.popups().size(), 1u) << "recorded before the answer is looked for";
}

TEST_F(Script, AutoDismissAnswersMessagesOnly)
{
    op.set_auto_dismiss(true);
    EXPECT_EQ(MessagePopup("A", "a"), 0);
    op.dismiss();
    // Would pass without the scripted dismiss too; the count on the next line shows that it was
    // used.
    EXPECT_EQ(MessagePopup("B", "b"), 0);
    EXPECT_EQ(op.pending_actions(), 0u) << "a scripted dismiss is still used up";
    EXPECT_EQ(op.popups().size(), 2u);
    // A question needs an answer from the script, even with auto dismiss on.
    EXPECT_THROW(ConfirmPopup("C", "c"), ScriptError);
}

TEST_F(Script, LeftoverActionsAreNamed)
{
    op.press(TEST, "TEST_BUTTON").dismiss().choose_file("/x.wav");
    // Ends the wait at the press, which opens no popup, so the two answers stay in the script.
    hook() = [&](const Call&) { done = true; };
    wait_for(done);
    EXPECT_EQ(error_of([this] { op.expect_finished(); }),
              "scripted operator: 2 action(s) left over: dismiss a message popup; choose the file "
              "\"/x.wav\"");
    op.clear();
    EXPECT_NO_THROW(op.expect_finished());
}

TEST_F(Script, StepsRunInTheirTurnAndDelayReturnsAtOnce)
{
    std::vector<std::string> order;
    hook() = [&](const Call& c) {
        order.push_back("callback " + std::to_string(c.control));
        if (c.control == TEST_BUTTON) done = true;
    };
    // A step is an action like the others: it waits for its turn and runs before the toggle.
    op.call([&] { order.push_back("step"); })
        .toggle(TEST, "TEST_TOGGLE")
        .press(TEST, "TEST_BUTTON");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Delay(60.0), 0);
    // The bound lies well below the 60 seconds asked for, yet leaves room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    wait_for(done);
    // The toggle, control 14, appears twice because it sends a change and a commit; the button,
    // control 10, sends just the commit.
    EXPECT_EQ(order,
              (std::vector<std::string>{"step", "callback 14", "callback 14", "callback 10"}));
}

TEST_F(Script, DelaysAreRecordedInOrderAndNotWaitedOut)
{
    // A panel pausing between steps, as a sweep does.
    hook() = [&](const Call& c) {
        if (c.control != TEST_BUTTON) return;
        EXPECT_EQ(Delay(0.25), 0);
        EXPECT_EQ(Delay(42.0), 0);
        EXPECT_LT(Delay(-1.0), 0);  // refused, so not recorded
        EXPECT_EQ(Delay(0.0), 0);
        done = true;
    };
    // Two presses, so the callback runs twice and the second set of delays must follow the first.
    op.press(TEST, "TEST_BUTTON").press(TEST, "TEST_BUTTON");
    const auto start = std::chrono::steady_clock::now();
    wait_for(done);
    EXPECT_EQ(op.delays(), (std::vector<double>{0.25, 42.0, 0.0}));
    // Lowers the flag so that the second wait runs until the second press is handled.
    done = false;
    wait_for(done);
    EXPECT_EQ(op.delays(), (std::vector<double>{0.25, 42.0, 0.0, 0.25, 42.0, 0.0}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    op.clear();
    EXPECT_TRUE(op.delays().empty());
}

TEST_F(Script, KeepPaintedFeedsNoAction)
{
    // A blocking call keeping the windows painted is no chance to act.
    op.press(TEST, "TEST_BUTTON");
    userint::keep_painted();
    // The press is still in the script. An ordinary pump would have let the operator act on it.
    EXPECT_EQ(op.pending_actions(), 1u);
    EXPECT_FALSE(tk().events_pending());
    EXPECT_TRUE(calls().empty());
}

TEST(ScriptView, OperatorLeavesTheToolkitWhenDestroyed)
{
    {
        // The block ends the operator's life while it is still the view; its destructor has to
        // detach it, or the toolkit would keep a dangling pointer.
        Operator op;
        tk().set_view(&op);
    }
    EXPECT_EQ(tk().view(), nullptr);
}

}  // namespace

// The busy tick: called as each Delay starts and ends, reading the
// operator's clock, which moves only by the delays; a blocking call's
// keep_painted ticks at most once per tick interval of that clock.
namespace busy_tick_test {
// set_busy_tick takes a plain function here, so the times are kept outside the fixture.
std::vector<double> ticks;
void note_tick() { ticks.push_back(Timer()); }
}  // namespace busy_tick_test

TEST_F(Script, BusyTickFollowsTheOperatorsClock)
{
    using busy_tick_test::ticks;
    ticks.clear();
    userint::set_busy_tick(busy_tick_test::note_tick);
    // Times are compared with this reading, so the clock need not start at zero.
    const double start = Timer();
    EXPECT_EQ(Delay(10.0), 0);
    EXPECT_EQ(Delay(1.5), 0);
    // Two delays, each with a tick at its start and its end: at 0 and 10, then at 10 and 11.5
    // seconds.
    ASSERT_EQ(ticks.size(), 4u);
    EXPECT_DOUBLE_EQ(ticks[0] - start, 0.0);
    EXPECT_DOUBLE_EQ(ticks[1] - start, 10.0);
    EXPECT_DOUBLE_EQ(ticks[3] - start, 11.5);

    ticks.clear();
    for (int i = 0; i < 5; ++i)
        userint::keep_painted();
    EXPECT_EQ(ticks.size(), 1u) << "the clock did not move: one tick";
    // Moves the clock on by half a second. The delay's own ticks are cleared next, so the one
    // counted below comes from keep_painted.
    EXPECT_EQ(Delay(0.5), 0);
    ticks.clear();
    userint::keep_painted();
    EXPECT_EQ(ticks.size(), 1u) << "half a second later: a tick again";

    // A null pointer turns the tick off, here for the last checks and also for the tests that
    // follow.
    userint::set_busy_tick(nullptr);
    ticks.clear();
    EXPECT_EQ(Delay(1.0), 0);
    userint::keep_painted();
    EXPECT_TRUE(ticks.empty());
}
