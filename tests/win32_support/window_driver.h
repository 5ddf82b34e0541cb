#pragma once
// Drives a Win32 window from its own thread as a person would: keys posted
// to the focused control, clicks on buttons; after each input a marker
// message is posted behind it, and the driver runs the window's messages
// until the marker comes back, so the input has been handled. Conditions
// are waited for with a limit, never for a fixed time.

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

class WindowDriver {
public:
    // `take` offers each message to the window's keyboard handling, as the
    // program's own loop does.
    explicit WindowDriver(std::function<bool(MSG&)> take) : take_(std::move(take))
    {
        WNDCLASSW kind{};
        kind.lpfnWndProc = MarkerProcedure;
        kind.hInstance = GetModuleHandleW(nullptr);
        kind.lpszClassName = L"WindowDriverMarker";
        RegisterClassW(&kind);
        marker_ = CreateWindowExW(0, kind.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, kind.hInstance,
                                  nullptr);
        SetWindowLongPtrW(marker_, GWLP_USERDATA, LONG_PTR(this));
    }
    ~WindowDriver() { DestroyWindow(marker_); }

    // Runs the thread's messages until `done` holds; false when it did not
    // within `limitMs`.
    bool RunUntil(const std::function<bool()>& done, int limitMs = 10'000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return done();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(std::min<long long>(left.count(), 50)), QS_ALLINPUT);
            RunWaiting();
        }
        return true;
    }

    // Every input so far has been handled.
    void Settle()
    {
        const int awaited = ++posted_;
        PostMessageW(marker_, WM_APP, 0, 0);
        RunUntil([&] { return seen_ >= awaited; });
    }

    void Type(HWND control, const std::string& text)
    {
        SetFocus(control);
        for (char c : text)
            PostMessageW(control, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
        Settle();
    }
    // The whole text of an edit selected, then replaced by typing.
    void TypeOver(HWND edit, const std::string& text)
    {
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        Type(edit, text);
    }
    // A key pressed and released on the control with the focus.
    void Key(UINT key)
    {
        HWND focus = GetFocus();
        PostMessageW(focus, WM_KEYDOWN, key, 1);
        PostMessageW(focus, WM_KEYUP, key, 1u | (1u << 30) | (1u << 31));
        Settle();
    }
    // Alt and a letter: an access key.
    void AltKey(char letter)
    {
        PostMessageW(GetFocus(), WM_SYSCHAR, WPARAM(letter), 1 | (1 << 29));
        Settle();
    }
    void Click(HWND button)
    {
        PostMessageW(button, BM_CLICK, 0, 0);
        Settle();
    }

private:
    void RunWaiting()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (take_(message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    static LRESULT CALLBACK MarkerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_APP) {
            if (auto* self = reinterpret_cast<WindowDriver*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
                ++self->seen_;
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    std::function<bool(MSG&)> take_;
    HWND marker_ = nullptr;
    int posted_ = 0;
    int seen_ = 0;
};

// A program of the build run to its end, with what it wrote on standard
// output; under wine a POSIX path is reached through drive Z:.
inline std::string RunProgram(const std::string& path, const std::string& arguments, DWORD* exitStatus = nullptr)
{
    std::string windowsPath = path;
    if (!windowsPath.empty() && windowsPath[0] == '/') {
        for (char& c : windowsPath)
            if (c == '/')
                c = '\\';
        windowsPath = "Z:" + windowsPath;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return {};
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = writeEnd;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::string commandLine = "\"" + windowsPath + "\" " + arguments;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &start, &process);
    CloseHandle(writeEnd);
    std::string output;
    if (started) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
            output.append(buffer, got);
        WaitForSingleObject(process.hProcess, 60'000);
        if (exitStatus)
            GetExitCodeProcess(process.hProcess, exitStatus);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    CloseHandle(readEnd);
    return output;
}
