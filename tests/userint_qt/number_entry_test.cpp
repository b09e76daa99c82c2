// Numbers typed into the view's numeric fields, with real key events: what
// the operator typed is taken as typed, or shown as wrong and not committed.
#include "model.h"
#include "qt_support.h"
#include "qtview.h"
#include "userint.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using userint::Toolkit;
using userint::qt::QtView;

namespace {

// Types text into numeric fields of a small panel and compares three things: the value the model
// holds, the text the field shows, and the message in the window's status line. The fixture writes
// the resource to a temporary file and loads it with a fresh view for each test; its helpers then
// type, read values and send focus changes. The commit counter is shared by the whole file through
// a registered callback, so it has to be zeroed before a count means anything. Tests call
// ProcessSystemEvents between an action and a check where events may still be queued.
int commits = 0;
int count_commits(int, int, int event, void*, int, int)
{
    // Other events that reach the callback are passed over, so the count is of commits alone.
    if (event == EVENT_COMMIT) ++commits;
    return 0;
}
// The name has to equal the "callback" strings in kResource, and the registration has to exist
// before LoadPanel reads them; at namespace scope it is made before the tests run.
const userint::CallbackRegistration registration{{"number_entry_commit", count_commits}};

// These have to equal the "id" values in kResource.
enum : int { FREQ = 2, AMPL = 3, TIME = 4, POINTS = 5 };

// The expected results below follow from these limits and defaults: 20 is refused in Amplitude
// because its max is 16, and the value kept is its default 1. Changing a number here means going
// through the tests as well.
const char* const kResource = R"({
  "format": "kx7468 panel resources", "version": 1,
  "panels": [
    {"id": 7, "name": "NE", "title": "Number Entry", "controls": [
      {"id": 2, "name": "NE_FREQ", "kind": "numeric", "type": "double", "label": "Frequency", "unit": "Hz", "min": 0.001, "max": 20000000, "precision": 4, "default": 1000, "callback": "number_entry_commit"},
      {"id": 3, "name": "NE_AMPL", "kind": "numeric", "type": "double", "label": "Amplitude", "unit": "Vpp", "min": 0.01, "max": 16, "precision": 3, "default": 1, "callback": "number_entry_commit"},
      {"id": 4, "name": "NE_TIME", "kind": "numeric", "type": "double", "label": "Delay", "unit": "s", "min": 0, "max": 1, "precision": 7, "default": 0, "callback": "number_entry_commit"},
      {"id": 5, "name": "NE_POINTS", "kind": "numeric", "type": "int", "label": "Number of points", "unit": "points", "min": 10, "max": 1000, "default": 10, "callback": "number_entry_commit"}
    ]}
  ]
})";

class NumberEntry : public ::testing::Test {
protected:
    // The view is attached before the panel is loaded, so it is there when the panel is displayed.
    // The assertions stop a test whose panel did not load, before its helpers use the handle.
    void SetUp() override
    {
        Toolkit::instance().reset();
        view_ = std::make_unique<QtView>();
        Toolkit::instance().set_view(view_.get());
        dir_ = fs::temp_directory_path() / ("number_entry-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        const std::string file = (dir_ / "entry.uir").string();
        std::ofstream(file) << kResource;
        panel_ = LoadPanel(0, file.c_str(), 7);
        ASSERT_GT(panel_, 0) << userint::last_error();
        ASSERT_EQ(DisplayPanel(panel_), 0);
        commits = 0;
    }
    void TearDown() override
    {
        // The order matters: the toolkit is reset while its view still exists, then lets go of the
        // pointer, and only then is the view destroyed.
        Toolkit::instance().reset();
        Toolkit::instance().set_view(nullptr);
        view_.reset();
        std::error_code ec;
        // With an error code the removal does not throw, so a leftover file cannot fail the test.
        fs::remove_all(dir_, ec);
    }

    QAbstractSpinBox* field(int id)
    {
        // The common base of Qt's spin boxes, so one helper serves the double fields and the int
        // field.
        return qobject_cast<QAbstractSpinBox*>(view_->control_widget(panel_, id));
    }
    // Clears the field and types the keys, then Return.
    void type(int id, const QString& keys)
    {
        // With the old text and its unit gone the field holds the typed keys alone, which the
        // check of a refused entry compares exactly.
        QAbstractSpinBox* f = field(id);
        f->selectAll();
        qt_test::press_key(f, Qt::Key_Delete);
        qt_test::type_and_return(f, keys);
    }
    double value(int id)
    {
        // Starts below the minimum of all four fields, so a read that stores nothing cannot pass
        // for a held value.
        double v = -1;
        EXPECT_EQ(GetCtrlVal(panel_, id, &v), 0);
        return v;
    }
    QString status()
    {
        // A missing label gives a text of its own, so a comparison fails with a readable message
        // instead of a null pointer being followed.
        auto* line = view_->panel_widget(panel_)->findChild<QLabel*>("fpStatusLine");
        return line ? line->text() : QStringLiteral("<no status line>");
    }
    void leave(int id)
    {
        // The event is sent straight to the field and handled before sendEvent returns, so the
        // test does not depend on the window system moving the focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field(id), &out);
    }

    std::unique_ptr<QtView> view_;
    fs::path dir_;
    int panel_ = 0;
};

// One typed entry and its outcome; the keys are UTF-8, since one of them holds a micro sign.
struct Typed {
    int control;
    const char* keys;
    double value;  // committed, or the value kept when `taken` is false
    bool taken;
};

TEST_F(NumberEntry, TypedValuesAreTakenAsTypedOrRefusedWhole)
{
    // The case of a prefix counts: "2 MHz" is 2 x 1000000, while "500 mHz" is 500 / 1000 = 0.5. A
    // prefix may stand without its unit, as in "1.5k". Of the refused ones, "30 MHz" is above the
    // limit of 20000000, and "1 ns" lies between 0 and 1 but needs nine decimals where the field
    // has a precision of 7.
    const Typed cases[] = {
        {FREQ, "2e6", 2e6, true},
        {FREQ, "2E+6", 2e6, true},
        {FREQ, "2 MHz", 2e6, true},
        {FREQ, "1.5k", 1500, true},
        {FREQ, "500 mHz", 0.5, true},
        {AMPL, "500 mV", 0.5, true},
        {AMPL, "2.5", 2.5, true},
        {TIME, "10 \xC2\xB5s", 10e-6, true},
        {TIME, "100n", 100e-9, true},
        {POINTS, "1000", 1000, true},
        // Never a different number than the one typed: kept for correction.
        {AMPL, "20", 1, false},
        {FREQ, "30 MHz", 1000, false},
        {FREQ, "2x", 1000, false},
        {FREQ, "1,5", 1000, false},
        {TIME, "1 ns", 0, false},
        {POINTS, "10.5", 10, false},
    };
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.keys);
        // An entry to be taken starts from 0, which is none of the expected values, so a match
        // shows that the typing changed it. A refused one starts from the value it must keep.
        ASSERT_EQ(SetCtrlVal(panel_, c.control, c.taken ? 0.0 : c.value), 0);
        if (!c.taken) {
            ASSERT_DOUBLE_EQ(value(c.control), c.value);
        }
        // Whatever setting the value has queued is handled before the counter is zeroed, so it is
        // not counted as a commit of the typing.
        ProcessSystemEvents();
        commits = 0;
        type(c.control, QString::fromUtf8(c.keys));
        ProcessSystemEvents();
        EXPECT_DOUBLE_EQ(value(c.control), c.value);
        EXPECT_EQ(commits, c.taken ? 1 : 0);
        // A refused entry stays as typed, marked, with the range in its tooltip.
        if (!c.taken) {
            EXPECT_EQ(field(c.control)->text(), QString::fromUtf8(c.keys));
            EXPECT_TRUE(field(c.control)->toolTip().startsWith("Allowed: "));
        }
    }
}

TEST_F(NumberEntry, LeavingAnOutOfRangeEntryTakesTheNearestLimitAndSaysSo)
{
    // Return alone refuses 20 and the model keeps the default 1; losing the focus is what moves
    // the value to the limit 16.
    type(AMPL, "20");
    EXPECT_DOUBLE_EQ(value(AMPL), 1.0);
    EXPECT_EQ(status(), "Amplitude: allowed 10 mVpp \xE2\x80\xA6 16 Vpp");
    leave(AMPL);
    ProcessSystemEvents();
    EXPECT_DOUBLE_EQ(value(AMPL), 16.0);
    EXPECT_EQ(field(AMPL)->text(), "16 Vpp");
    EXPECT_EQ(status(), "Amplitude: 20 is outside 10 mVpp \xE2\x80\xA6 16 Vpp; 16 Vpp taken");
    EXPECT_TRUE(field(AMPL)->toolTip().isEmpty());

    // Text that is no number keeps the value held.
    type(FREQ, "abc");
    // "abc" has no nearest limit, so leaving falls back to the value held, 1000, shown as 1 kHz.
    leave(FREQ);
    ProcessSystemEvents();
    EXPECT_DOUBLE_EQ(value(FREQ), 1000.0);
    EXPECT_EQ(field(FREQ)->text(), "1 kHz");
    EXPECT_EQ(status(), "Frequency: \"abc\" is not a number; 1 kHz kept");
}

TEST_F(NumberEntry, ValuesAreShownWithPrefixesInAnyLocale)
{
    const char* before = std::setlocale(LC_ALL, nullptr);
    // Copied, because the next setlocale call may overwrite the string the pointer leads to.
    const std::string saved = before ? before : "C";
    // The C library and Qt keep separate locales, so both are switched to one with a decimal
    // comma.
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    QLocale::setDefault(QLocale(QLocale::German));
    // 1234567.5 / 1000000 gives 1.2345675 MHz, 0.0000001 s is 100 ns and 0.25 is 250 mVpp, with a
    // point in spite of the comma locale.
    ASSERT_EQ(SetCtrlVal(panel_, FREQ, 1234567.5), 0);
    ASSERT_EQ(SetCtrlVal(panel_, TIME, 0.0000001), 0);
    ASSERT_EQ(SetCtrlVal(panel_, AMPL, 0.25), 0);
    ProcessSystemEvents();
    EXPECT_EQ(field(FREQ)->text(), "1.2345675 MHz");
    EXPECT_EQ(field(TIME)->text(), "100 ns");
    EXPECT_EQ(field(AMPL)->text(), "250 mVpp");
    type(AMPL, "1.5");
    ProcessSystemEvents();
    EXPECT_DOUBLE_EQ(value(AMPL), 1.5);
    // Both locales belong to the process, so they are put back before the skip below returns from
    // the test.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, saved.c_str());
    // Placed last, so the checks above have run under Qt's German locale even where the C library
    // has none.
    if (!comma) GTEST_SKIP() << "no de_DE.UTF-8 locale here; shown in the C locale only";
}

TEST_F(NumberEntry, TheProgramsStatusLineIsShownInTheWindowsLine)
{
    ASSERT_EQ(SetPanelStatusLine(panel_, "Sine applied"), 0);
    EXPECT_EQ(status(), "Sine applied");
    // A value taken at its limit is said in the same line, replacing it.
    type(AMPL, "20");
    leave(AMPL);
    EXPECT_NE(status(), "Sine applied");
    // An empty text clears the line, including the message about the limit.
    ASSERT_EQ(SetPanelStatusLine(panel_, ""), 0);
    EXPECT_EQ(status(), "");
}

// A status line that wraps onto several lines makes the window taller; the
// fields above it keep their height and show their text whole.
TEST_F(NumberEntry, ALongStatusLineGrowsTheWindowInsteadOfSqueezingTheFields)
{
    QWidget* window = view_->panel_widget(panel_);
    auto* line = window->findChild<QLabel*>("fpStatusLine");
    ASSERT_NE(line, nullptr);
    // Lets the layout settle, so the height taken next is that of the window with a short line.
    ProcessSystemEvents();
    const int before = window->height();
    const std::string said =
        "Number of points 20 is more than the file holds (12): the send will fail, and the "
        "segment keeps what it held before; choose another file or fewer points";
    ASSERT_EQ(SetPanelStatusLine(panel_, said.c_str()), 0);
    ProcessSystemEvents();
    EXPECT_GT(window->height(), before);
    // The size hint is the height a field asks for; less would mean the extra lines took room from
    // it.
    for (const int id : {FREQ, AMPL, TIME, POINTS})
        EXPECT_GE(field(id)->height(), field(id)->sizeHint().height()) << id;
    // heightForWidth gives the height the wrapped text needs at the label's present width.
    EXPECT_GE(line->height(), line->heightForWidth(line->width()));
}

}  // namespace
