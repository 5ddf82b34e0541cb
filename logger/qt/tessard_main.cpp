// tessard: the log reader's window.

#include <clocale>
#include <exception>

#include "common/window_command_line.h"
#include "logger/qt/logger_application.h"
#include "logger/qt/logger_window.h"
#include "logger/qt/stop_requests.h"

int main(int argc, char** argv)
{
    if (const auto answered = AnswerWindowCommandLine(argc, argv, "tessard", LoggerWindowModel::UsageText,
                                                      TESSARD_VERSION, ToolkitOptions::Qt))
        return *answered;
    // Dates are written in the user's locale. Qt asks for it itself only on
    // Unix; on Windows the C library would keep the C locale's forms.
    std::setlocale(LC_ALL, "");
    LoggerApplication app(argc, argv);
    try {
        LoggerWindow window;
        PassStopRequestsTo(window);
        window.show();
        return app.exec();
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
        return 1;
    }
}
