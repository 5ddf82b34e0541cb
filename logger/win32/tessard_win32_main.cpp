// tessard.exe: the log reader's window on Windows.

#include <windows.h>

#include <commctrl.h>

#include <clocale>
#include <exception>

#include "common/win32/window_face.h"
#include "logger/win32/logger_window_win32.h"

// Answers a command-line request without opening a window when there is one; otherwise registers
// the control classes, builds the window and runs the message loop until quit.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show)
{
    if (const auto answered = AnswerWindowsCommandLine("tessard", LoggerWindowModel::UsageText, TESSARD_VERSION))
        return *answered;
    // Dates are written in the user's locale.
    std::setlocale(LC_ALL, "");
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES |
                                                                           ICC_BAR_CLASSES | ICC_UPDOWN_CLASS |
                                                                           ICC_TAB_CLASSES};
    // The control classes must be registered before the window creates controls of them.
    InitCommonControlsEx(&controls);

    try {
        LoggerWindowWin32 window;
        ShowWindow(window.Window(), show);
        MSG message;
        // GetMessageW gives 0 for WM_QUIT and -1 on an error, so testing for more than 0 ends the
        // loop on both.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            // The window sees each message first; one it takes must not be dispatched again.
            if (window.TakeMessage(message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return int(message.wParam);
    } catch (const std::exception& error) {
        ShowErrorBox(nullptr, "tessard", error.what());
        return 1;
    }
}
