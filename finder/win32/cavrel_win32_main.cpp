// cavrel.exe: the unit finder's dialog on Windows.

#include "common/platform/sockets.h"

#include <windows.h>

#include <commctrl.h>

#include <exception>

#include "common/win32/window_face.h"
#include "finder/model/finder_start.h"
#include "finder/win32/finder_dialog_win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show)
{
    // A command line answered here ends the program before any window is made.
    if (const auto answered = AnswerWindowsCommandLine("cavrel", FinderDialogModel::UsageText, CAVREL_VERSION))
        return *answered;
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    // The list view's class must be registered before the dialog template asks for it, or the
    // dialog cannot be created.
    InitCommonControlsEx(&controls);
    if (!SocketsAvailable()) {
        ShowErrorBox(nullptr, "cavrel", SocketsFailedText);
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
        // GetMessageW gives 0 for WM_QUIT and -1 on failure; both end the loop.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            // The dialog gets each message first, for its keyboard handling; what it takes must
            // not be dispatched again.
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
