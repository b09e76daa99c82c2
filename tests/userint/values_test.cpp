// Control values, attributes, lists and rings.
#include "fixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

using namespace uitest;

namespace {

using Input = std::variant<int, short, unsigned short, unsigned int, double, std::string>;
using Value = std::variant<double, std::string>;

// Calls SetCtrlVal with the type the case holds, so an int, a short and a double each go in as
// themselves and are not first widened to double. Text is passed as a C string, which needs the
// compile-time branch.
int set(int panel, int control, const Input& in)
{
    return std::visit(
        [&](const auto& v) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                return SetCtrlVal(panel, control, v.c_str());
            else
                return SetCtrlVal(panel, control, v);
        },
        in);
}

// Asks for a number first and falls back to text when that is refused, so one helper serves both
// kinds of control. If the text read fails as well, the test fails and "untouched" comes back.
Value get(int panel, int control)
{
    double d = -12345;
    if (GetCtrlVal(panel, control, &d) == 0) return d;
    char text[64] = "untouched";
    EXPECT_EQ(GetCtrlVal(panel, control, text, sizeof text), 0) << userint::last_error();
    return std::string(text);
}

// One row of the set table: what is written to which control, the status expected, and the value
// read back afterwards. For a refused input that last value is the one from the resource file.
struct SetCase {
    const char* name;
    int control;
    Input input;
    int status;
    Value after;  // the control's value after the call
};

// Each test starts with a freshly loaded TEST panel. The base SetUp has to be called by hand
// because this override hides it, and it runs before the load.
class Values : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        panel = load(TEST);
    }
    // The handle of the loaded panel; 0 is not a valid handle.
    int panel = 0;
};

TEST_F(Values, SetThenGetConvertsAndCoerces)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Out-of-range numbers are clamped and still return 0, while NaN, a wrong type or a ring value
    // without an item is refused. For instance 20.0 into TEST_DOUBLE is stored as its maximum
    // 10.0, and -2.5 into TEST_SHORT rounds away from zero to -3. A ring does not round: 4.5 is
    // refused although 5 is an item.
    const SetCase cases[] = {
        {"double in range", TEST_DOUBLE, 3.25, 0, 3.25},
        {"double above max", TEST_DOUBLE, 20.0, 0, 10.0},
        {"int below min", TEST_DOUBLE, -11, 0, -10.0},
        {"NaN refused", TEST_DOUBLE, nan, UIE_INVALID_VALUE, 1.5},
        {"text into numeric", TEST_DOUBLE, std::string("3"), UIE_TYPE_MISMATCH, 1.5},
        {"double rounds up", TEST_SHORT, 2.5, 0, 3.0},
        {"double rounds down", TEST_SHORT, -2.4, 0, -2.0},
        {"negative half rounds away", TEST_SHORT, -2.5, 0, -3.0},
        {"rounding stays in range", TEST_SHORT, 100.4, 0, 100.0},
        {"short above max", TEST_SHORT, short{1000}, 0, 100.0},
        {"char clamps to type", TEST_CHAR, 300, 0, 127.0},
        {"char clamps below", TEST_CHAR, -300.0, 0, -128.0},
        {"ushort takes no negative", TEST_USHORT, -5, 0, 0.0},
        {"ushort above type", TEST_USHORT, 70000u, 0, 65535.0},
        {"ushort from ushort", TEST_USHORT, static_cast<unsigned short>(65535), 0, 65535.0},
        {"text", TEST_TEXT, std::string("abc"), 0, std::string("abc")},
        {"number into text", TEST_TEXT, 5, UIE_TYPE_MISMATCH, std::string("hello")},
        {"text indicator", TEST_NOTE, std::string("shown"), 0, std::string("shown")},
        {"int indicator rounds", TEST_LEVEL, 2.7, 0, 3.0},
        {"switch non-zero is 1", TEST_SWITCH, 5, 0, 1.0},
        {"switch negative is 1", TEST_SWITCH, -0.5, 0, 1.0},
        {"toggle on", TEST_TOGGLE, 1, 0, 1.0},
        {"ring picks item", TEST_RING, 9, 0, 9.0},
        {"ring from double", TEST_RING, 1.0, 0, 1.0},
        {"ring without item", TEST_RING, 4, UIE_INVALID_VALUE, 5.0},
        {"ring between items", TEST_RING, 4.5, UIE_INVALID_VALUE, 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset and reload give each case the file's values again. Without them the refused
        // NaN would find -10.0 from the row before instead of 1.5.
        tk().reset();
        panel = load(TEST);
        EXPECT_EQ(set(panel, c.control, c.input), c.status) << userint::last_error();
        // Comparing variants checks the kind as well as the content, so a number never equals a
        // text.
        EXPECT_EQ(get(panel, c.control), c.after);
    }
}

TEST_F(Values, ControlsWithoutValueRefuseBoth)
{
    // A button and a label hold no value, so both the numeric and the text calls must fail by
    // type, in either direction.
    for (int control : {TEST_BUTTON, TEST_LABEL}) {
        SCOPED_TRACE(control);
        double d = 42;
        char text[8] = "keep";
        EXPECT_EQ(SetCtrlVal(panel, control, 1), UIE_TYPE_MISMATCH);
        EXPECT_EQ(SetCtrlVal(panel, control, "x"), UIE_TYPE_MISMATCH);
        EXPECT_EQ(GetCtrlVal(panel, control, &d), UIE_TYPE_MISMATCH);
        EXPECT_EQ(GetCtrlVal(panel, control, text, sizeof text), UIE_TYPE_MISMATCH);
        // A refused read must leave the caller's variables as they were, hence the recognisable
        // starting values.
        EXPECT_EQ(d, 42);
        EXPECT_STREQ(text, "keep");
    }
}

TEST_F(Values, GetConvertsToTheCallersType)
{
    // -2.6 is rounded to -3 for the signed targets, not cut to -2.
    ASSERT_EQ(SetCtrlVal(panel, TEST_DOUBLE, -2.6), 0);
    int i = 0;
    short s = 0;
    // The unsigned outputs start at 7 so that the expected 0 proves they were written.
    unsigned short us = 7;
    unsigned int ui = 7;
    signed char ch = 0;
    EXPECT_EQ(GetCtrlVal(panel, TEST_DOUBLE, &i), 0);
    EXPECT_EQ(GetCtrlVal(panel, TEST_DOUBLE, &s), 0);
    EXPECT_EQ(GetCtrlVal(panel, TEST_DOUBLE, &us), 0);
    EXPECT_EQ(GetCtrlVal(panel, TEST_DOUBLE, &ui), 0);
    EXPECT_EQ(GetCtrlVal(panel, TEST_DOUBLE, &ch), 0);
    EXPECT_EQ(i, -3);
    EXPECT_EQ(s, -3);
    EXPECT_EQ(us, 0);  // saturates instead of wrapping
    EXPECT_EQ(ui, 0u);
    EXPECT_EQ(ch, -3);

    // 65535 fits neither signed char nor short, so each read stops at its own type's maximum: 127
    // and 32767.
    ASSERT_EQ(SetCtrlVal(panel, TEST_USHORT, 65535), 0);
    EXPECT_EQ(GetCtrlVal(panel, TEST_USHORT, &ch), 0);
    EXPECT_EQ(ch, 127);
    EXPECT_EQ(GetCtrlVal(panel, TEST_USHORT, &s), 0);
    EXPECT_EQ(s, 32767);
}

TEST_F(Values, TextIsCutAndAlwaysTerminated)
{
    ASSERT_EQ(SetCtrlVal(panel, TEST_TEXT, "abcdefgh"), 0);
    // Four bytes hold three characters and the terminator, so "abcdefgh" comes back as "abc" with
    // status 0. Filling the buffer with x first keeps a stray zero byte from hiding a missing
    // terminator.
    char buf[4];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(GetCtrlVal(panel, TEST_TEXT, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "abc");
    // With room for one byte, only the terminator fits and the result is an empty text.
    char one[1] = {'x'};
    EXPECT_EQ(GetCtrlVal(panel, TEST_TEXT, one, sizeof one), 0);
    EXPECT_EQ(one[0], '\0');
    // A size of 0 leaves no room even for the terminator, so it is refused in the same way as a
    // null buffer.
    EXPECT_EQ(GetCtrlVal(panel, TEST_TEXT, buf, 0), UIE_NULL_ARGUMENT);
    EXPECT_EQ(GetCtrlVal(panel, TEST_TEXT, static_cast<char*>(nullptr), 10), UIE_NULL_ARGUMENT);
}

TEST_F(Values, BadHandlesAndNullsAreRefusedWithAMessage)
{
    // This handle was valid once and is now stale, which checks that a discarded panel is not
    // found again while another panel of the same kind is still loaded.
    const int gone = load(TEST);
    ASSERT_EQ(DiscardPanel(gone), 0);
    double d = 0;
    EXPECT_EQ(SetCtrlVal(gone, TEST_DOUBLE, 1.0), UIE_INVALID_PANEL);
    // The message is read straight after the call that failed, as it describes the last error.
    EXPECT_NE(userint::last_error().find("handle " + std::to_string(gone)), std::string::npos);
    EXPECT_EQ(GetCtrlVal(panel, 99, &d), UIE_INVALID_CONTROL);
    // For a bad control the message must give the panel's name and the control number asked for.
    EXPECT_NE(userint::last_error().find("TEST"), std::string::npos);
    EXPECT_NE(userint::last_error().find("99"), std::string::npos);
    EXPECT_EQ(DiscardPanel(gone), UIE_INVALID_PANEL);
    EXPECT_EQ(DisplayPanel(0), UIE_INVALID_PANEL);
    EXPECT_EQ(SetCtrlAttribute(-4, 2, ATTR_DIMMED, 1), UIE_INVALID_PANEL);
    // The casts choose the overload, since a bare nullptr has no character or number type of its
    // own.
    EXPECT_EQ(SetCtrlVal(panel, TEST_TEXT, static_cast<const char*>(nullptr)), UIE_NULL_ARGUMENT);
    EXPECT_EQ(GetCtrlVal(panel, TEST_DOUBLE, static_cast<double*>(nullptr)), UIE_NULL_ARGUMENT);
    EXPECT_EQ(GetCtrlAttribute(panel, TEST_DOUBLE, ATTR_DIMMED, static_cast<int*>(nullptr)),
              UIE_NULL_ARGUMENT);
    EXPECT_EQ(GetPanelAttribute(panel, ATTR_DIMMED, static_cast<int*>(nullptr)), UIE_NULL_ARGUMENT);
    EXPECT_EQ(GetNumListItems(panel, TEST_LIST, nullptr), UIE_NULL_ARGUMENT);
    EXPECT_EQ(InsertListItem(panel, TEST_LIST, -1, nullptr, 1), UIE_NULL_ARGUMENT);
    EXPECT_EQ(LoadPanel(0, nullptr, TEST), UIE_NULL_ARGUMENT);
    EXPECT_EQ(GetProjectDir(nullptr), UIE_NULL_ARGUMENT);
    EXPECT_EQ(MessagePopup(nullptr, "x"), UIE_NULL_ARGUMENT);
}

// One attribute write and its expected status. The value is a double so that one table can hold
// both whole numbers and fractions such as 50.5.
struct AttrCase {
    const char* name;
    int control;
    int attribute;
    double value;
    int status;
};

TEST_F(Values, ControlAttributes)
{
    // The rows share one panel, so an accepted row stays in force for those after it; the two that
    // succeed come last. An attribute the control does not have gives UIE_INVALID_ATTRIBUTE,
    // whereas an unusable value for one it has gives UIE_INVALID_VALUE. The ring holds 1, 5 and 9
    // at indexes 0 to 2, so index 3 is the first past the end.
    const AttrCase cases[] = {
        {"max below min", TEST_SHORT, ATTR_MAX_VALUE, -101, UIE_INVALID_VALUE},
        {"min above max", TEST_SHORT, ATTR_MIN_VALUE, 101, UIE_INVALID_VALUE},
        {"fraction on short", TEST_SHORT, ATTR_MAX_VALUE, 50.5, UIE_INVALID_VALUE},
        {"beyond the type", TEST_CHAR, ATTR_MAX_VALUE, 200, UIE_INVALID_VALUE},
        {"range of a text", TEST_TEXT, ATTR_MIN_VALUE, 0, UIE_INVALID_ATTRIBUTE},
        {"range of a ring", TEST_RING, ATTR_MAX_VALUE, 3, UIE_INVALID_ATTRIBUTE},
        {"data type is read only", TEST_SHORT, ATTR_DATA_TYPE, VAL_INTEGER, UIE_INVALID_ATTRIBUTE},
        {"unknown attribute", TEST_SHORT, 999, 1, UIE_INVALID_ATTRIBUTE},
        {"panel-only attribute", TEST_SHORT, ATTR_TOP, 1, UIE_INVALID_ATTRIBUTE},
        {"index past the end", TEST_RING, ATTR_CTRL_INDEX, 3, UIE_INVALID_VALUE},
        {"index of a numeric", TEST_SHORT, ATTR_CTRL_INDEX, 0, UIE_INVALID_ATTRIBUTE},
        {"max on indicator", TEST_LEVEL, ATTR_MAX_VALUE, 5, 0},
        {"dimmed", TEST_BUTTON, ATTR_DIMMED, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetCtrlAttribute(panel, c.control, c.attribute, c.value), c.status);
        // Error codes are negative, so each refused row must also leave a message.
        if (c.status < 0) {
            EXPECT_FALSE(userint::last_error().empty());
        }
    }
}

TEST_F(Values, NewRangeCoercesTheValue)
{
    ASSERT_EQ(SetCtrlVal(panel, TEST_SHORT, 80), 0);
    // Lowering the maximum to 50 pulls the stored 80 down at once, without another set.
    ASSERT_EQ(SetCtrlAttribute(panel, TEST_SHORT, ATTR_MAX_VALUE, 50), 0);
    short s = 0;
    GetCtrlVal(panel, TEST_SHORT, &s);
    EXPECT_EQ(s, 50);
    // 70 is above the new maximum but is coerced, not refused: the call returns 0 and 50 is
    // stored.
    EXPECT_EQ(SetCtrlVal(panel, TEST_SHORT, 70), 0);
    GetCtrlVal(panel, TEST_SHORT, &s);
    EXPECT_EQ(s, 50);
    // The same holds from below: the file's 1.5 is raised to the new minimum 2.25, and the maximum
    // stays at 10.0.
    ASSERT_EQ(SetCtrlAttribute(panel, TEST_DOUBLE, ATTR_MIN_VALUE, 2.25), 0);
    double d = 0, min = 0, max = 0;
    GetCtrlVal(panel, TEST_DOUBLE, &d);
    EXPECT_EQ(d, 2.25);
    GetCtrlAttribute(panel, TEST_DOUBLE, ATTR_MIN_VALUE, &min);
    GetCtrlAttribute(panel, TEST_DOUBLE, ATTR_MAX_VALUE, &max);
    EXPECT_EQ(min, 2.25);
    EXPECT_EQ(max, 10.0);

    // Without a range in the file, the type's range.
    int lo = 0, hi = 0, type = -1;
    GetCtrlAttribute(panel, TEST_CHAR, ATTR_MIN_VALUE, &lo);
    GetCtrlAttribute(panel, TEST_USHORT, ATTR_MAX_VALUE, &hi);
    GetCtrlAttribute(panel, TEST_SHORT, ATTR_DATA_TYPE, &type);
    EXPECT_EQ(lo, -128);
    EXPECT_EQ(hi, 65535);
    EXPECT_EQ(type, VAL_SHORT_INTEGER);
    // A text control has no range but does report a data type.
    GetCtrlAttribute(panel, TEST_TEXT, ATTR_DATA_TYPE, &type);
    EXPECT_EQ(type, VAL_STRING);
}

TEST_F(Values, PanelAttributes)
{
    int v = -1;
    // The output starts at -1, so reading 0 shows that the call wrote it.
    EXPECT_EQ(GetPanelAttribute(panel, ATTR_VISIBLE, &v), 0);
    EXPECT_EQ(v, 0) << "a loaded panel is not shown";
    EXPECT_EQ(SetPanelAttribute(panel, ATTR_VISIBLE, 1), 0);
    GetPanelAttribute(panel, ATTR_VISIBLE, &v);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(SetPanelAttribute(panel, ATTR_DIMMED, 1), 0);
    GetPanelAttribute(panel, ATTR_DIMMED, &v);
    EXPECT_EQ(v, 1);
    // Centring belongs to the panel as a whole: setting it through ATTR_TOP makes ATTR_LEFT read
    // VAL_AUTO_CENTER as well.
    EXPECT_EQ(SetPanelAttribute(panel, ATTR_TOP, VAL_AUTO_CENTER), 0);
    EXPECT_TRUE(tk().panel(panel)->centred);
    GetPanelAttribute(panel, ATTR_LEFT, &v);
    EXPECT_EQ(v, VAL_AUTO_CENTER);
    // An explicit position on one axis ends the centring.
    EXPECT_EQ(SetPanelAttribute(panel, ATTR_LEFT, 40), 0);
    EXPECT_FALSE(tk().panel(panel)->centred);
    GetPanelAttribute(panel, ATTR_LEFT, &v);
    EXPECT_EQ(v, 40);
    EXPECT_EQ(SetPanelAttribute(panel, ATTR_MAX_VALUE, 1), UIE_INVALID_ATTRIBUTE);

    // Five bytes take four characters and the terminator, so "Test panel" is cut to "Test".
    char title[5];
    EXPECT_EQ(GetPanelAttribute(panel, ATTR_TITLE, title, sizeof title), 0);
    EXPECT_STREQ(title, "Test");
    EXPECT_EQ(SetPanelAttribute(panel, ATTR_TITLE, "New"), 0);
    GetPanelAttribute(panel, ATTR_TITLE, title, sizeof title);
    EXPECT_STREQ(title, "New");
}

// ---------------------------------------------------------------------------
// Lists and rings

TEST_F(Values, RingStartsAtItsDefaultAndResetsToIt)
{
    // The default is the item at index 1, whose value is 5. Index and value are two views of one
    // choice, so setting index 2 makes the value read 9.
    int index = -1;
    short value = 0;
    GetCtrlAttribute(panel, TEST_RING, ATTR_CTRL_INDEX, &index);
    GetCtrlVal(panel, TEST_RING, &value);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(value, 5);
    ASSERT_EQ(SetCtrlAttribute(panel, TEST_RING, ATTR_CTRL_INDEX, 2), 0);
    GetCtrlVal(panel, TEST_RING, &value);
    EXPECT_EQ(value, 9);
    ASSERT_EQ(DefaultCtrl(panel, TEST_RING), 0);
    GetCtrlVal(panel, TEST_RING, &value);
    EXPECT_EQ(value, 5);
}

TEST_F(Values, ListFilledAtRunTime)
{
    int count = -1;
    short value = 77;
    EXPECT_EQ(GetNumListItems(panel, TEST_LIST, &count), 0);
    EXPECT_EQ(count, 0);
    // An empty list has no chosen item, so there is no value to give; the read fails and 77 stays
    // in place.
    EXPECT_EQ(GetCtrlVal(panel, TEST_LIST, &value), UIE_INVALID_VALUE);
    EXPECT_EQ(value, 77) << "output untouched";

    ASSERT_EQ(InsertListItem(panel, TEST_LIST, -1, "first", 10), 0);
    GetCtrlVal(panel, TEST_LIST, &value);
    EXPECT_EQ(value, 10) << "the first item is chosen";
    // An index equal to the count is still allowed and appends; here the count is 1.
    ASSERT_EQ(InsertListItem(panel, TEST_LIST, 1, "appended at count", 30), 0);
    // The order is now 20, 10, 30. The chosen item moves from index 0 to 1, so the choice has to
    // be shifted along with it for the value to stay 10.
    ASSERT_EQ(InsertListItem(panel, TEST_LIST, 0, "in front", 20), 0);
    GetCtrlVal(panel, TEST_LIST, &value);
    EXPECT_EQ(value, 10) << "inserting in front keeps the chosen item";
    // With three items the last allowed index is 3, so 4 is refused. -1 is accepted as a position,
    // but -2 is not.
    EXPECT_EQ(InsertListItem(panel, TEST_LIST, 4, "past the end", 40), UIE_INVALID_VALUE);
    EXPECT_EQ(InsertListItem(panel, TEST_LIST, -2, "negative", 40), UIE_INVALID_VALUE);
    // The list's values are shorts, which end at 32767.
    EXPECT_EQ(InsertListItem(panel, TEST_LIST, -1, "too big for short", 40000), UIE_INVALID_VALUE);
    GetNumListItems(panel, TEST_LIST, &count);
    // Still three, so none of the refused inserts left an item behind.
    EXPECT_EQ(count, 3);
    // Looks into the toolkit's own control to check the order and labels. The reference is used
    // before the list changes again.
    const auto& items = tk().panel(panel)->control(TEST_LIST)->items;
    EXPECT_EQ(items[0].label, "in front");
    EXPECT_EQ(items[2].value, 30);

    // A list is set by an item's value, not its index: 30 is the item at index 2, and 31 matches
    // none.
    EXPECT_EQ(SetCtrlVal(panel, TEST_LIST, 30), 0);
    EXPECT_EQ(SetCtrlVal(panel, TEST_LIST, 31), UIE_INVALID_VALUE);
    GetCtrlVal(panel, TEST_LIST, &value);
    EXPECT_EQ(value, 30) << "a refused value changes nothing";
    EXPECT_EQ(DefaultCtrl(panel, TEST_LIST), 0);
    GetCtrlVal(panel, TEST_LIST, &value);
    EXPECT_EQ(value, 20) << "no default in the file: the first item";

    // Clearing removes the choice along with the items, so the read fails again as it did at the
    // start.
    EXPECT_EQ(ClearListCtrl(panel, TEST_LIST), 0);
    GetNumListItems(panel, TEST_LIST, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(GetCtrlVal(panel, TEST_LIST, &value), UIE_INVALID_VALUE);
    // A numeric control has no items at all, which counts as a wrong attribute, not a wrong value.
    EXPECT_EQ(InsertListItem(panel, TEST_SHORT, -1, "x", 1), UIE_INVALID_ATTRIBUTE);
}

TEST_F(Values, DefaultCtrlRestoresTheFilesValue)
{
    SetCtrlVal(panel, TEST_DOUBLE, -3.0);
    SetCtrlVal(panel, TEST_TEXT, "changed");
    DefaultCtrl(panel, TEST_DOUBLE);
    DefaultCtrl(panel, TEST_TEXT);
    // Value(1.5) makes the expected side the same variant type that get returns.
    EXPECT_EQ(get(panel, TEST_DOUBLE), Value(1.5));
    EXPECT_EQ(get(panel, TEST_TEXT), Value(std::string("hello")));
    // A default outside a narrowed range is coerced like any value.
    SetCtrlAttribute(panel, TEST_DOUBLE, ATTR_MAX_VALUE, 1.0);
    // The file's default is 1.5, above the new maximum, so the reset gives 1.0.
    DefaultCtrl(panel, TEST_DOUBLE);
    EXPECT_EQ(get(panel, TEST_DOUBLE), Value(1.0));
}

TEST_F(Values, ActiveControl)
{
    EXPECT_EQ(GetActiveCtrl(panel), TEST_DOUBLE) << "first control that takes input";
    EXPECT_EQ(SetActiveCtrl(panel, TEST_TEXT), 0);
    EXPECT_EQ(GetActiveCtrl(panel), TEST_TEXT);
    // A refused control number must leave the active control where it was.
    EXPECT_EQ(SetActiveCtrl(panel, 99), UIE_INVALID_CONTROL);
    EXPECT_EQ(GetActiveCtrl(panel), TEST_TEXT);
}

// Every change is told to the view, so what is shown never goes stale.
class CountingView : public QuietView {
public:
    // One counter per kind of notice, so a change reported through the wrong callback shows as a
    // wrong count.
    int controlChanges = 0, panelChanges = 0, shown = 0, hidden = 0, discarded = 0;
    void panel_displayed(const userint::Panel&) override { ++shown; }
    void panel_hidden(const userint::Panel&) override { ++hidden; }
    void panel_discarded(int) override { ++discarded; }
    void panel_changed(const userint::Panel&) override { ++panelChanges; }
    void control_changed(const userint::Panel&, const userint::Control&) override
    {
        ++controlChanges;
    }
};

TEST_F(Values, EveryChangeNotifiesTheView)
{
    CountingView view;
    // The view is set after SetUp has loaded the panel, so the counts cover only the calls below.
    tk().set_view(&view);
    SetCtrlVal(panel, TEST_DOUBLE, 2.0);
    SetCtrlVal(panel, TEST_TEXT, "x");
    SetCtrlAttribute(panel, TEST_SHORT, ATTR_DIMMED, 1);
    SetCtrlAttribute(panel, TEST_SHORT, ATTR_MAX_VALUE, 9);
    InsertListItem(panel, TEST_LIST, -1, "a", 1);
    ClearListCtrl(panel, TEST_LIST);
    // The ring is already at its default, yet the reset is announced and counts towards the total.
    DefaultCtrl(panel, TEST_RING);
    SetCtrlVal(panel, TEST_RING, 4);  // refused: no notice
    // The seven accepted calls give one notice each. Two notices for one call, or one for the
    // refused value 4, would break the count.
    EXPECT_EQ(view.controlChanges, 7);

    SetPanelAttribute(panel, ATTR_DIMMED, 1);
    SetPanelAttribute(panel, ATTR_TOP, VAL_AUTO_CENTER);
    // The active control belongs to the panel, so changing it is told as a panel change, the third
    // here.
    SetActiveCtrl(panel, TEST_TEXT);
    EXPECT_EQ(view.panelChanges, 3);
    DisplayPanel(panel);
    HidePanel(panel);
    // The panel is already hidden when it is discarded, so the discard must not add a second
    // hidden notice.
    DiscardPanel(panel);
    EXPECT_EQ(view.shown, 1);
    EXPECT_EQ(view.hidden, 1);
    EXPECT_EQ(view.discarded, 1);
}

}  // namespace
