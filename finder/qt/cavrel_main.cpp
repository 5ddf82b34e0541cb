// cavrel: the unit finder.

#include "common/window_command_line.h"
#include "finder/model/finder_dialog_model.h"
#include "finder/qt/unit_finder_app.h"

int main(int argc, char** argv)
{
    // This runs before the application object is built, so a command line it answers ends the
    // program with that status and no window.
    if (const auto answered = AnswerWindowCommandLine(argc, argv, "cavrel", FinderDialogModel::UsageText,
                                                      CAVREL_VERSION, ToolkitOptions::Qt))
        return *answered;
    CUnitFinderApp app(argc, argv);
    return app.InitInstance();
}
