#pragma once
// The logger's application object: an error that escapes a handler is shown
// in the standard error box and the event loop goes on.

#include <QApplication>

class LoggerApplication : public QApplication {
public:
    LoggerApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The standard error box, captioned with the program's name.
void ShowErrorBox(const QString& message);
