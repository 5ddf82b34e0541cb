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
#include "finder/core/unit_list.h"

// The fields a message can point at: it gets the focus, its text selected.
enum class FinderField { None, Ip, NetworkMask, Gateway, Dns, TftpServer, Baudrate, TftpFile, BootDelay };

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
    virtual void RowsCleared() = 0;
    virtual void ShowListFull(bool full) = 0;
    // Selects row `row` and scrolls it into view, without calling back.
    virtual void SelectRow(std::size_t row) = 0;
    // A message box with the exclamation icon; then `field`, if any, gets
    // the focus with its text selected.
    virtual void Message(const std::string& text, FinderField field) = 0;
    virtual void OpenPage(const std::string& url) = 0;
    // Runs `call` once, after `ms` milliseconds, on the face's thread.
    virtual void After(int ms, std::function<void()> call) = 0;
    // Ends the dialog as accepted.
    virtual void Accept() = 0;
    // The networks a search went out on were read afresh: their texts.
    virtual void NetworksRead(const std::vector<std::string>& texts) = 0;
};

class FinderDialogModel {
public:
    static const char* const SelectUnitText;
    static const char* const NoInterfaceText;
    static const char* const ListFullText;
    static const char* const ListFullHint;
    static const char* const NetworkGoneText;
    static const char* const SetUnitSilentText;
    static const char* const AddressText;
    static const char* const BaudrateText;
    static const char* const BootDelayText;
    static std::string TftpFileText();
    // "In the field \"Boot Delay\".", the line under a message about a
    // field; empty for none.
    static std::string FieldNote(FinderField field);
    static constexpr int MaxListedUnits = int(UnitList::MaxUnits);
    // How long the unit just set has to answer the search that follows.
    static constexpr int SetAnswerLimitMs = 3000;

    // The face shows the first fields (ShowFields) once it has the model.
    FinderDialogModel(FinderFace& face, DiscoverySender& port);

    const FinderFieldTexts& Fields() const { return fields_; }
    const UnitList& List() const { return list_; }
    // The network a row's unit answered on, as the list's column shows it.
    std::string NetworkOfRow(std::size_t row);
    bool AdvancedShown() const { return advanced_; }

    // The dialog has been drawn (or did not get drawn in time): the first
    // search goes out, once.
    void FirstSearch();
    // The socket's datagrams, in the order they came.
    void UnitReplied(const std::uint8_t* bytes, int count, const sockaddr_in& sender, unsigned arrival);
    void NoBroadcastInterface();
    void ReleaseRecordCopies() { ClearList(); }

    // The user's actions; `typed` is what the controls hold.
    void RowSelected(std::optional<std::size_t> row);
    void SetClick(const FinderFieldTexts& typed);
    void SearchAgainClick();
    void AdvancedClick();
    void BasicClick();
    void LaunchWebpageClick(const FinderFieldTexts& typed);
    // Return on no button: the dialog ends once every field is valid.
    void ReturnPressed(const FinderFieldTexts& typed);

    // The combo boxes' items.
    static const std::vector<std::string>& TrapModeItems();
    static const std::vector<std::string>& MonitorPortItems();

private:
    bool Take(const FinderFieldTexts& typed, bool forSet);
    bool AddressesValid(const FinderFieldTexts& typed);
    void ShowAdvancedFor(FinderField field);
    void Load();
    void LoadFields();
    void ClearList();
    void Search();
    void ReadNetworks();
    void SetUnitSilent();

    FinderFace& face_;
    DiscoverySender& port_;
    FinderFieldTexts fields_;
    // The values taken from the fields, as the record holds them.
    std::string baudrate_;
    int bootToApplication_ = 1;
    std::string tftpFile_;  // unescaped bytes
    std::uint8_t bootDelay_ = 0;
    std::string monitorPort_;
    std::string trapMode_;

    UnitList list_;
    std::optional<std::size_t> selected_;
    bool advanced_ = false;
    std::map<unsigned, std::string> networks_;  // interface index to its text, read at each search
    std::set<unsigned> unnamedNetworks_;        // not among them when last read: read again at the next search
    // The unit just set, awaited in the search that follows: it is selected
    // again when it answers, and no other unit is selected in its place.
    struct SetUnit {
        MacOctets mac{};
        unsigned network = 0;
        int search = 0;
    };
    std::optional<SetUnit> awaitedSet_;
    int searches_ = 0;
    bool firstSearchSent_ = false;
};
