/*
 * Gives window tests a screen of their own: Xvfb runs in the background, and xdotool finds windows
 * and sends them input. The fixture enters a network namespace once per suite, then starts a
 * display for each test. Constructing a VirtualDisplay changes this process's environment, so it
 * has to come before the program under test is launched.
 */
#include "tests/support/virtual_display.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "tests/support/private_lan.h"

bool VirtualDisplay::Available()
{
    return access("/usr/bin/Xvfb", X_OK) == 0 && access("/usr/bin/xdotool", X_OK) == 0;
}

VirtualDisplay::VirtualDisplay()
{
    // Xvfb picks a free display itself and says which once it is ready.
    server_ = std::make_unique<BackgroundProgram>(std::vector<std::string>{
        "/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24"});
    number_ = server_->WaitForLine("");
    // The number arrives on standard output, descriptor 1. Without one, DISPLAY stays as it was
    // and Ready() is false.
    if (number_.empty())
        return;
    setenv("DISPLAY", (":" + number_).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

void PressKey(const std::string& window, const std::string& key)
{
    // `--sync` waits for the focus to arrive; otherwise the key could land in the window focused
    // before.
    RunProgram({"/usr/bin/xdotool", "windowfocus", "--sync", window});
    RunProgram({"/usr/bin/xdotool", "key", key});
}

void TypeText(const std::string& window, const std::string& text)
{
    RunProgram({"/usr/bin/xdotool", "windowfocus", "--sync", window});
    RunProgram({"/usr/bin/xdotool", "type", "--delay", "20", text});
}

std::string FindWindow(pid_t pid, const std::string& name, int timeoutMs)
{
    // Polled: the window appears when the program has drawn it.
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        const ProcessResult found = RunProgram(
            {"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid), "--name", name}, 5000);
        // When several windows match, the first line xdotool prints wins.
        if (found.exitCode == 0 && !found.out.empty())
            return found.out.substr(0, found.out.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

void OnAVirtualDisplay::SetUpTestSuite()
{
    std::string error;
    ASSERT_TRUE(PrivateLan::EnterOwnNamespace(&error)) << error;
}

void OnAVirtualDisplay::SetUp()
{
    if (!VirtualDisplay::Available())
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup installs them)";
    display = std::make_unique<VirtualDisplay>();
    ASSERT_TRUE(display->Ready()) << "Xvfb did not start";
}
