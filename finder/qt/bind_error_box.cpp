/*
 * Shows the bind error in a modal box, then ends the process.
 */
#include "finder/qt/bind_error_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

void ShowBindErrorAndExit(const std::string&)
{
    QMessageBox box(QMessageBox::Warning, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(),
                    BindErrorText, QMessageBox::Ok);
    box.exec();
    // _Exit may leave stdio buffers unwritten, so every output stream is flushed first.
    std::fflush(nullptr);
    std::_Exit(-1);
}
