// cavrel as a person runs it: the real program on a virtual X display, in a
// network namespace of the test's own, driven with xdotool.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "tests/support/private_lan.h"
#include "tests/support/process.h"

namespace {

// Types a key into a window as a person would (XTEST events, not sent ones,
// which Qt ignores).
void PressKey(const std::string& window, const std::string& key)
{
    RunProgram({"/usr/bin/xdotool", "windowfocus", "--sync", window});
    RunProgram({"/usr/bin/xdotool", "key", key});
}

// A visible window of process `pid` whose title matches `name`.
std::string FindWindow(pid_t pid, const std::string& name, int timeoutMs = 10'000)
{
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        const ProcessResult found = RunProgram(
            {"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid), "--name", name}, 5000);
        if (found.exitCode == 0 && !found.out.empty())
            return found.out.substr(0, found.out.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

class CavrelOnADisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(PrivateLan::EnterOwnNamespace(&error)) << error;
    }

    void SetUp() override
    {
        if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0)
            GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup installs them)";
        // Xvfb picks a free display itself and says which once it is ready.
        xserver = std::make_unique<BackgroundProgram>(std::vector<std::string>{
            "/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24"});
        const std::string number = xserver->WaitForLine("");
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }

    std::unique_ptr<BackgroundProgram> xserver;
};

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
