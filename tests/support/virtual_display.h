#pragma once
// A window program as a person runs it: on a virtual X display (Xvfb), its
// windows found and typed into with xdotool.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/types.h>

#include "tests/support/process.h"

class VirtualDisplay {
public:
    // Whether Xvfb and xdotool are installed (scripts/setup installs them).
    static bool Available();
    // Starts Xvfb on a free display and points DISPLAY and Qt at it; Ready()
    // tells whether it came up.
    VirtualDisplay();
    bool Ready() const { return !number_.empty(); }

private:
    std::unique_ptr<BackgroundProgram> server_;
    std::string number_;
};

// Types a key into a window as a person would (XTEST events, not sent ones,
// which Qt ignores); `key` as xdotool names it ("Return", "ctrl+a").
void PressKey(const std::string& window, const std::string& key);
// Types `text` into the window's focused control.
void TypeText(const std::string& window, const std::string& text);

// A visible window of process `pid` whose title matches `name`; "" when none
// showed within `timeoutMs`.
std::string FindWindow(pid_t pid, const std::string& name, int timeoutMs = 10'000);

// A test of a window program: the test process in a network namespace of
// its own, and a virtual display for each test.
class OnAVirtualDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;

    std::unique_ptr<VirtualDisplay> display;
};
