// tessard: the log reader's window.

#include <exception>

#include "logger/window/logger_application.h"
#include "logger/window/main_form.h"

int main(int argc, char** argv)
{
    LoggerApplication app(argc, argv);
    try {
        TMainForm MainForm;
        MainForm.show();
        return app.exec();
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
        return 1;
    }
}
