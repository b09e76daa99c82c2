// The Qt view under the offscreen platform: panels build from their
// descriptions, operator gestures become toolkit values and queued events,
// program changes show without echoing back, popups and the pump behave.
#include "qt_support.h"

#include "kx7468fp.h"
#include "model.h"
#include "qtview.h"
#include "userint.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSpinBox>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using userint::CtrlKind;
using userint::Toolkit;
using userint::qt::QtView;

namespace {

// (panel, control, event) of every callback run
using Ev = std::tuple<int, int, int>;
// Shared by all tests here and cleared in SetUp. It fills when the toolkit runs callbacks, so it
// is still empty right after a gesture.
std::vector<Ev> received;

// The one callback behind all controls of kResource that name one. It notes who was called and
// with what event; the other arguments are not looked at.
int record(int panel, int control, int event, void*, int, int)
{
    received.emplace_back(panel, control, event);
    return 0;
}

// Registered during static initialisation, so the name is known by the time a test loads a panel
// that refers to it.
const userint::CallbackRegistration registration{{"qt_view_record", record}};

// The ids of the two panels in kResource.
constexpr int kPanel = 5, kOther = 6;
// Must agree with the control ids of panel 5 in kResource: counting on from NOTE = 2 gives COUNT
// 3, LEVEL 4 and so on to EXIT 14. A control added in the middle shifts all that follow.
enum : int {
    NOTE = 2,
    COUNT,
    LEVEL,
    NAME,
    READING,
    FILTER,
    MODE,
    OUTPUT,
    HOLD,
    SPARE,
    BIG,
    APPLY,
    EXIT
};

// Holds every control kind that expect_built knows except Progress. Several details are there for
// a test: the markup and & in the note, the & in the title, a hidden control alone in its group,
// an unsigned number without limits, and the group "Buttons". Limits, defaults and item values are
// repeated in the tests' expectations.
const char* const kResource = R"({
  "format": "kx7468 panel resources", "version": 1,
  "panels": [
    {"id": 5, "name": "VT", "title": "View & Test", "columns": 2, "controls": [
      {"id": 2, "name": "VT_NOTE", "kind": "label", "label": "Plain <b>text</b> & more"},
      {"id": 3, "name": "VT_COUNT", "kind": "numeric", "type": "int", "label": "Count", "min": 0, "max": 100, "step": 5, "default": 10, "group": "Values", "callback": "qt_view_record"},
      {"id": 4, "name": "VT_LEVEL", "kind": "numeric", "type": "double", "label": "Level", "unit": "V", "min": -8.0, "max": 8.0, "step": 0.1, "precision": 3, "default": 1.5, "group": "Values", "callback": "qt_view_record"},
      {"id": 5, "name": "VT_NAME", "kind": "text", "type": "string", "label": "Name", "group": "Values", "callback": "qt_view_record"},
      {"id": 6, "name": "VT_READING", "kind": "indicator", "type": "double", "label": "Reading", "unit": "V", "precision": 2, "default": 1.5, "group": "Values"},
      {"id": 7, "name": "VT_FILTER", "kind": "ring", "type": "short", "label": "Filter", "items": [["None", 0], ["25 MHz", 1], ["50 MHz", 2]], "default": 0, "group": "Choice", "callback": "qt_view_record"},
      {"id": 8, "name": "VT_MODE", "kind": "list", "type": "short", "label": "Mode", "items": [["STANDARD", 0], ["ARBITRARY", 1], ["SWEEP", 2]], "default": 0, "group": "Choice", "callback": "qt_view_record"},
      {"id": 9, "name": "VT_OUTPUT", "kind": "switch", "type": "int", "label": "Output", "on": "On", "off": "Off", "group": "Choice", "callback": "qt_view_record"},
      {"id": 10, "name": "VT_HOLD", "kind": "toggle", "type": "int", "label": "Hold", "group": "Choice", "callback": "qt_view_record"},
      {"id": 11, "name": "VT_SPARE", "kind": "numeric", "type": "short", "label": "Spare", "group": "Spare", "visible": false},
      {"id": 12, "name": "VT_BIG", "kind": "numeric", "type": "uint", "label": "Big", "group": "Values", "callback": "qt_view_record"},
      {"id": 13, "name": "VT_APPLY", "kind": "button", "label": "Apply", "group": "Buttons", "callback": "qt_view_record"},
      {"id": 14, "name": "VT_EXIT", "kind": "button", "label": "Exit", "group": "Buttons", "callback": "qt_view_record"}
    ]},
    {"id": 6, "name": "OTHER", "title": "Other", "controls": [
      {"id": 2, "name": "OTHER_OK", "kind": "button", "label": "OK", "callback": "qt_view_record"}
    ]}
  ]
})";

// The widget class and caption each kind is shown with.
void expect_built(QtView& view, int handle, const userint::CtrlDesc& cd)
{
    // A failed ASSERT leaves this function alone, so the caller still goes on to the next control.
    SCOPED_TRACE(cd.name);
    QWidget* window = view.panel_widget(handle);
    ASSERT_NE(window, nullptr);
    // Looked up by object name and then compared with the view's own lookup: both ways must lead
    // to the same widget.
    QWidget* w = window->findChild<QWidget*>(QString::fromStdString(cd.name));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w, view.control_widget(handle, cd.id));
    // The constant stays reachable for tools (the object name, above); the
    // accessible name is the caption, and a screen reader is not read it.
    EXPECT_NE(w->accessibleDescription().toStdString(), cd.name);
    // Null for kinds shown by another widget class; the cases that use these two assert them
    // first.
    auto* button = qobject_cast<QPushButton*>(w);
    auto* edit = qobject_cast<QLineEdit*>(w);
    switch (cd.kind) {
    case CtrlKind::Numeric: EXPECT_NE(qobject_cast<QAbstractSpinBox*>(w), nullptr); break;
    case CtrlKind::Text:
        ASSERT_NE(edit, nullptr);
        EXPECT_FALSE(edit->isReadOnly());
        break;
    case CtrlKind::Ring: EXPECT_NE(qobject_cast<QComboBox*>(w), nullptr); break;
    case CtrlKind::List: EXPECT_NE(qobject_cast<QListWidget*>(w), nullptr); break;
    case CtrlKind::Switch:
    case CtrlKind::Toggle:
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isCheckable());
        break;
    case CtrlKind::Button:
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isCheckable());
        // In a button's text a single & marks a shortcut key and && stands for a plain &, so the
        // doubling is undone before comparing.
        EXPECT_EQ(button->text().replace(QStringLiteral("&&"), QStringLiteral("&")).toStdString(),
                  cd.label);
        break;
    case CtrlKind::Indicator:
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isReadOnly());
        break;
    case CtrlKind::Progress:
        ASSERT_NE(qobject_cast<QProgressBar*>(w), nullptr);
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
        break;
    case CtrlKind::Label:
        // A QLabel without a buddy does not treat & as a shortcut mark, so this text is compared
        // as it stands, unlike the captions below.
        EXPECT_EQ(qobject_cast<QLabel*>(w)->text().toStdString(), cd.label);
        break;
    }
    // Buttons and toggles carry the label on their face, and a label control is its own text. The
    // other kinds have a separate QLabel named after the control, such as VT_COUNT_label.
    const bool captioned =
        cd.kind != CtrlKind::Button && cd.kind != CtrlKind::Toggle && cd.kind != CtrlKind::Label;
    if (captioned) {
        auto* caption =
            window->findChild<QLabel*>(QString::fromStdString(cd.name) + QStringLiteral("_label"));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->buddy(), w);
        EXPECT_EQ(caption->text().replace(QStringLiteral("&&"), QStringLiteral("&")).toStdString(),
                  cd.label);
    }
}

// Answers the next modal dialog from inside its own event loop.
void answer_next_modal(std::function<void(QWidget*)> answer)
{
    // Popup calls block until they are answered, so call this before them. The timer outlives this
    // function and polls every 5 ms from whatever loop is running. It stays armed until some modal
    // widget appears, so a test that arms it must also open a dialog.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer)] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            // Not a plain delete: this lambda, and the answer it holds, belongs to the timer's
            // connection and is still running.
            timer->deleteLater();
            answer(modal);
        }
    });
    timer->start();
}

// Counts the override cursors by taking them off, so the stack is empty afterwards and the call
// also serves as a clean-up.
int cursor_overrides()
{
    int n = 0;
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
        ++n;
    }
    return n;
}

// Gives each test an emptied toolkit, a new view and kResource written to a temporary file. The
// toolkit is shared by the whole process, so TearDown has to detach what SetUp attached.
class QtViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Toolkit::instance().reset();
        view_ = std::make_unique<QtView>();
        Toolkit::instance().set_view(view_.get());
        // The process id keeps test programs running side by side out of each other's folder.
        dir_ = fs::temp_directory_path() / ("userint_qt_tests-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        resource_ = (dir_ / "view_test.uir").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test loads it.
        std::ofstream(resource_) << kResource;
        received.clear();
    }
    void TearDown() override
    {
        // The order matters: panels go while their view is still attached, then the toolkit drops
        // its pointer, and last the view is destroyed. view_ may already be null, as after the
        // wait cursor test.
        Toolkit::instance().reset();
        Toolkit::instance().set_view(nullptr);
        view_.reset();
        // With an error code remove_all reports a failure here instead of throwing out of
        // TearDown; the result is ignored.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Loads a top-level panel (parent 0) without showing it. A failure is recorded, but the handle
    // is returned all the same.
    int load(int resourceId = kPanel)
    {
        const int h = LoadPanel(0, resource_.c_str(), resourceId);
        EXPECT_GT(h, 0) << userint::last_error();
        return h;
    }
    // For tests that send input or check visibility: the toolkit takes no input for a panel that
    // is not displayed, and widgets in a hidden window count as not visible.
    int load_shown(int resourceId = kPanel)
    {
        const int h = load(resourceId);
        EXPECT_EQ(DisplayPanel(h), 0) << userint::last_error();
        return h;
    }
    // Also a check of the widget's class. A mismatch is recorded and null returned, so W must be
    // the control's real class or a base of it; QWidget fits any control.
    template <class W>
    W* widget(int h, int id)
    {
        auto* w = qobject_cast<W*>(view_->control_widget(h, id));
        EXPECT_NE(w, nullptr) << "control " << id;
        return w;
    }
    // Finds the caption by the naming rule that expect_built checks. Meant for controls that have
    // one; for others the result is null.
    QLabel* caption(int h, int id)
    {
        return view_->panel_widget(h)->findChild<QLabel*>(
            view_->control_widget(h, id)->objectName() + QStringLiteral("_label"));
    }

    std::unique_ptr<QtView> view_;
    fs::path dir_;
    std::string resource_;
};

// ---------------------------------------------------------------------------
// Building

TEST_F(QtViewTest, EveryPanelOfTheProgramsResourceFileBuilds)
{
    // The file is read here for the expectations and again by LoadPanel, so the widgets are held
    // against the very descriptions they were built from.
    const std::string path = Toolkit::instance().project_dir() + "/kx7468fp.uir";
    std::string error;
    const auto file = userint::load_resource_file(path, error);
    ASSERT_TRUE(file) << error;
    ASSERT_FALSE(file->panels.empty());
    for (const userint::PanelDesc& pd : file->panels) {
        SCOPED_TRACE(pd.name);
        const int h = LoadPanel(0, "kx7468fp.uir", pd.id);
        ASSERT_GT(h, 0) << userint::last_error();
        QWidget* window = view_->panel_widget(h);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isWindow());
        EXPECT_FALSE(window->isVisible());  // loaded, not yet shown
        EXPECT_EQ(window->windowTitle().toStdString(), pd.title);
        for (const userint::CtrlDesc& cd : pd.controls)
            expect_built(*view_, h, cd);
        EXPECT_EQ(DiscardPanel(h), 0);
        // After the discard the old handle must give null, not a pointer to a window that is gone.
        EXPECT_EQ(view_->panel_widget(h), nullptr);
    }
}

TEST_F(QtViewTest, ControlsAreGroupedAndShowTheirDescription)
{
    const int h = load();
    for (const userint::CtrlDesc& cd : Toolkit::instance().panel(h)->desc->controls)
        expect_built(*view_, h, cd);

    // Groups become boxes; "Buttons" is a plain row.
    QWidget* window = view_->panel_widget(h);
    QStringList boxes;
    QGroupBox* spare = nullptr;
    for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
        boxes << box->title();
        if (box->title() == "Spare") spare = box;
    }
    // Which boxes exist is what counts, not the order they are found in.
    boxes.sort();
    EXPECT_EQ(boxes, (QStringList{"Choice", "Spare", "Values"}));
    EXPECT_EQ(qobject_cast<QGroupBox*>(widget<QWidget>(h, COUNT)->parentWidget())->title(),
              "Values");
    // The button's parent is not a group box, so the cast gives null.
    EXPECT_EQ(qobject_cast<QGroupBox*>(widget<QWidget>(h, APPLY)->parentWidget()), nullptr);
    // Its only control is hidden, so the group is too.
    ASSERT_NE(spare, nullptr);
    // isHidden() and not isVisible(): the panel has not been displayed, so isVisible() would be
    // false for every box, even one that was not hidden.
    EXPECT_TRUE(spare->isHidden());

    auto* count = widget<QSpinBox>(h, COUNT);
    EXPECT_EQ(count->minimum(), 0);
    EXPECT_EQ(count->maximum(), 100);
    EXPECT_EQ(count->singleStep(), 5);
    EXPECT_EQ(count->value(), 10);
    // Without keyboard tracking a spin box reports its value when the edit is finished, so typing
    // 35 does not report a 3 on the way.
    EXPECT_FALSE(count->keyboardTracking());
    auto* level = widget<QDoubleSpinBox>(h, LEVEL);
    EXPECT_EQ(level->decimals(), 3);
    // Three decimals are accepted, but trailing zeros are not shown in the editable field: 1.5 and
    // not 1.500. The indicator below does pad, to 1.50.
    EXPECT_EQ(level->text(), "1.5 V");
    EXPECT_DOUBLE_EQ(level->value(), 1.5);
    EXPECT_DOUBLE_EQ(level->minimum(), -8.0);
    EXPECT_FALSE(level->keyboardTracking());
    // Wider than an int: still the whole unsigned range, in whole numbers.
    auto* big = widget<QDoubleSpinBox>(h, BIG);
    // A QSpinBox ends at the largest int, 2147483647, while this control goes to 4294967295. A
    // double holds all those whole numbers exactly.
    EXPECT_EQ(big->decimals(), 0);
    EXPECT_DOUBLE_EQ(big->maximum(), 4294967295.0);
    EXPECT_EQ(widget<QLineEdit>(h, READING)->text(), "1.50 V");
    EXPECT_EQ(widget<QPushButton>(h, OUTPUT)->text(), "Off");
    EXPECT_EQ(widget<QComboBox>(h, FILTER)->count(), 3);
    EXPECT_EQ(widget<QListWidget>(h, MODE)->currentRow(), 0);
    // Markup and '&' are shown as written.
    EXPECT_EQ(widget<QLabel>(h, NOTE)->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->windowTitle(), "View & Test");
}

TEST_F(QtViewTest, WindowFollowsThePanelsLifeCycle)
{
    const int h = load();
    QWidget* window = view_->panel_widget(h);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(DisplayPanel(h), 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(HidePanel(h), 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(SetPanelAttribute(h, ATTR_TITLE, "Renamed"), 0);
    EXPECT_EQ(window->windowTitle(), "Renamed");
    // The title bar cannot close a panel behind the program's back.
    EXPECT_EQ(DisplayPanel(h), 0);
    // close() returns false when the close event is refused. The window has to stay until the
    // program hides or discards the panel.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    // A child panel is a window of its own over its parent and goes with it.
    const int child = LoadPanel(h, resource_.c_str(), kOther);
    ASSERT_GT(child, 0) << userint::last_error();
    ASSERT_NE(view_->panel_widget(child), nullptr);
    EXPECT_TRUE(view_->panel_widget(child)->isWindow());
    EXPECT_EQ(view_->panel_widget(child)->parentWidget(), window);
    // Only the parent is discarded, yet the child's handle must lose its window too, and a control
    // lookup through the old handle must give null.
    EXPECT_EQ(DiscardPanel(h), 0);
    EXPECT_EQ(view_->panel_widget(h), nullptr);
    EXPECT_EQ(view_->panel_widget(child), nullptr);
    EXPECT_EQ(view_->control_widget(h, APPLY), nullptr);
}

TEST_F(QtViewTest, CentredPanelSitsInTheMiddleOfTheScreen)
{
    const int h = load();
    ASSERT_EQ(SetPanelAttribute(h, ATTR_TOP, VAL_AUTO_CENTER), 0);
    ASSERT_EQ(SetPanelAttribute(h, ATTR_LEFT, VAL_AUTO_CENTER), 0);
    ASSERT_EQ(DisplayPanel(h), 0);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    const QPoint shown = view_->panel_widget(h)->frameGeometry().center();
    // QRect::center() rounds to whole pixels: a width of 100 starting at 0 has its centre at 49.
    // The distance of 2 leaves room for one pixel in each direction.
    EXPECT_LE((shown - centre).manhattanLength(), 2) << shown.x() << "," << shown.y();

    // Set while the panel is shown, so the window has to move at once. Top is y and left is x: 40
    // and 30 give the point (30, 40).
    ASSERT_EQ(SetPanelAttribute(h, ATTR_TOP, 40), 0);
    ASSERT_EQ(SetPanelAttribute(h, ATTR_LEFT, 30), 0);
    EXPECT_EQ(view_->panel_widget(h)->pos(), QPoint(30, 40));
}

// ---------------------------------------------------------------------------
// Operator input

TEST_F(QtViewTest, ButtonCallbackRunsAtTheNextProcessSystemEventsNotBefore)
{
    const int h = load_shown();
    // The click leaves an event in the toolkit's queue and nothing more. The callback runs from
    // ProcessSystemEvents, so program code is not entered from within a Qt signal.
    widget<QPushButton>(h, APPLY)->click();
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(Toolkit::instance().events_pending());
    ProcessSystemEvents();
    // A plain button has no value, so there is a commit without a value change before it.
    EXPECT_EQ(received, (std::vector<Ev>{{h, APPLY, EVENT_COMMIT}}));
}

TEST_F(QtViewTest, TypedValuesReachTheModelAsValueChangedThenCommit)
{
    const int h = load_shown();
    // number is compared for the numeric controls and text for NAME; the other field is unused in
    // that row.
    struct Case {
        int control;
        QString keys;
        double number;
        std::string text;
    };
    // BIG's 3000000000 lies above the largest int, 2147483647, so it would be spoilt by passing
    // through an int anywhere between widget and model.
    const Case cases[] = {
        {COUNT, "35", 35, ""},
        {LEVEL, "-2.5", -2.5, ""},
        {BIG, "3000000000", 3e9, ""},
        {NAME, "sweep 1", 0, "sweep 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        received.clear();
        QWidget* w = view_->control_widget(h, c.control);
        // With the old text selected the first key replaces it; otherwise the digits would join
        // the default, such as COUNT's 10.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) spin->selectAll();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->clear();
        qt_test::type_and_return(w, c.keys);
        if (c.control == NAME) {
            char text[64] = {};
            ASSERT_EQ(GetCtrlVal(h, c.control, text, sizeof text), 0);
            EXPECT_EQ(std::string(text), c.text);
        } else {
            // The value is read before ProcessSystemEvents: the model holds it as soon as the edit
            // is finished, and a callback that runs later already sees the new value.
            double v = 0;
            ASSERT_EQ(GetCtrlVal(h, c.control, &v), 0);
            EXPECT_DOUBLE_EQ(v, c.number);
        }
        EXPECT_TRUE(received.empty());
        ProcessSystemEvents();
        // One pair for the whole edit. The single keys must not leave events of their own.
        EXPECT_EQ(received, (std::vector<Ev>{{h, c.control, EVENT_VAL_CHANGED},
                                             {h, c.control, EVENT_COMMIT}}));
    }

    // Finishing an edit without a change is no input.
    received.clear();
    // NAME still holds "sweep 1" from the last case, so this is a bare Return on unchanged text.
    qt_test::type_and_return(widget<QLineEdit>(h, NAME), "");
    ProcessSystemEvents();
    EXPECT_TRUE(received.empty());
}

TEST_F(QtViewTest, SwitchAndToggleFlipAndShowTheirState)
{
    const int h = load_shown();
    auto* output = widget<QPushButton>(h, OUTPUT);
    auto* hold = widget<QPushButton>(h, HOLD);
    for (int round = 1; round <= 2; ++round) {
        // The first round turns both on (1 % 2 = 1) and the second turns them off again (2 % 2 =
        // 0).
        const int expected = round % 2;
        received.clear();
        output->click();
        hold->click();
        // Start values that are neither state, so a call that wrote nothing would show.
        int a = -1, b = -1;
        ASSERT_EQ(GetCtrlVal(h, OUTPUT, &a), 0);
        ASSERT_EQ(GetCtrlVal(h, HOLD, &b), 0);
        EXPECT_EQ(a, expected);
        EXPECT_EQ(b, expected);
        EXPECT_EQ(output->text(), expected ? "On" : "Off");
        EXPECT_EQ(output->isChecked(), expected == 1);
        // A toggle keeps its caption and shows its state by being pressed in, while the switch
        // changes its text.
        EXPECT_EQ(hold->text(), "Hold");
        ProcessSystemEvents();
        EXPECT_EQ(received, (std::vector<Ev>{{h, OUTPUT, EVENT_VAL_CHANGED},
                                             {h, OUTPUT, EVENT_COMMIT},
                                             {h, HOLD, EVENT_VAL_CHANGED},
                                             {h, HOLD, EVENT_COMMIT}}));
    }
}

// The wait notice's bar shows the part done as a stretch in the highlight
// colour and the percent as its text, both following the value.
TEST_F(QtViewTest, AProgressBarShowsThePartDoneAndItsPercent)
{
    // kResource has no progress control, so the program's own wait panel is used.
    const int h = LoadPanel(0, "kx7468fp.uir", SWEEP_WAIT);
    ASSERT_GT(h, 0) << userint::last_error();
    ASSERT_EQ(DisplayPanel(h), 0);
    auto* bar = widget<QProgressBar>(h, SWEEP_WAIT_PROGRESS);
    const QColor highlight = bar->palette().color(QPalette::Highlight);
    QImage previous;
    // Both ends and two neighbours: 42 and 43 show that a single percent already changes the
    // picture. In the first round previous is a null image, so that comparison holds by itself.
    for (const double value : {0.0, 42.0, 43.0, 100.0}) {
        SCOPED_TRACE(value);
        ASSERT_EQ(SetCtrlVal(h, SWEEP_WAIT_PROGRESS, value), 0);
        // One fixed pixel format, so that colours and whole images compare by value.
        const QImage shot = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Above the text, the stretch done from the left.
        int done = 0;
        // Counts along row 3, leaving out two pixels at each end for the frame. In a bar 204
        // pixels wide that is 200 columns, of which 84 in the highlight colour make 42 percent;
        // the tolerance of 1 takes up rounding.
        for (int x = 2; x < shot.width() - 2; ++x)
            done += shot.pixelColor(x, 3) == highlight ? 1 : 0;
        EXPECT_NEAR(100.0 * done / (shot.width() - 4), value, 1.0);
        // The percent's glyphs: colours that are neither the stretch, the
        // rest of the bar nor its frame, across the middle.
        QSet<QRgb> colours;
        for (int x = 0; x < shot.width(); ++x)
            colours.insert(shot.pixel(x, shot.height() / 2));
        EXPECT_GT(colours.size(), 4);
        EXPECT_EQ(bar->text(), QString::number(int(value)) + QStringLiteral(" %"));
        EXPECT_NE(shot, previous);
        previous = shot;
    }
    EXPECT_EQ(DiscardPanel(h), 0);
}

// An On/Off switch (the output) shows On in a colour, not in a shade of
// grey; Off, and a switch of other states, in the window's grey.
TEST_F(QtViewTest, AnOnOffSwitchShowsOnInColour)
{
    const int h = load_shown();
    const int main = LoadPanel(0, "kx7468fp.uir", MAIN);
    ASSERT_GT(main, 0) << userint::last_error();
    // Turned to its checked state, because a switch that is off would be grey in any case and
    // prove nothing.
    ASSERT_EQ(SetCtrlVal(main, MAIN_FORMAT_MODE, 1), 0);
    auto* output = widget<QPushButton>(h, OUTPUT);
    // The button's face beside its text.
    const auto face = [](QPushButton* b) {
        // grab() renders the widget itself, so it also works for the main panel, which is loaded
        // here but not displayed. The sample lies 6 pixels from the left edge at half height.
        const QImage shot = b->grab().toImage();
        return shot.pixelColor(6, shot.height() / 2);
    };
    const auto green = [](const QColor& c) {
        // Green must lead both other channels by more than 40: (60, 160, 80) passes, (150, 170,
        // 150) is still a shade of grey.
        return c.green() > c.red() + 40 && c.green() > c.blue() + 40;
    };
    const auto grey = [](const QColor& c) {
        // Neighbouring channels may differ by up to 15, so a slightly tinted grey of the style
        // still counts.
        return std::abs(c.red() - c.green()) < 16 && std::abs(c.green() - c.blue()) < 16;
    };
    EXPECT_TRUE(grey(face(output))) << face(output).name().toStdString();
    qt_test::press_key(output, Qt::Key_Space);  // the operator turns it on
    ASSERT_TRUE(output->isChecked());
    EXPECT_TRUE(green(face(output))) << face(output).name().toStdString();
    ASSERT_EQ(SetCtrlVal(h, OUTPUT, 0), 0);  // the program turns it off
    EXPECT_TRUE(grey(face(output))) << face(output).name().toStdString();
    auto* format = widget<QPushButton>(main, MAIN_FORMAT_MODE);
    // Checked and yet grey: it takes the On/Off pair, not the checked state alone, to bring the
    // colour.
    ASSERT_TRUE(format->isChecked());
    EXPECT_TRUE(grey(face(format))) << face(format).name().toStdString();
}

TEST_F(QtViewTest, RingAndListChoicesAndTheListsRecommit)
{
    const int h = load_shown();
    // One step down from "None" chooses "25 MHz", whose item value is 1.
    qt_test::press_key(widget<QComboBox>(h, FILTER), Qt::Key_Down);
    short filter = -1;
    ASSERT_EQ(GetCtrlVal(h, FILTER, &filter), 0);
    EXPECT_EQ(filter, 1);

    auto* list = widget<QListWidget>(h, MODE);
    qt_test::press_key(list, Qt::Key_Down);
    short mode = -1;
    ASSERT_EQ(GetCtrlVal(h, MODE, &mode), 0);
    EXPECT_EQ(mode, 1);
    ProcessSystemEvents();
    // Both gestures were made before the queue was worked off, so this also checks that events
    // keep the order of the input.
    EXPECT_EQ(received, (std::vector<Ev>{{h, FILTER, EVENT_VAL_CHANGED},
                                         {h, FILTER, EVENT_COMMIT},
                                         {h, MODE, EVENT_VAL_CHANGED},
                                         {h, MODE, EVENT_COMMIT}}));

    // Choosing the chosen row again (click or Return) commits it once more,
    // so a dialog opened from a list can be opened again.
    received.clear();
    // Gives the list its preferred size, so that the rows clicked below have a place in the
    // viewport.
    list->adjustSize();
    const QPoint row1 = list->visualItemRect(list->item(1)).center();
    // An item view gets its mouse events through the viewport, and visualItemRect() is in viewport
    // coordinates. Keys go to the list itself.
    qt_test::click_at(list->viewport(), row1);
    qt_test::press_key(list, Qt::Key_Return);
    ProcessSystemEvents();
    // One commit from the click and one from Return, with no value change, as row 1 was already
    // chosen.
    EXPECT_EQ(received, (std::vector<Ev>{{h, MODE, EVENT_COMMIT}, {h, MODE, EVENT_COMMIT}}));

    // A click on another row is a change, not a recommit.
    received.clear();
    qt_test::click_at(list->viewport(), list->visualItemRect(list->item(2)).center());
    ProcessSystemEvents();
    // Such a click both moves the choice and is a click on what is then the current row; it must
    // still give one commit, not two.
    EXPECT_EQ(received, (std::vector<Ev>{{h, MODE, EVENT_VAL_CHANGED}, {h, MODE, EVENT_COMMIT}}));
}

TEST_F(QtViewTest, InputThePanelRefusesIsUndoneOnTheWidget)
{
    const int h = load();  // loaded, never displayed: the toolkit takes no input
    auto* output = widget<QPushButton>(h, OUTPUT);
    // A checkable button flips by itself when clicked. The toolkit refuses the input, so the view
    // has to put the button back to the model's value, text included.
    output->click();
    EXPECT_FALSE(output->isChecked());
    EXPECT_EQ(output->text(), "Off");
    EXPECT_FALSE(Toolkit::instance().events_pending());
}

// ---------------------------------------------------------------------------
// Program changes

TEST_F(QtViewTest, ProgramChangesShowWithoutEchoingBackAsInput)
{
    const int h = load_shown();
    ASSERT_EQ(SetCtrlVal(h, COUNT, 40), 0);
    ASSERT_EQ(SetCtrlVal(h, LEVEL, 3.25), 0);
    ASSERT_EQ(SetCtrlVal(h, NAME, "abc"), 0);
    ASSERT_EQ(SetCtrlVal(h, READING, -0.125), 0);
    ASSERT_EQ(SetCtrlVal(h, OUTPUT, 1), 0);
    // The program sets the item's value, not its position; in this ring the two happen to be
    // equal.
    ASSERT_EQ(SetCtrlVal(h, FILTER, short{2}), 0);
    ASSERT_EQ(SetCtrlAttribute(h, COUNT, ATTR_MAX_VALUE, 50), 0);
    ASSERT_EQ(SetCtrlAttribute(h, LEVEL, ATTR_MIN_VALUE, 1.0), 0);
    ASSERT_EQ(ClearListCtrl(h, MODE), 0);
    // Index -1 appends, so the list ends up as Sine, Triangle.
    ASSERT_EQ(InsertListItem(h, MODE, -1, "Sine", 1), 0);
    ASSERT_EQ(InsertListItem(h, MODE, -1, "Triangle", 2), 0);
    // Here value and position differ: value 2 belongs to Triangle, which stands in row 1.
    ASSERT_EQ(SetCtrlVal(h, MODE, short{2}), 0);

    EXPECT_EQ(widget<QSpinBox>(h, COUNT)->value(), 40);
    EXPECT_EQ(widget<QSpinBox>(h, COUNT)->maximum(), 50);
    EXPECT_DOUBLE_EQ(widget<QDoubleSpinBox>(h, LEVEL)->value(), 3.25);
    EXPECT_DOUBLE_EQ(widget<QDoubleSpinBox>(h, LEVEL)->minimum(), 1.0);
    EXPECT_EQ(widget<QLineEdit>(h, NAME)->text(), "abc");
    // -0.125 lies exactly between two steps and is shown rounded away from zero; plain printf
    // rounding would normally give -0.12.
    EXPECT_EQ(widget<QLineEdit>(h, READING)->text(), "-0.13 V");
    EXPECT_TRUE(widget<QPushButton>(h, OUTPUT)->isChecked());
    EXPECT_EQ(widget<QPushButton>(h, OUTPUT)->text(), "On");
    EXPECT_EQ(widget<QComboBox>(h, FILTER)->currentText(), "50 MHz");
    auto* list = widget<QListWidget>(h, MODE);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Sine");
    EXPECT_EQ(list->currentRow(), 1);

    // Widgets signal a change when the program sets them too. Those signals must not come back as
    // operator events, or the program's callbacks would run on its own changes.
    EXPECT_FALSE(Toolkit::instance().events_pending());
    ProcessSystemEvents();
    EXPECT_TRUE(received.empty());

    // Back to the default from the resource, 10, which is still inside the limits after the
    // maximum was lowered to 50.
    ASSERT_EQ(DefaultCtrl(h, COUNT), 0);
    EXPECT_EQ(widget<QSpinBox>(h, COUNT)->value(), 10);
    ASSERT_EQ(SetActiveCtrl(h, LEVEL), 0);
    // Asked of the window and not of the application, so the check does not depend on which window
    // is active.
    EXPECT_EQ(view_->panel_widget(h)->focusWidget(), view_->control_widget(h, LEVEL));
}

// A file-name box shows the end of a long path (the file's name) and the
// whole path as its tooltip.
// Readouts of numbers: a prefix where the unit takes one and the control's
// decimals reach a whole unit of it; without a prefix, every decimal.
TEST_F(QtViewTest, ReadoutsShowSiPrefixesKeepingTheControlsDecimals)
{
    // Neither panel is displayed: the readouts must follow the model even while their window is
    // hidden.
    const int mine = load();
    const int main = LoadPanel(0, "kx7468fp.uir", MAIN);
    ASSERT_GT(main, 0) << userint::last_error();
    struct Case {
        int panel, control;
        double value;
        const char* shown;
    };
    // READING has two decimals, a finest step of 10 mV, so 0.5 V stays "0.50 V" and takes no milli
    // prefix. MAIN_AMPLITUDE has three, a step of 1 mV, so 0.1 becomes "100 mVpp". With a prefix
    // trailing zeros are dropped (2500 gives "2.5 kV"); without one they are kept (2.5 gives
    // "2.500 Vpp").
    const Case cases[] = {
        {mine, READING, 1.5, "1.50 V"},
        {mine, READING, -0.125, "-0.13 V"},
        {mine, READING, 0.5, "0.50 V"},
        {mine, READING, 2500.0, "2.5 kV"},
        {main, MAIN_FREQUENCY, 1e6, "1 MHz"},
        {main, MAIN_FREQUENCY, 1234.5, "1.2345 kHz"},
        {main, MAIN_FREQUENCY, 50.0, "50.0000 Hz"},
        {main, MAIN_FREQUENCY, 0.25, "250 mHz"},
        {main, MAIN_AMPLITUDE, 0.1, "100 mVpp"},
        {main, MAIN_AMPLITUDE, 2.5, "2.500 Vpp"},
        {main, MAIN_OFFSET, -0.05, "-50 mV"},
        {main, MAIN_OFFSET, 0.0, "0.000 V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ASSERT_EQ(SetCtrlVal(c.panel, c.control, c.value), 0);
        EXPECT_EQ(widget<QLineEdit>(c.panel, c.control)->text(), c.shown);
    }
}

TEST_F(QtViewTest, LongTextShowsItsEndAndTheWholeTextAsTooltip)
{
    const int h = load_shown();
    // More than 200 characters, far wider than the edit field, so its start and its end cannot
    // both be in view.
    const std::string path = "/home/operator/" + std::string(200, 'd') + "/waveforms/burst.asc";
    ASSERT_EQ(SetCtrlVal(h, NAME, path.c_str()), 0);
    ProcessSystemEvents();
    auto* edit = widget<QLineEdit>(h, NAME);
    EXPECT_EQ(edit->toolTip().toStdString(), path);
    // The cursor at the end keeps the end in view.
    EXPECT_EQ(edit->cursorPosition(), static_cast<int>(path.size()));
}

TEST_F(QtViewTest, DimmingAndVisibilityShowLive)
{
    const int h = load_shown();
    QWidget* window = view_->panel_widget(h);
    // Disabling the window disables its children through Qt, so APPLY goes grey without a dimmed
    // attribute of its own.
    ASSERT_EQ(SetPanelAttribute(h, ATTR_DIMMED, 1), 0);
    EXPECT_FALSE(window->isEnabled());
    EXPECT_FALSE(widget<QWidget>(h, APPLY)->isEnabled());
    ASSERT_EQ(SetPanelAttribute(h, ATTR_DIMMED, 0), 0);
    EXPECT_TRUE(window->isEnabled());

    ASSERT_EQ(SetCtrlAttribute(h, LEVEL, ATTR_DIMMED, 1), 0);
    EXPECT_FALSE(widget<QWidget>(h, LEVEL)->isEnabled());
    // The caption is a widget apart from its control, so the view has to dim and hide the two
    // together.
    EXPECT_FALSE(caption(h, LEVEL)->isEnabled());
    EXPECT_TRUE(widget<QWidget>(h, COUNT)->isEnabled());
    // A dimmed control stays dimmed through a panel dim and undim.
    ASSERT_EQ(SetPanelAttribute(h, ATTR_DIMMED, 1), 0);
    ASSERT_EQ(SetPanelAttribute(h, ATTR_DIMMED, 0), 0);
    EXPECT_FALSE(widget<QWidget>(h, LEVEL)->isEnabled());
    ASSERT_EQ(SetCtrlAttribute(h, LEVEL, ATTR_DIMMED, 0), 0);
    EXPECT_TRUE(widget<QWidget>(h, LEVEL)->isEnabled());
    EXPECT_TRUE(caption(h, LEVEL)->isEnabled());

    ASSERT_EQ(SetCtrlAttribute(h, FILTER, ATTR_VISIBLE, 0), 0);
    EXPECT_FALSE(widget<QWidget>(h, FILTER)->isVisible());
    EXPECT_FALSE(caption(h, FILTER)->isVisible());
    ASSERT_EQ(SetCtrlAttribute(h, FILTER, ATTR_VISIBLE, 1), 0);
    EXPECT_TRUE(widget<QWidget>(h, FILTER)->isVisible());
    EXPECT_TRUE(caption(h, FILTER)->isVisible());

    // The group of a hidden control appears with it.
    auto* spareGroup = qobject_cast<QGroupBox*>(widget<QWidget>(h, SPARE)->parentWidget());
    ASSERT_NE(spareGroup, nullptr);
    // The panel is displayed here, so a group that is not visible must have been hidden on its own
    // account.
    EXPECT_FALSE(spareGroup->isVisible());
    ASSERT_EQ(SetCtrlAttribute(h, SPARE, ATTR_VISIBLE, 1), 0);
    EXPECT_TRUE(spareGroup->isVisible());
    EXPECT_TRUE(widget<QWidget>(h, SPARE)->isVisible());

    // A dimmed button takes no click.
    ASSERT_EQ(SetCtrlAttribute(h, APPLY, ATTR_DIMMED, 1), 0);
    // Qt's click() does nothing on a disabled button, so no event reaches the toolkit.
    widget<QPushButton>(h, APPLY)->click();
    EXPECT_FALSE(Toolkit::instance().events_pending());
}

// ---------------------------------------------------------------------------
// Screenshots

TEST_F(QtViewTest, ScreenshotOfTheMainPanel)
{
    const int h = LoadPanel(0, "kx7468fp.uir", 19);
    ASSERT_GT(h, 0) << userint::last_error();
    ASSERT_EQ(SetPanelAttribute(h, ATTR_TOP, VAL_AUTO_CENTER), 0);
    ASSERT_EQ(SetPanelAttribute(h, ATTR_LEFT, VAL_AUTO_CENTER), 0);
    ASSERT_EQ(DisplayPanel(h), 0);
    const fs::path png = qt_test::output_dir() / "main_panel.png";
    // The output folder can outlast a run; without this an old picture would satisfy the checks
    // below even if nothing were saved.
    fs::remove(png);
    ASSERT_TRUE(view_->save_screenshot(h, png.string()));
    ASSERT_TRUE(fs::exists(png));
    EXPECT_GT(fs::file_size(png), 0u);
    const QImage image(QString::fromStdString(png.string()));
    // size() leaves out the window frame, so the picture must show the panel's contents without a
    // title bar.
    EXPECT_EQ(image.size(), view_->panel_widget(h)->size());
}

TEST_F(QtViewTest, ScreenshotOfAPanelNeverShownHasItsControlsPainted)
{
    const int h = load();
    const fs::path png = qt_test::output_dir() / "view_test_panel.png";
    ASSERT_TRUE(view_->save_screenshot(h, png.string()));
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    // A window never shown may not have been laid out yet. The width shows that the picture was
    // taken at a size that holds the controls.
    EXPECT_GE(image.width(), view_->panel_widget(h)->minimumSizeHint().width());
    // Something besides the background was drawn.
    const QRgb background = image.pixel(0, 0);
    int other = 0;
    // Takes every second pixel in both directions, a quarter of the picture, so the 200 required
    // below stand for roughly 800 painted pixels.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            other += image.pixel(x, y) != background;
    EXPECT_GT(other, 200);
    // A handle that belongs to no panel is reported as false.
    EXPECT_FALSE(view_->save_screenshot(h + 1000, png.string()));
}

// ---------------------------------------------------------------------------
// Popups and the busy cursor

TEST_F(QtViewTest, MessagePopupIsModalOverTheActivePanelAndPlainText)
{
    const int h = load_shown();
    // What the box shows is copied out from inside its loop, because the box may no longer exist
    // once MessagePopup returns. format starts as AutoText so that an answer which never ran would
    // show.
    QString title, text;
    QWidget* parent = nullptr;
    Qt::TextFormat format = Qt::AutoText;
    answer_next_modal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        format = box->textFormat();
        parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    // The markup must arrive as literal characters; as rich text the tags would vanish from the
    // message.
    EXPECT_EQ(MessagePopup("Amplitude error", "Offset <b>too</b> high"), 0);
    EXPECT_EQ(title, "Amplitude error");
    EXPECT_EQ(text, "Offset <b>too</b> high");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(parent, view_->panel_widget(h));
}

TEST_F(QtViewTest, ConfirmPopupAnswersYesOnlyForYes)
{
    load_shown();
    const struct {
        QMessageBox::StandardButton press;
        int expected;
    } cases[] = {{QMessageBox::Yes, 1}, {QMessageBox::No, 0}};
    // The answer captures c and title by reference. ConfirmPopup returns after the box is
    // answered, so both are still alive when it runs.
    for (const auto& c : cases) {
        QString title;
        answer_next_modal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            box->button(c.press)->click();
        });
        EXPECT_EQ(ConfirmPopup("Demonstration", "No generator was found. Run the demonstration?"),
                  c.expected);
        EXPECT_EQ(title, "Demonstration");
    }
    // Escape is no.
    answer_next_modal([](QWidget* modal) { qt_test::press_key(modal, Qt::Key_Escape); });
    // The box is closed without a button being clicked, and that must count as 0 as well.
    EXPECT_EQ(ConfirmPopup("Quit", "Really?"), 0);
}

TEST_F(QtViewTest, FileSelectPopupOffersTheTypesAndReturnsTheChoice)
{
    load_shown();
    // The popup is asked for an existing file, so there has to be one to choose; its contents do
    // not matter.
    const fs::path wav = dir_ / "ramp.wav";
    std::ofstream(wav) << "x";
    QStringList filters;
    QString title;
    answer_next_modal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        title = dialog->windowTitle();
        dialog->selectFile(QString::fromStdString(wav.string()));
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so the file dialog's own accept() still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    char path[MAX_PATHNAME_LEN] = {};
    EXPECT_EQ(FileSelectPopup(dir_.c_str(), "*.wav", "*.wav;*.asc", "Load waveform",
                              VAL_LOAD_BUTTON, 0, 1, 1, 0, path),
              VAL_EXISTING_FILE_SELECTED);
    EXPECT_EQ(fs::path(path), wav);
    // The type list "*.wav;*.asc" becomes a single filter with both patterns, not two filters to
    // switch between.
    EXPECT_EQ(filters, QStringList{"Files (*.wav *.asc)"});
    EXPECT_EQ(title, "Load waveform");

    answer_next_modal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    // Asked of the view directly: a cancelled dialog gives no path at all, which is not the same
    // as an empty one.
    EXPECT_EQ(view_->file_select_popup(dir_.string(), "", "*.asc", "Load"), std::nullopt);
}

// The hop tables' popups name two types: the dialog opens on a filter that
// shows both kinds of file.
TEST_F(QtViewTest, FileSelectPopupWithTwoTypesOpensOnBoth)
{
    load_shown();
    QStringList filters;
    QString selected;
    answer_next_modal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        selected = dialog->selectedNameFilter();
        static_cast<QDialog*>(dialog)->reject();
    });
    char path[MAX_PATHNAME_LEN] = {};
    FileSelectPopup(dir_.c_str(), "",
                    "FHOP Variable Data Files (*.hop); FHOP Fix Data Files(*.hpf)",
                    "Browse for FHOP Data File", VAL_LOAD_BUTTON, 0, 0, 1, 0, path);
    // The combined filter comes first and the two types follow as written. This is an ASSERT
    // because filters[2] is read below.
    ASSERT_EQ(filters.size(), 3);
    EXPECT_EQ(selected, "All listed types (*.hop *.hpf)");
    EXPECT_EQ(filters[2], "FHOP Fix Data Files(*.hpf)");
}

TEST(FileDialogFilter, TypeListsBecomeOneQtFilter)
{
    // Qt separates filters by ";;" and the patterns within one by blanks. Bare patterns are joined
    // into one filter, blanks and empty entries are dropped, and a list with nothing left offers
    // all files. A semicolon inside brackets does not split: "Files (*.wav;*.asc)" stays one type
    // and is passed on unchanged.
    const struct {
        const char* types;
        const char* filter;
    } cases[] = {
        {"*.wav;*.asc", "Files (*.wav *.asc)"},
        {"*.fsk", "Files (*.fsk)"},
        {" *.hop ; *.hpf ;", "Files (*.hop *.hpf)"},
        {"", "All files (*)"},
        {";;", "All files (*)"},
        {"FM Data Files (*.wvf)", "FM Data Files (*.wvf)"},
        {"Files (*.wav;*.asc)", "Files (*.wav;*.asc)"},
        // Two described types: both patterns offered at once, then each alone.
        {"FHOP Variable Data Files (*.hop); FHOP Fix Data Files(*.hpf)",
         "All listed types (*.hop *.hpf);;FHOP Variable Data Files (*.hop);;"
         "FHOP Fix Data Files(*.hpf)"},
        {"AHOP Variable Data Files (*.ahpv); AHOP Fix Data Files(*.ahpf)",
         "All listed types (*.ahpv *.ahpf);;AHOP Variable Data Files (*.ahpv);;"
         "AHOP Fix Data Files(*.ahpf)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(userint::qt::file_dialog_filter(c.types), c.filter) << c.types;
}

TEST_F(QtViewTest, WaitCursorIsOneOverrideHoweverOftenTurnedOn)
{
    // Takes off whatever an earlier test may have left, so the counts below start from none.
    cursor_overrides();
    EXPECT_EQ(SetWaitCursor(1), 0);
    EXPECT_EQ(SetWaitCursor(1), 0);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt stacks override cursors, so if the second call had pushed another, one would still be
    // left after this.
    EXPECT_EQ(SetWaitCursor(0), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(SetWaitCursor(0), 0);  // off when already off changes nothing
    EXPECT_EQ(cursor_overrides(), 0);

    // The view gives back a cursor left on when it goes.
    EXPECT_EQ(SetWaitCursor(1), 0);
    // The toolkit is detached first, so it does not hold a pointer to the view that the next line
    // destroys.
    Toolkit::instance().set_view(nullptr);
    view_.reset();
    EXPECT_EQ(cursor_overrides(), 0);
}

// ---------------------------------------------------------------------------
// The pump

TEST_F(QtViewTest, IdlePumpWakesForAClickAndDelayKeepsPainting)
{
    using clock = std::chrono::steady_clock;
    const int h = load_shown();
    // The wait ends when input arrives, not when the wait time is up.
    QTimer::singleShot(20, [this, h] { widget<QPushButton>(h, APPLY)->click(); });
    const auto start = clock::now();
    // The 30 seconds are the longest the pump may wait, far beyond the 20 ms after which the click
    // comes.
    view_->pump(std::chrono::seconds(30));
    // One pump may return after some other window event, so it is repeated until the click has
    // been queued or the time is up.
    while (!Toolkit::instance().events_pending() && clock::now() - start < std::chrono::seconds(30))
        view_->pump(std::chrono::seconds(30));
    // Well below the 30 seconds of a wait slept to its end, with slack for a slow machine.
    EXPECT_LT(clock::now() - start, std::chrono::seconds(10));
    // With events queued the pump does not wait at all.
    const auto queued = clock::now();
    view_->pump(std::chrono::seconds(30));
    EXPECT_LT(clock::now() - queued, std::chrono::seconds(10));
    ProcessSystemEvents();
    EXPECT_EQ(received, (std::vector<Ev>{{h, APPLY, EVENT_COMMIT}}));

    // Delay lasts its time and lets the window repaint meanwhile.
    class Counting : public QWidget {
    public:
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent*) override { ++paints; }
    };
    Counting probe;
    probe.resize(40, 40);
    probe.show();
    // Lets the first paint after show() happen now, so that it is not counted as a repaint during
    // the delay.
    QCoreApplication::processEvents();
    const int before = probe.paints;
    // Asks for a repaint 10 ms into the 100 ms delay. Timer and paint both need a running event
    // loop, so a Delay that merely slept would leave the count where it was.
    QTimer::singleShot(10, &probe, [&probe] { probe.update(); });
    const auto delayed = clock::now();
    EXPECT_EQ(Delay(0.1), 0);
    // There is a lower limit only, as a busy machine may take longer.
    EXPECT_GE(clock::now() - delayed, std::chrono::milliseconds(100));
    EXPECT_GT(probe.paints, before);
}

}  // namespace
