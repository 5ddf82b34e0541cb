#pragma once
// What the finder's dialog shows and what each of its controls does, free of
// any toolkit: a face (Qt, Win32) copies the settings between its controls
// and this model, passes the user's actions and the datagrams its socket
// reads on, and turns the model's requests into message boxes, a web page
// and a timer.

#include <cstdint>

#include "common/platform/sockets.h"
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "finder/core/discovery_sender.h"
#include "finder/core/set_check.h"
#include "finder/core/unit_list.h"

// The settings fields. A message can point at one: it gets the focus, its
// text selected. The fields a unit reports otherwise than set are marked.
enum class FinderField {
    None, Ip, NetworkMask, Gateway, Dns, TftpServer, Baudrate, TftpFile, BootDelay,
    TrapMode, BootToApplication, MonitorPort,
};

// A combo box's value: the item chosen, or -1 and the text shown as it is.
struct ComboValue {
    int index = -1;
    std::string text;  // Latin-1
};

// The settings as the controls hold them: the addresses as typed, the other
// texts as Latin-1.
struct FinderFieldTexts {
    std::string ip, networkMask, gateway, dns, tftpServer;
    std::string mac;  // shown only
    ComboValue baudrate;
    std::string tftpFile;  // escaped: \\ and \xHH (see EscapedBytes)
    ComboValue trapMode;
    std::string bootDelay;
    int bootToApplication = 1;  // 0 off, 1 on, 2 neither (a value of the unit's that is neither)
    std::string bootToApplicationTip;  // what a value that is neither is, and what becomes of it
    ComboValue monitorPort;
};

// What a face provides to the model.
class FinderFace {
public:
    virtual ~FinderFace() = default;
    // The settings changed: copy the model's field texts to the controls.
    virtual void ShowFields() = 0;
    // The advanced settings shown or hidden (the dialog grows or shrinks).
    virtual void ShowAdvanced(bool shown) = 0;
    // Row `row` of the model's list is new; the rows after it moved down one.
    virtual void RowAdded(std::size_t row) = 0;
    // Row `row` is gone; the rows after it moved up one.
    virtual void RowRemoved(std::size_t row) = 0;
    virtual void RowsCleared() = 0;
    virtual void ShowListFull(bool full) = 0;
    // Selects row `row` and scrolls it into view, without calling back.
    virtual void SelectRow(std::size_t row) = 0;
    // A message box with the exclamation icon; then `field`, if any, gets
    // the focus with its text selected.
    virtual void Message(const std::string& text, FinderField field) = 0;
    // A message box with the information icon.
    virtual void Inform(const std::string& text) = 0;
    // A question with Yes and No, No the default: true for Yes.
    virtual bool Ask(const std::string& question) = 0;
    // The fields in Marked() are marked, the others not.
    virtual void ShowMarks() = 0;
    // A set is being checked: Set--> waits, and the dialog shows it is busy.
    virtual void ShowSetChecking(bool checking) = 0;
    virtual void OpenPage(const std::string& url) = 0;
    // Runs `call` once, after `ms` milliseconds, on the face's thread.
    virtual void After(int ms, std::function<void()> call) = 0;
    // Ends the dialog.
    virtual void Close() = 0;
    // The networks a search went out on were read afresh: their texts.
    virtual void NetworksRead(const std::vector<std::string>& texts) = 0;
};

class FinderDialogModel {
public:
    // What --help prints, before any window.
    static constexpr const char* UsageText = R"(Usage: cavrel [--help | --version]
The unit finder: searches every network for units (UDP port 20034), lists
those that answer, shows and sets their network and boot settings, and opens
a unit's web page. Everything is done in the window.
)";
    static const char* const SelectUnitText;
    static const char* const NoInterfaceText;
    static const char* const ListFullText;
    static const char* const ListFullHint;
    static const char* const NetworkGoneText;
    static const char* const MaskText;
    static const char* const AddressText;
    static const char* const BaudrateText;
    static const char* const BootDelayText;
    static std::string TftpFileText();
    // Whether the TFTP File field's text is one a set takes (TftpFileText).
    static bool TftpFileValid(const std::string& text);
    // "Discard the changes to 02-00-5E-00-00-03?"
    static std::string DiscardQuestion(const std::string& mac);
    // What became of a set, in words: took it, reports other values (each
    // field with what was asked and what the unit reports), or no answer.
    static std::string SetOutcomeText(const SetCheck& check);
    // "In the field \"Boot Delay\".", the line under a message about a
    // field; empty for none.
    static std::string FieldNote(FinderField field);
    static constexpr int MaxListedUnits = int(UnitList::MaxUnits);

    // The face shows the first fields (ShowFields) once it has the model.
    FinderDialogModel(FinderFace& face, DiscoverySender& port);

    const FinderFieldTexts& Fields() const { return fields_; }
    const UnitList& List() const { return list_; }
    // The network a row's unit answered on, as the list's column shows it.
    std::string NetworkOfRow(std::size_t row);
    bool AdvancedShown() const { return advanced_; }
    const std::vector<FinderField>& Marked() const { return marked_; }
    bool SetChecking() const { return check_.has_value(); }
    // Whether the controls hold edits not yet sent to the unit they show.
    bool Edited(const FinderFieldTexts& typed) const;

    // The dialog has been drawn (or did not get drawn in time): the first
    // search goes out, once.
    void FirstSearch();
    // The socket's datagrams, in the order they came.
    void UnitReplied(const std::uint8_t* bytes, int count, const sockaddr_in& sender, unsigned arrival);
    void NoBroadcastInterface();
    void ReleaseRecordCopies() { ClearList(); }

    // The user's actions; `typed` is what the controls hold. Selecting
    // another unit, searching again and closing ask before unsent edits go;
    // a selection the user does not confirm goes back (SelectRow).
    void UnitClicked(std::size_t row, const FinderFieldTexts& typed);
    void SetClick(const FinderFieldTexts& typed);
    void SearchAgainClick(const FinderFieldTexts& typed);
    void CloseClick(const FinderFieldTexts& typed);
    void AdvancedClick();
    void BasicClick();
    void LaunchWebpageClick(const FinderFieldTexts& typed);
    // Where Return was pressed, when no button had the focus.
    enum class ReturnPlace { SettingsField, UnitList };
    // Return in a settings field is Set-->; in the unit list it does
    // nothing (a row is chosen by selecting it).
    void ReturnPressed(const FinderFieldTexts& typed, ReturnPlace where);
    // The user changed a field: the marks of the last set's check go.
    void FieldEdited();

    // The combo boxes' items.
    static const std::vector<std::string>& TrapModeItems();
    static const std::vector<std::string>& MonitorPortItems();

private:
    bool Take(const FinderFieldTexts& typed, bool forSet);
    bool AddressesValid(const FinderFieldTexts& typed);
    bool MaskValid(const FinderFieldTexts& typed);
    bool MayDiscardEdits(const FinderFieldTexts& typed);
    void ShowAdvancedFor(FinderField field);
    void ShowUnit(std::size_t row);
    void Load();
    void LoadFields();
    void ClearMarks();
    void ClearList();
    void Search();
    void SearchKeepingList();
    void ReadNetworks();
    void StartCheck(const UnitConfig& sent, unsigned network, const FinderFieldTexts& typed);
    void CheckReply(ListedUnit unit);
    void EndCheck(int serial);

    FinderFace& face_;
    DiscoverySender& port_;
    FinderFieldTexts fields_;
    // The values taken from the fields, as the record holds them.
    std::string baudrate_;
    int bootToApplication_ = 1;  // as the unit gave it: 0 to 255
    std::string tftpFile_;  // unescaped bytes
    std::uint8_t bootDelay_ = 0;
    std::string monitorPort_;
    std::string trapMode_;

    UnitList list_;
    std::optional<std::size_t> selected_;
    bool advanced_ = false;
    std::map<unsigned, std::string> networks_;  // interface index to its text, read at each search
    std::set<unsigned> unnamedNetworks_;        // not among them when last read: read again at the next search
    std::vector<FinderField> marked_;
    // The set being checked; each check has its serial, so the timers of an
    // earlier one do nothing.
    std::optional<SetCheck> check_;
    int checkSerial_ = 0;
    bool editedSinceSet_ = false;
    bool firstSearchSent_ = false;
};
