// cavrel: the unit finder.

#include "finder/dialog/unit_finder_app.h"

int main(int argc, char** argv)
{
    CUnitFinderApp app(argc, argv);
    return app.InitInstance();
}
