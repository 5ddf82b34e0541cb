#pragma once
// What both Win32 faces share: calls handed to the window's thread, texts of
// controls, sizes in design pixels scaled to the window's DPI and its text,
// the window kept within the work area, the common dialogs and boxes.

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

// Calls from any thread, run on the window's thread in the order posted,
// once the messages already waiting have been handled.
class PostedCalls {
public:
    static constexpr UINT Message = WM_APP + 1;
    void Attach(HWND window) { window_ = window; }
    void Post(std::function<void()> call);
    // Runs the calls waiting, oldest first: for the window's procedure on
    // `Message` (a message that finds none has had its calls run already).
    void RunWaiting();

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
    HWND window_ = nullptr;
};

std::string WindowText(HWND control);
// Sets the text only when it differs, so the caret and selection of a text
// that stays the same are left alone.
void SetWindowTextIfChanged(HWND control, const std::string& text);
bool IsChecked(HWND button);
void SetChecked(HWND button, bool on);

// Design pixels (96 per inch, the dialog's own font) to device pixels.
struct Scale {
    double factor = 1.0;  // dpi / 96 times what the texts need beyond it
    int operator()(int designPixels) const { return int(designPixels * factor + 0.5); }
};

// The message font for `dpi`, owned by the caller.
HFONT MessageFont(UINT dpi);
// The width `text` takes in `font`, in device pixels.
int TextWidth(HWND window, HFONT font, const std::string& text);

// Moves and sizes `window` so that all of it lies within the work area of
// its monitor, smaller when it must be.
void KeepWithinWorkArea(HWND window);

// "Yes"/"No" with No the default.
bool AskYesNoBox(HWND owner, const std::string& title, const std::string& question);
void ShowErrorBox(HWND owner, const std::string& title, const std::string& text);

// The common save dialog: a path, or empty when the user cancels. A name
// typed without an extension gets `extension`.
std::string AskSaveFileName(HWND owner, const wchar_t* filter, const wchar_t* extension);

// Writes `bytes` as the whole file at `path`, replacing an older file only
// once the new one is complete.
bool WriteWholeFile(const std::string& path, const std::string& bytes);

// A tip for `control`, shown by `tips` (a tooltip control).
HWND MakeTips(HWND owner);
void SetTip(HWND tips, HWND owner, HWND control, const std::string& text);

// Answers --help and --version, and refuses anything else, before any
// window opens: on the console the program was started from (its standard
// output or error if it has them, else the parent's console), or in a
// message box when there is none. The exit status (0, or 2 after a usage
// error), or nullopt when the window is to open.
std::optional<int> AnswerWindowsCommandLine(const std::string& name, const std::string& usage,
                                            const std::string& version);
