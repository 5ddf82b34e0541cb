#include "finder/qt/unit_finder_app.h"

#include <QFileInfo>
#include <QMessageBox>
#include "common/platform/sockets.h"
#include "finder/qt/finder_dialog.h"

CUnitFinderApp::CUnitFinderApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationVersion(CAVREL_VERSION);
}

// Starts the sockets library for the program's whole run and makes sure a
// datagram socket can be had.
bool SocketsAvailable()
{
    if (!SocketsLibraryStart())
        return false;
    const int probe = OpenSocket(SOCK_DGRAM);
    if (probe < 0)
        return false;
    CloseSocket(probe);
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
    FinderDialog dialog;
    dialog.exec();
    return 0;
}
