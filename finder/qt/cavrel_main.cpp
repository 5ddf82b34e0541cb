// cavrel: the unit finder.

#include "common/window_command_line.h"
#include "finder/qt/unit_finder_app.h"

namespace {

const char* const Usage = R"(Usage: cavrel [--help | --version]
The unit finder: searches every network for units (UDP port 20034), lists
those that answer, shows and sets their network and boot settings, and opens
a unit's web page. Everything is done in the window.
)";

}  // namespace

int main(int argc, char** argv)
{
    if (const auto answered = AnswerWindowCommandLine(argc, argv, "cavrel", Usage, CAVREL_VERSION, ToolkitOptions::Qt))
        return *answered;
    CUnitFinderApp app(argc, argv);
    return app.InitInstance();
}
