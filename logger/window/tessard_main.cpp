// tessard: the log reader's window.

#include <clocale>
#include <exception>

#include "logger/window/logger_application.h"
#include "logger/window/main_form.h"

int main(int argc, char** argv)
{
    // Dates are written in the user's locale. Qt asks for it itself only on
    // Unix; on Windows the C library would keep the C locale's forms.
    std::setlocale(LC_ALL, "");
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
