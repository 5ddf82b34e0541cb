/*
 * Wraps event delivery in a try block, so an exception from a handler becomes a message box
 * instead of unwinding through the event loop.
 */
#include "logger/qt/logger_application.h"

#include <QMessageBox>
#include <exception>

LoggerApplication::LoggerApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName("tessard");
    setApplicationVersion(TESSARD_VERSION);
}

bool LoggerApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowErrorBox("Unknown error");
    }
    // After an exception the event is reported as unhandled.
    return false;
}

void ShowErrorBox(const QString& message)
{
    // With no active window the parent is null and the box stands alone.
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), message);
}
