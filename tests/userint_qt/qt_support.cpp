/*
 * Creates the one QApplication before the first test and turns operator gestures into Qt events.
 * Registering the environment during static initialisation lets gtest_main's main() start Qt
 * without knowing of it. Events are sent synchronously: when a helper returns, the target has
 * already handled press and release.
 */
#include "qt_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>

namespace qt_test {

namespace {

// One QApplication for the whole test program; gtest_main owns main().
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Must come before the QApplication, which reads the variable when constructed. A platform
        // already set is kept, as the PanelFit child needs for its configured screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

private:
    // QApplication keeps references to argc and argv, so they are members that outlive it.
    int argc_ = 1;
    char name_[20] = "userint_qt_tests";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

// The variable exists for its initialiser's side effect. GoogleTest owns the environment and
// deletes it.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

void send_key(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

}  // namespace

void type_and_return(QWidget* target, const QString& text)
{
    // Qt's key codes for letters are those of the capitals: "a" goes out as key 0x41 with the text
    // "a".
    for (const QChar ch : text)
        send_key(target, ch.toUpper().unicode(), QString(ch));
    send_key(target, Qt::Key_Return, QStringLiteral("\r"));
}

void press_key(QWidget* target, int key) { send_key(target, key, QString()); }

void click_at(QWidget* target, const QPoint& pos)
{
    const QPointF local(pos);
    const QPointF global(target->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

std::filesystem::path output_dir()
{
    const char* env = std::getenv("FP_TEST_OUTPUT");
    // A variable that is set but empty counts as unset.
    std::filesystem::path dir = env && *env
                                    ? std::filesystem::path(env)
                                    : std::filesystem::temp_directory_path() / "fp-test-output";
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace qt_test
