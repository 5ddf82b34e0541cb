#pragma once
// The finder's application object: checks that sockets can be made, then runs
// the settings dialog; the program ends when the dialog ends.

#include <QApplication>

class CUnitFinderApp : public QApplication {
public:
    CUnitFinderApp(int& argc, char** argv);
    // Returns the process's exit status.
    int InitInstance();
};
