/*
 * Tries out a datagram socket before building the dialog, so a system without sockets gets a
 * warning and exit code 1.
 */
#include "finder/dialog/unit_finder_app.h"

#include <QFileInfo>
#include <QMessageBox>
#include <sys/socket.h>
#include <unistd.h>

#include "finder/dialog/unit_finder_dlg.h"

CUnitFinderApp::CUnitFinderApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationVersion(CAVREL_VERSION);
}

bool SocketsAvailable()
{
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0)
        return false;
    // The probe only tests that a socket can be made.
    close(probe);
    return true;
}

int CUnitFinderApp::InitInstance()
{
    if (!SocketsAvailable()) {
        QMessageBox box(QMessageBox::Warning, QFileInfo(applicationFilePath()).completeBaseName(),
                        "Windows sockets initialization failed.", QMessageBox::Ok);
        box.exec();
        return 1;  // a failed start is not reported as success
    }
    CUnitFinderDlg dialog;
    // Runs the dialog's own event loop until it closes; its result does not affect the exit code.
    dialog.exec();
    return 0;
}
