// Helpers of the view tests: the application object, operator gestures
// sent as real Qt input events, and a place for files the tests write.
#pragma once

#include <QPoint>
#include <QString>

#include <filesystem>
#include <ostream>

// Test failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

class QWidget;

namespace qt_test {

// Keys as the operator types them: each character, then Return.
void type_and_return(QWidget* target, const QString& text);
void press_key(QWidget* target, int key);
// Mouse press and release at a point of the widget.
void click_at(QWidget* target, const QPoint& pos);

// Folder for screenshots: $FP_TEST_OUTPUT (set by ctest) or a temporary one.
std::filesystem::path output_dir();

}  // namespace qt_test
