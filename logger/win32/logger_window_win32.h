#pragma once
// The logger's window in Win32: connection bar, status panel, log view and
// status line, as standard controls placed in design pixels scaled to the
// DPI and the text. It copies values between its controls and the window's
// model and shows the model's questions; what each control does is the
// model's.

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/win32/window_face.h"
#include "logger/model/logger_window_model.h"
#include "logger/model/picker_fields.h"

class LoggerWindowWin32 : private LoggerFace {
public:
    // The controls, for the keyboard, the tests and the layout.
    enum Control : int {
        Address = 100, Connect, WithDate, Save,
        SourcesGroup, LogSerial, LogTcp, Reset, Monitor,
        Counter, DataLength, ReadCounter, BufferSize, MarkTime, CpuTime, RecordedTime,
        SearchGroup, Find, Picker, PickerArrows, PickerMode, SearchLabel,
        ReadGroup, Start, StartArrows, Count, CountArrows, ReadFromStart, ReadLast,
        Log, StatusLine,
    };

    // Units are reached on `port`: the window's is always 502; tests use a
    // free one.
    explicit LoggerWindowWin32(int port = DefaultUnitPort);
    ~LoggerWindowWin32() override;
    LoggerWindowWin32(const LoggerWindowWin32&) = delete;
    LoggerWindowWin32& operator=(const LoggerWindowWin32&) = delete;

    HWND Window() const { return window_; }
    HWND Item(Control id) const { return GetDlgItem(window_, id); }
    // The address box's own edit, where typing goes.
    HWND AddressEdit() const;
    // A message of the thread's loop, offered to the window's keyboard
    // handling (shortcuts, Tab, Return, Esc, access keys): true when taken.
    bool TakeMessage(MSG& message);

    // The view's lines as the list shows them, and the status line.
    std::vector<std::string> LogLines() const;
    std::string StatusText() const;
    LoggerWindowModel& Model() { return *model_; }

    // Asks for the file to save the log into; empty when the user cancels.
    // Replaceable so the save can be driven without the dialog.
    std::function<std::string()> ChooseSaveFile;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK PickerProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR self);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Command(int id, int code, HWND from);
    LRESULT DrawLogLine(NMLVCUSTOMDRAW& draw);
    void FinishForSessionEnd();
    LRESULT Notify(const NMHDR& header, LPARAM lParam);
    bool PickerKey(UINT message, WPARAM key);

    // LoggerFace
    void Post(std::function<void()> call) override { posted_.Post(std::move(call)); }
    void Show() override;
    void ShowLines(bool cleared, std::size_t from) override;
    bool AskYesNo(const std::string& question) override;
    std::string AskSaveFile() override { return ChooseSaveFile(); }
    bool WriteFile(const std::string& path, const std::string& bytes) override;
    void ShowError(const std::string& text) override;
    void Beep() override;

    void Build();
    HWND Make(const wchar_t* kind, Control id, const std::string& text, DWORD style, RECT design, DWORD exStyle = 0);
    HWND MakeLabel(const std::string& text, RECT design);
    void ApplyDpi(UINT dpi);
    void Layout();
    void SizeToDesign();
    void MinimumSize(MINMAXINFO& limits) const;
    double TextFitFactor() const;
    void WidenLogColumn(std::size_t from);
    void SetIcons();
    void ShowPicker();
    void ShowPanel();
    void ShowAddresses();
    void ShowAddressEnabled(bool enabled);
    void ShowProgress();
    void TakeTypedValues();
    void ClickButton(Control id);
    void StepSpin(Control edit, int steps);
    void CopySelectedLines();
    std::string Title() const;

    struct Placed {
        HWND control;
        RECT design;
        const char* fitSample;  // a text the control must show whole, when not its own
        bool sampleWidens;      // the control alone grows for it; else the whole layout does
    };

    HWND window_ = nullptr;
    HWND tips_ = nullptr;
    HFONT font_ = nullptr;
    HACCEL shortcuts_ = nullptr;
    UINT dpi_ = 96;
    Scale scale_;
    std::vector<Placed> placed_;
    std::vector<HICON> icons_;
    HWND focusWhenInactive_ = nullptr;
    bool addressHadFocus_ = false;
    int logColumnWidth_ = 0;
    std::int32_t shownStart_ = 0;  // the model's Start and How many when last shown
    std::int32_t shownCount_ = 0;
    PickerFields picker_;
    std::wstring dispText_;  // the text handed to the list for one item
    PostedCalls posted_;
    std::unique_ptr<LoggerWindowModel> model_;  // last: its session ends first
};
