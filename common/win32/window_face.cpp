/*
 * Wraps the Win32 calls a window needs behind UTF-8 strings: control texts, fonts, boxes, the save
 * dialog, tooltips, file writing and the command line's answer. PostedCalls carries work between
 * threads: Post queues a call under the mutex and posts a message, and the window's procedure
 * answers it with RunWaiting, which empties the queue. Attach has to come before the first Post,
 * since the message goes to the attached window. SetTip works on the tooltip control that MakeTips
 * returns.
 */
#include "common/win32/window_face.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/win32/wide_text.h"
#include "common/window_command_line.h"

void PostedCalls::Post(std::function<void()> call)
{
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    // Sent after the call is in the queue, so the window's thread finds it there when the message
    // arrives. window_ is read outside the mutex, so it must be set before other threads post.
    PostMessageW(window_, Message, 0, 0);
}

void PostedCalls::RunWaiting()
{
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(mutex_);
            if (calls_.empty())
                return;
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        // Runs with the mutex released, so a call may itself Post without deadlock; what it posts
        // is picked up by this same loop.
        call();
    }
}

std::string WindowText(HWND control)
{
    const int length = GetWindowTextLengthW(control);
    std::wstring text(std::size_t(length) + 1, L'\0');
    // The reported length can exceed the real text, so the string is cut to what was copied. The
    // extra character above is for the terminating null.
    text.resize(std::size_t(GetWindowTextW(control, text.data(), length + 1)));
    return Utf8(text);
}

void SetWindowTextIfChanged(HWND control, const std::string& text)
{
    if (WindowText(control) != text)
        SetWindowTextW(control, Wide(text).c_str());
}

bool IsChecked(HWND button)
{
    // The third, indeterminate state of a check box counts as not checked.
    return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetChecked(HWND button, bool on)
{
    if (IsChecked(button) != on)
        SendMessageW(button, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

HFONT MessageFont(UINT dpi)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    // When the per-DPI query fails, the plain one is used and its height is scaled as a 96 DPI
    // value: -12 at 144 DPI becomes -18.
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, int(dpi), 96);
    }
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

int TextWidth(HWND window, HFONT font, const std::string& text)
{
    std::wstring wide = Wide(text);
    // Access-key marks take no room.
    std::wstring shown;
    // "&Save" is measured as "Save" and "A && B" as "A & B"; a single mark at the very end is
    // kept.
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (wide[i] == L'&' && i + 1 < wide.size())
            ++i;
        shown += wide[i];
    }
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, shown.c_str(), int(shown.size()), &size);
    // The font must be out of the device context before the caller can delete it, so the old one
    // goes back in first.
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size.cx;
}

void KeepWithinWorkArea(HWND window)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT area = monitor.rcWork;
    RECT frame{};
    GetWindowRect(window, &frame);
    // The size is capped before the position is worked out, because the position depends on the
    // final width and height.
    const LONG width = std::min(frame.right - frame.left, area.right - area.left);
    const LONG height = std::min(frame.bottom - frame.top, area.bottom - area.top);
    // In an area from 0 to 1920, a window 800 wide at 1500 moves to 1120. The left edge is applied
    // last, so it wins over the right one.
    const LONG left = std::max(area.left, std::min(frame.left, area.right - width));
    const LONG top = std::max(area.top, std::min(frame.top, area.bottom - height));
    SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool AskYesNoBox(HWND owner, const std::string& title, const std::string& question)
{
    // MessageBoxW returns 0 when it cannot show the box, which counts as No.
    return MessageBoxW(owner, Wide(question).c_str(), Wide(title).c_str(),
                       MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES;
}

void ShowErrorBox(HWND owner, const std::string& title, const std::string& text)
{
    MessageBoxW(owner, Wide(text).c_str(), Wide(title).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

std::string AskSaveFileName(HWND owner, const wchar_t* filter, const wchar_t* extension)
{
    // All zeros, so the dialog opens without a suggested name.
    std::vector<wchar_t> path(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = DWORD(path.size());
    dialog.lpstrDefExt = extension;
    dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    // Cancelling and a failing dialog both end here, and the caller cannot tell them apart.
    if (!GetSaveFileNameW(&dialog))
        return {};
    return Utf8(path.data());
}

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    // A new file of its own in the target's folder, so the rename below
    // replaces the target at once and touches no other file.
    const std::wstring target = Wide(path);
    // A path with folders keeps its last slash in `folder`; a bare file name is written in the
    // current directory.
    const auto slash = target.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : target.substr(0, slash + 1);
    wchar_t partialName[MAX_PATH + 16] = {};
    // GetTempFileNameW takes a folder of at most MAX_PATH - 14 characters. With 0 as its number it
    // picks a free name and creates the file, so each failure after this point has to delete it.
    if (folder.size() > MAX_PATH - 14 || !GetTempFileNameW(folder.c_str(), L"sav", 0, partialName))
        return false;
    const std::wstring partial = partialName;
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileW(partial.c_str());
        return false;
    }
    DWORD written = 0;
    const bool whole = bytes.empty() || (WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                                         written == bytes.size());
    // Forces the bytes to disk before the rename, so the older file is not given up for one still
    // in the cache.
    const bool flushed = FlushFileBuffers(file) != 0;
    CloseHandle(file);
    // The handle was opened without sharing, so it has to be closed before the file can be
    // renamed.
    if (!whole || !flushed || !MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(partial.c_str());
        return false;
    }
    return true;
}

HWND MakeTips(HWND owner)
{
    // TTS_NOPREFIX shows an ampersand in a tip as it is, instead of taking it for an access-key
    // mark.
    HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, 400);  // long tips wrap
    return tips;
}

void SetTip(HWND tips, HWND owner, HWND control, const std::string& text)
{
    std::wstring wide = Wide(text);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // The control's own handle identifies the tool, and the tooltip subclasses the control to see
    // its mouse messages, so no window procedure has to relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = UINT_PTR(control);
    tool.lpszText = wide.data();
    TTTOOLINFOW known = tool;
    // The query only asks whether the tool is registered. Without a buffer it cannot copy the old
    // text over `wide`, which `tool` still points to.
    known.lpszText = nullptr;
    const bool added = SendMessageW(tips, TTM_GETTOOLINFOW, 0, LPARAM(&known)) != 0;
    SendMessageW(tips, added ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0, LPARAM(&tool));
}

namespace {

bool HandleIsUsable(HANDLE handle)
{
    // GetFileType catches a handle that has a value but no longer refers to anything open.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

std::optional<int> AnswerWindowsCommandLine(const std::string& name, const std::string& usage,
                                            const std::string& version)
{
    int argc = 0;
    LPWSTR* wideArgs = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(Utf8(wideArgs[i]));
    LocalFree(wideArgs);
    // These pointers lead into the strings of `args`, which must stay unchanged until the reading
    // is done.
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    const WindowCommandLine reading =
        ReadWindowCommandLine(int(argv.size()), argv.data(), name, usage, version, ToolkitOptions::None);
    if (!reading.output && !reading.error)
        return std::nullopt;
    const std::string text = reading.output ? *reading.output : *reading.error + "\n";
    const int status = reading.output ? 0 : 2;

    // Started with an output (a pipe, a file, a console): it goes there.
    // Started from a console that a window program does not get by itself:
    // to the parent's console. From the desktop: a box.
    const DWORD stream = reading.output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    HANDLE out = GetStdHandle(stream);
    // The parent's console is tried only when there is no usable stream, so redirected output
    // stays redirected. CONOUT$ then opens the attached console's screen.
    if (!HandleIsUsable(out) && AttachConsole(ATTACH_PARENT_PROCESS))
        out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (!HandleIsUsable(out)) {
        MessageBoxW(nullptr, Wide(text).c_str(), Wide(name).c_str(),
                    MB_OK | (reading.output ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
        return status;
    }
    DWORD written = 0;
    const bool whole = WriteFile(out, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
    // A text that did not get out whole gives 1, even where the usage error would have given 2.
    return whole ? status : 1;
}
