// cavrel.exe: the unit finder's dialog on Windows.

#include "common/platform/sockets.h"

#include <windows.h>

#include <commctrl.h>

#include <exception>

#include "common/win32/window_face.h"
#include "finder/win32/finder_dialog_win32.h"

namespace {

const char* const Usage = R"(Usage: cavrel [--help | --version]
The unit finder: searches every network for units (UDP port 20034), lists
those that answer, shows and sets their network and boot settings, and opens
a unit's web page. Everything is done in the window.
)";

// What the finder shows when its port cannot be had.
constexpr const char* BindErrorText = "Error unable to bind to socket is Cavrel already open?";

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

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show)
{
    if (const auto answered = AnswerWindowsCommandLine("cavrel", Usage, CAVREL_VERSION))
        return *answered;
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    if (!SocketsAvailable()) {
        MessageBoxW(nullptr, L"Windows sockets initialization failed.", L"cavrel", MB_OK | MB_ICONEXCLAMATION);
        return 1;  // a failed start is not reported as success
    }
    try {
        FinderDialogWin32 dialog;
        if (!dialog.Open()) {
            ShowErrorBox(nullptr, "cavrel", BindErrorText);
            return -1;
        }
        ShowWindow(dialog.Window(), show);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (dialog.TakeMessage(message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return 0;
    } catch (const std::exception& error) {
        ShowErrorBox(nullptr, "cavrel", error.what());
        return 1;
    }
}
