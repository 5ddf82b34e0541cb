// cavrel as a person runs it: the real program on a virtual X display, in a
// network namespace of the test's own, driven with xdotool.

#include <gtest/gtest.h>

#include "tests/support/private_lan.h"
#include "tests/support/process.h"
#include "tests/support/virtual_display.h"

namespace {

class CavrelOnADisplay : public OnAVirtualDisplay {};

TEST_F(CavrelOnADisplay, ASecondFinderShowsTheBindMessageAndEndsWithMinusOne)
{
    PrivateLan lan;  // a network to search, so the first finder shows no message
    BackgroundProgram first({ProgramPath("cavrel")});
    const std::string dialog = FindWindow(first.Pid(), "Lumaro Cavrel V2.0");
    ASSERT_NE(dialog, "") << "the first finder's dialog";

    BackgroundProgram second({ProgramPath("cavrel")});
    const std::string box = FindWindow(second.Pid(), "^cavrel$");
    ASSERT_NE(box, "") << "a message box captioned with the program's name";
    PressKey(box, "Return");
    EXPECT_EQ(second.Wait(10'000), 255) << "exit status -1";

    EXPECT_EQ(first.Wait(0), -1) << "the first finder keeps running";
    PressKey(dialog, "Escape");
    EXPECT_EQ(first.Wait(10'000), 0) << "Escape ends the dialog and the program";
}

}  // namespace
