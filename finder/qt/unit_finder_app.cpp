/*
 * Turns the start into an exit status: 1 after a warning box when sockets cannot be had, 0 once
 * the dialog has ended, whatever the dialog's own result.
 */
#include "finder/qt/unit_finder_app.h"

#include <QFileInfo>
#include <QMessageBox>
#include "finder/model/finder_start.h"
#include "finder/qt/finder_dialog.h"

CUnitFinderApp::CUnitFinderApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationVersion(CAVREL_VERSION);
}

int CUnitFinderApp::InitInstance()
{
    if (!SocketsAvailable()) {
        QMessageBox box(QMessageBox::Warning, QFileInfo(applicationFilePath()).completeBaseName(),
                        SocketsFailedText, QMessageBox::Ok);
        box.exec();
        return 1;  // a failed start is not reported as success
    }
    FinderDialog dialog;
    dialog.exec();
    return 0;
}
