// Every panel of the program's resource file on the small screens an
// operator has: 1024×768 at 100 % and at 150 %, and 1280×800 at 150 %.  The
// window fits the screen with its button row in view, and no caption, button
// or ring item is cut.
#include "program_run.h"
#include "qt_support.h"

#include "kx7468fp.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QWidget>

#include <optional>
#include <string>

namespace {

using qt_test::ProgramRun;

struct Screen {
    const char* name;
    const char* test_name;
    int width, height;  // in the screen's pixels
    double scale;
};

constexpr Screen kScreens[] = {{"1024x768 at 100 %", "At100Percent", 1024, 768, 1.0},
                               {"1280x800 at 150 %", "At150Percent", 1280, 800, 1.5},
                               {"1024x768 at 150 %", "At150PercentOn1024x768", 1024, 768, 1.5}};

// Set in the program run on a screen of its own.
constexpr const char* kScreenVariable = "FP_FIT_SCREEN";

// The offscreen platform's configuration for one screen of that size.
QByteArray screen_configuration(const Screen& s)
{
    const QJsonObject screen{{"name", "fit"},
                             {"x", 0},
                             {"y", 0},
                             {"width", s.width},
                             {"height", s.height},
                             {"logicalDpi", 96},
                             {"logicalBaseDpi", 96}};
    return QJsonDocument(QJsonObject{{"screens", QJsonArray{screen}}}).toJson();
}

// The widget's rectangle in its window.
QRect in_window(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// Visible: shown, and not scrolled out of (or cut by) a scroll area's view.
bool wholly_in_view(const QWidget* w)
{
    if (!w->isVisible()) return false;
    const QRect r = in_window(w);
    for (const QWidget* up = w->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        if (!in_window(up).contains(r)) return false;
    return w->window()->rect().contains(r);
}

// What of the panel's controls shows less than its text: a caption or a
// static text narrower than its line, a button narrower than it asks for, a
// ring item wider than the ring's text area.
QStringList cut_texts(QWidget* window)
{
    QStringList cut;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->wordWrap() || label->text().isEmpty()) continue;
        if (label->contentsRect().width() < label->fontMetrics().horizontalAdvance(label->text()))
            cut << QStringLiteral("caption ") + label->text();
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->width() < button->sizeHint().width())
            cut << QStringLiteral("button ") + button->text();
    for (QComboBox* ring : window->findChildren<QComboBox*>()) {
        if (!ring->isVisible()) continue;
        QStyleOptionComboBox opt;
        opt.initFrom(ring);
        opt.rect = ring->rect();
        opt.editable = ring->isEditable();
        const QRect text = ring->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                         QStyle::SC_ComboBoxEditField, ring);
        for (int i = 0; i < ring->count(); ++i)
            if (text.width() < ring->fontMetrics().horizontalAdvance(ring->itemText(i)))
                cut << QStringLiteral("ring item ") + ring->itemText(i);
    }
    return cut;
}

// Runs in the program started by the test below, on the screen it is given.
TEST(PanelFitOnScreen, EveryPanelFitsWithItsButtonsInViewAndNoTextCut)
{
    if (qEnvironmentVariableIsEmpty(kScreenVariable)) GTEST_SKIP() << "run by PanelFit";
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    SCOPED_TRACE(qEnvironmentVariable(kScreenVariable).toStdString());
    ProgramRun run;
    const auto file = qt_test::program_resources();
    ASSERT_TRUE(file);
    for (const userint::PanelDesc& pd : file->panels) {
        SCOPED_TRACE(pd.name);
        const int h = LoadPanel(0, "kx7468fp.uir", pd.id);
        ASSERT_GT(h, 0);
        ASSERT_EQ(DisplayPanel(h), 0);
        QWidget* window = run.view().panel_widget(h);
        QCoreApplication::processEvents();
        const QSize size = window->frameGeometry().size();
        EXPECT_LE(size.width(), avail.width()) << size.width() << "x" << size.height();
        EXPECT_LE(size.height(), avail.height()) << size.width() << "x" << size.height();
        for (const userint::CtrlDesc& cd : pd.controls) {
            if (cd.group != "Buttons") continue;
            EXPECT_TRUE(wholly_in_view(run.view().control_widget(h, cd.id))) << cd.name;
        }
        EXPECT_EQ(cut_texts(window), QStringList());
        // Where the body scrolls, it scrolls up and down only, and Tab brings
        // each control it reaches into view.
        if (auto* body = window->findChild<QScrollArea*>(QStringLiteral("fpPanelBody"))) {
            EXPECT_FALSE(body->horizontalScrollBar()->isVisible()) << "scrolls sideways";
            QApplication::setActiveWindow(window);
            QWidget* first = QApplication::focusWidget();
            for (int step = 0; step < 80 && first; ++step) {
                QWidget* now = QApplication::focusWidget();
                ASSERT_NE(now, nullptr);
                EXPECT_TRUE(wholly_in_view(now)) << now->objectName().toStdString();
                QTest::keyClick(now, Qt::Key_Tab);
                if (QApplication::focusWidget() == first) break;
            }
        }
        EXPECT_EQ(DiscardPanel(h), 0);
    }
}

class PanelFit : public ::testing::TestWithParam<Screen> {};

// The screen and scale are fixed when Qt starts: this test program runs
// again, on the screen of the case.
TEST_P(PanelFit, EveryPanelFitsTheScreen)
{
    const Screen& s = GetParam();
    const auto config = qt_test::output_dir() / "fit-screen.json";
    {
        QFile f(QString::fromStdString(config.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(screen_configuration(s));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("offscreen:configfile=") + QString::fromStdString(config.string()));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(s.scale));
    env.insert(QString::fromLatin1(kScreenVariable), QString::fromLatin1(s.name));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PanelFitOnScreen.*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(SmallScreens, PanelFit, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& param_info) {
                             return std::string(param_info.param.test_name);
                         });

}  // namespace
