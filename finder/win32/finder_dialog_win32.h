#pragma once
// The finder's dialog in Win32, from its dialog template: it copies the
// settings between its controls and the dialog's model, hands the model the
// datagrams its socket reads (notified on the dialog's own message loop),
// and turns the model's requests into message boxes, a web page and timers.
// What each control does is the model's.

#include "common/platform/sockets.h"

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "finder/core/discovery_endpoint.h"
#include "finder/core/reply_hand_over.h"
#include "finder/model/finder_dialog_model.h"

class FinderDialogWin32 : private FinderFace, private DiscoverySender {
public:
    // The dialog, not yet shown; Failure() tells why it has none when its
    // port could not be had.
    FinderDialogWin32();
    ~FinderDialogWin32() override;
    FinderDialogWin32(const FinderDialogWin32&) = delete;
    FinderDialogWin32& operator=(const FinderDialogWin32&) = delete;

    HWND Window() const { return window_; }
    HWND Item(int id) const { return GetDlgItem(window_, id); }
    bool Open() const { return window_ != nullptr; }
    const std::string& Failure() const { return endpoint_.Failure(); }
    // A message of the thread's loop, offered to the dialog's keyboard
    // handling (Tab, Return, Esc, access keys): true when taken.
    bool TakeMessage(MSG& message);
    const FinderDialogModel& Model() const { return *model_; }

    // The list's rows as they are shown: the network, a tab, the unit.
    std::vector<std::string> Rows() const;
    int SelectedRow() const;

    // Opens a unit's web page; replaceable so a test starts no browser.
    std::function<void(const std::string&)> OpenUrl;
    // Shows a message box and returns the button pressed; replaceable so a
    // test answers what the user would (text, MB_ flags).
    std::function<int(const std::string&, UINT)> Box;

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Command(int id, int code);
    INT_PTR Notify(const NMHDR& header);
    HBRUSH FieldGround(HWND control, HDC dc);

    // FinderFace
    void ShowFields() override;
    void ShowAdvanced(bool shown) override;
    void RowAdded(std::size_t row) override;
    void RowRemoved(std::size_t row) override;
    void RowsCleared() override;
    void ShowListFull(bool full) override;
    void SelectRow(std::size_t row) override;
    void Message(const std::string& text, FinderField field) override;
    void Inform(const std::string& text) override;
    bool Ask(const std::string& question) override;
    void ShowMarks() override;
    void ShowSetChecking(bool checking) override;
    void OpenPage(const std::string& url) override { OpenUrl(url); }
    void After(int ms, std::function<void()> call) override;
    void Close() override;
    void NetworksRead(const std::vector<std::string>& texts) override;

    // DiscoverySender
    bool IsOpen() const override { return endpoint_.IsOpen(); }
    void SendSearch() override;
    bool SendConfig(const UnitConfig& record, const std::vector<unsigned>& interfaces) override;
    void HandOverReplies();

    FinderFieldTexts TypedFields() const;
    int FieldId(FinderField field) const;
    void SetAdvancedVisible(bool shown);
    void FitLabels();
    void ShowCombo(int id, const ComboValue& value);

    DiscoveryEndpoint endpoint_;
    ReplyHandOver handOver_{endpoint_};
    HWND window_ = nullptr;
    HWND tips_ = nullptr;
    HBRUSH amber_ = nullptr;
    HBRUSH red_ = nullptr;
    int advancedHeight_ = 0;   // in pixels: what the basic view leaves out
    bool showing_ = false;     // the model's values go into the controls: no edit of the user's
    bool selecting_ = false;   // the model selects a row: no click of the user's
    bool checking_ = false;
    bool setHadFocus_ = false;  // when Set--> was disabled for a check
    bool searched_ = false;    // the first search went out
    UINT_PTR nextTimer_ = 100;
    std::map<UINT_PTR, std::function<void()>> timers_;
    std::wstring dispText_;  // the text handed to the list for one cell
    std::unique_ptr<FinderDialogModel> model_;
};
