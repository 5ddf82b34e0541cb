#include "finder/model/finder_dialog_model.h"

#include <cctype>
#include <cstring>

#include "finder/core/broadcast_interfaces.h"
#include "finder/core/discovery_format.h"
#include "finder/core/set_check.h"
#include "finder/core/settings_conversions.h"

const char* const FinderDialogModel::SelectUnitText = "You must first select an QMX in the\nSelect a Unit list box.";
const char* const FinderDialogModel::ListFullText = "List full";
const char* const FinderDialogModel::ListFullHint =
    "More units answered than the 10,000 the list holds; those are not listed.";
const char* const FinderDialogModel::NetworkGoneText =
    "The network on which the unit answered is gone: nothing was sent.\n"
    "Press \"Search Again\" to find the unit where it is now.";
const char* const FinderDialogModel::MaskText =
    "Please enter a network mask: its ones must come first, as in 255.255.255.0.";
const char* const FinderDialogModel::NoInterfaceText =
    "No network interface is up with an IPv4 address that can broadcast: nothing was sent.\n"
    "Connect a network, then press \"Search Again\".";
const char* const FinderDialogModel::AddressText =
    "Please enter an IPv4 address: four numbers from 0 to 255 with dots between them, as 192.168.1.10.";
const char* const FinderDialogModel::BaudrateText = "Please enter the baud rate as a whole number, as 9600.";
const char* const FinderDialogModel::BootDelayText = "Please enter an integer between 0 and 255.";

std::string FinderDialogModel::TftpFileText()
{
    return "Please enter a file name of at most " + std::to_string(MaxTftpFileLength) +
           " characters; write a backslash as \\\\ and other bytes as \\x and two hex digits, not \\x00.";
}

bool FinderDialogModel::TftpFileValid(const std::string& text)
{
    const auto file = UnescapedBytes(text);
    return file && file->size() <= MaxTftpFileLength;
}

std::string FinderDialogModel::DiscardQuestion(const std::string& mac)
{
    return "Discard the changes to " + mac + "?";
}

std::string FinderDialogModel::SetOutcomeText(const SetCheck& check)
{
    const std::string mac = RecordToFields(check.Sent()).macText;
    switch (check.Result()) {
    case SetCheck::Verdict::Taken: return "The unit " + mac + " took the settings.";
    case SetCheck::Verdict::OtherValues: {
        std::string text = "The unit " + mac + " reports other values than were set:\n";
        for (const FieldDifference& d : check.Differences())
            text += "\n" + d.label + ": " + d.sent + " asked, the unit reports " + d.reported;
        return text + "\n\nThe fields show what the unit reports; those that differ are marked.";
    }
    case SetCheck::Verdict::NotAnswered: break;
    }
    return "The unit " + mac + " has not answered yet, " + std::to_string(SetCheckWaitMs / 1000) +
           " seconds after the set.\nIt may be rebooting, or it may now be on another network; "
           "press \"Search Again\" in a moment.";
}

std::string FinderDialogModel::FieldNote(FinderField field)
{
    const char* name = nullptr;
    switch (field) {
    case FinderField::Ip: name = "IP"; break;
    case FinderField::NetworkMask: name = "Network Mask"; break;
    case FinderField::Gateway: name = "GateWay"; break;
    case FinderField::Dns: name = "DNS"; break;
    case FinderField::TftpServer: name = "TFTP Server"; break;
    case FinderField::Baudrate: name = "Baudrate"; break;
    case FinderField::TftpFile: name = "TFTP File"; break;
    case FinderField::BootDelay: name = "Boot Delay"; break;
    case FinderField::TrapMode: name = "Trap Mode"; break;
    case FinderField::BootToApplication: name = "Boot to application"; break;
    case FinderField::MonitorPort: name = "Monitor Port"; break;
    case FinderField::None: return "";
    }
    return std::string("In the field \"") + name + "\".";
}

const std::vector<std::string>& FinderDialogModel::TrapModeItems()
{
    static const std::vector<std::string> items{"Reboot", "Halt", "Quiet Reboot"};
    return items;
}

const std::vector<std::string>& FinderDialogModel::MonitorPortItems()
{
    static const std::vector<std::string> items{"Uart 0", "Uart 1"};
    return items;
}

namespace {

// The combo text rule: the first item beginning with the text becomes the
// selection; otherwise the text is shown as it is.
ComboValue ComboFor(const std::vector<std::string>& items, const std::string& text)
{
    const int match = MatchComboItem(items, text);
    return {match, match < 0 ? text : items[std::size_t(match)]};
}

// Blanks around an address, typed or pasted, are not part of it.
std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<Ipv4Octets> AddressOf(const std::string& typed)
{
    return ParseDottedAddress(Trimmed(typed));
}

// The field a difference of a set's check is about.
FinderField FieldNamed(const std::string& name)
{
    static const std::pair<const char*, FinderField> fields[] = {
        {"ip", FinderField::Ip},
        {"mask", FinderField::NetworkMask},
        {"gateway", FinderField::Gateway},
        {"dns", FinderField::Dns},
        {"baud", FinderField::Baudrate},
        {"tftp_server", FinderField::TftpServer},
        {"tftp_file", FinderField::TftpFile},
        {"trap_mode", FinderField::TrapMode},
        {"boot_delay", FinderField::BootDelay},
        {"boot_to_app", FinderField::BootToApplication},
        {"monitor_port", FinderField::MonitorPort},
    };
    for (const auto& [text, field] : fields)
        if (name == text)
            return field;
    return FinderField::None;
}

}  // namespace

FinderDialogModel::FinderDialogModel(FinderFace& face, DiscoverySender& port) : face_(face), port_(port)
{
    LoadFields();
}

void FinderDialogModel::FirstSearch()
{
    if (firstSearchSent_)
        return;
    firstSearchSent_ = true;
    if (port_.IsOpen()) {
        ReadNetworks();
        port_.SendSearch();
    }
}

void FinderDialogModel::Load()
{
    LoadFields();
    face_.ShowFields();
}

// The fields from the values taken; the face is not told.
void FinderDialogModel::LoadFields()
{
    fields_.baudrate = ComboFor(BaudrateItems(), baudrate_);
    const bool neither = bootToApplication_ > 1;
    fields_.bootToApplication = neither ? 2 : bootToApplication_;
    fields_.bootToApplicationTip =
        neither ? "The unit reports " + std::to_string(bootToApplication_) +
                      ", neither on nor off: a set sends it back as it is, unless the box is clicked."
                : "";
    fields_.tftpFile = EscapedBytes(tftpFile_);
    fields_.bootDelay = std::to_string(bootDelay_);
    fields_.monitorPort = ComboFor(MonitorPortItems(), monitorPort_);
    fields_.trapMode = ComboFor(TrapModeItems(), trapMode_);
}

void FinderDialogModel::ShowAdvancedFor(FinderField field)
{
    const bool advancedField =
        field == FinderField::TftpServer || field == FinderField::TftpFile || field == FinderField::BootDelay;
    if (advancedField && !advanced_)
        AdvancedClick();
}

// Every field is checked before any is taken: a field that is not valid is
// named, gets the focus, and nothing is taken or sent. An empty baud rate
// (no unit loaded yet) is refused only for a Set-->.
bool FinderDialogModel::Take(const FinderFieldTexts& typed, bool forSet)
{
    const auto refuse = [this](const std::string& text, FinderField field) {
        ShowAdvancedFor(field);
        face_.Message(text, field);
        return false;
    };
    const std::string& baud = typed.baudrate.text;
    const bool blank = baud.find_first_not_of(" \t") == std::string::npos;
    if (!ParseBaudrateField(baud) && (forSet || !blank))
        return refuse(BaudrateText, FinderField::Baudrate);
    if (!TftpFileValid(typed.tftpFile))
        return refuse(TftpFileText(), FinderField::TftpFile);
    const auto file = UnescapedBytes(typed.tftpFile);
    const auto delay = ParseBootDelay(typed.bootDelay);
    if (!delay)
        return refuse(BootDelayText, FinderField::BootDelay);
    baudrate_ = typed.baudrate.text;
    if (typed.bootToApplication != 2)  // neither: the unit's value stays
        bootToApplication_ = typed.bootToApplication;
    tftpFile_ = *file;
    bootDelay_ = *delay;
    monitorPort_ = typed.monitorPort.text;
    trapMode_ = typed.trapMode.text;
    return true;
}

// The address fields, each a dotted address as shown; the first that is not
// one is named and gets the focus.
bool FinderDialogModel::AddressesValid(const FinderFieldTexts& typed)
{
    const std::pair<const std::string*, FinderField> fields[] = {
        {&typed.ip, FinderField::Ip},   {&typed.networkMask, FinderField::NetworkMask},
        {&typed.gateway, FinderField::Gateway}, {&typed.dns, FinderField::Dns},
        {&typed.tftpServer, FinderField::TftpServer}};
    for (const auto& [text, field] : fields) {
        if (AddressOf(*text))
            continue;
        ShowAdvancedFor(field);
        face_.Message(AddressText, field);
        return false;
    }
    return true;
}

void FinderDialogModel::UnitReplied(const std::uint8_t* bytes, int count, const sockaddr_in& sender, unsigned arrival)
{
    Ipv4Octets from;
    std::memcpy(from.data(), &sender.sin_addr.s_addr, from.size());
    auto reply = ReadUnitReply(bytes, std::size_t(count), from);
    if (!reply)
        return;  // not a reply, or one whose record does not fit in it
    std::string text = FormatUnitEntry(reply->record, from, reply->description);
    ListedUnit unit{std::move(text), std::move(reply->record), from, arrival, reply->description};
    if (check_ && check_->Reply(unit.record, arrival)) {
        CheckReply(std::move(unit));
        return;
    }
    const UnitList::Added added = list_.Add(std::move(unit));
    if (added.outcome == UnitList::Outcome::Known)
        return;  // the same unit on the same network answered twice
    // A flood of replies must not grow the list, and the memory, without end.
    if (added.outcome == UnitList::Outcome::Full) {
        face_.ShowListFull(true);
        return;
    }
    if (selected_ && *selected_ >= added.row)
        ++*selected_;
    face_.RowAdded(added.row);
    // The first unit to answer a search is shown; while a set is checked,
    // only the unit set is.
    if (list_.Size() == 1 && !check_) {
        face_.SelectRow(0);
        ShowUnit(0);
    }
}

// The unit being checked answered: its row shows what it reports now, in
// place of what it reported before the set; a selection stays with it.
void FinderDialogModel::CheckReply(ListedUnit unit)
{
    bool wasSelected = false;
    if (const auto row = list_.Find(unit.record.MacAddress(), unit.network)) {
        if (list_.At(*row).text == unit.text) {
            list_.At(*row).record = std::move(unit.record);
            list_.At(*row).sender = unit.sender;
            if (check_->Result() == SetCheck::Verdict::Taken)
                EndCheck(checkSerial_);
            return;
        }
        wasSelected = selected_ == row;
        if (selected_ && *selected_ > *row)
            --*selected_;
        if (wasSelected)
            selected_.reset();
        list_.Remove(*row);
        face_.RowRemoved(*row);
    }
    const UnitList::Added added = list_.Add(std::move(unit));
    if (added.outcome == UnitList::Outcome::Listed) {
        if (selected_ && *selected_ >= added.row)
            ++*selected_;
        face_.RowAdded(added.row);
        if (wasSelected) {
            selected_ = added.row;
            face_.SelectRow(added.row);
        }
    } else if (added.outcome == UnitList::Outcome::Full) {
        face_.ShowListFull(true);
    }
    if (check_->Result() == SetCheck::Verdict::Taken)
        EndCheck(checkSerial_);
}

void FinderDialogModel::NoBroadcastInterface()
{
    face_.Message(NoInterfaceText, FinderField::None);
}

void FinderDialogModel::ClearList()
{
    list_.Clear();  // each row takes its record copy with it
    selected_.reset();
    face_.RowsCleared();
    face_.ShowListFull(false);
}

// The networks a search goes out on, named for the rows their units answer on.
void FinderDialogModel::ReadNetworks()
{
    networks_.clear();
    unnamedNetworks_.clear();
    std::vector<std::string> texts;
    for (const BroadcastInterface& network : BroadcastInterfaces()) {
        networks_[network.index] = NetworkText(network);
        texts.push_back(networks_[network.index]);
    }
    face_.NetworksRead(texts);
}

std::string FinderDialogModel::NetworkOfRow(std::size_t row)
{
    const unsigned network = list_.At(row).network;
    if (network == 0)
        return {};
    // An interface that came up after the search is read once; one that is
    // no broadcast network (replies may come in by any) is not read again
    // for every datagram.
    if (!networks_.count(network) && !unnamedNetworks_.count(network)) {
        ReadNetworks();
        if (!networks_.count(network))
            unnamedNetworks_.insert(network);
    }
    const auto known = networks_.find(network);
    return known != networks_.end() ? known->second : "interface " + std::to_string(network);
}

void FinderDialogModel::UnitClicked(std::size_t row, const FinderFieldTexts& typed)
{
    if (row >= list_.Size() || row == selected_)
        return;
    if (!MayDiscardEdits(typed)) {
        if (selected_)
            face_.SelectRow(*selected_);
        return;
    }
    ShowUnit(row);
}

// The unit's settings, as its row's record holds them, into the fields.
void FinderDialogModel::ShowUnit(std::size_t row)
{
    selected_ = row;
    UnitConfig& record = list_.At(row).record;
    record.ClearTftpFileEnd();
    const SettingsFields f = RecordToFields(record);
    fields_.ip = DottedAddress(f.ip);
    fields_.networkMask = DottedAddress(f.networkMask);
    fields_.gateway = DottedAddress(f.gateway);
    fields_.dns = DottedAddress(f.dns);
    fields_.tftpServer = DottedAddress(f.tftpServer);
    fields_.mac = f.macText;
    baudrate_ = f.m_strBaudrate;
    bootToApplication_ = f.m_bBootToApplication;
    tftpFile_ = f.m_strTftpFile;
    bootDelay_ = f.m_nBootDelay;
    monitorPort_ = f.m_strMonitorPort;
    trapMode_ = f.m_strTrapMode;
    ClearMarks();
    Load();
}

bool FinderDialogModel::Edited(const FinderFieldTexts& typed) const
{
    if (fields_.mac.empty())
        return false;  // no unit shown: nothing to set, nothing to lose
    const FinderFieldTexts& shown = fields_;
    return Trimmed(typed.ip) != shown.ip || Trimmed(typed.networkMask) != shown.networkMask ||
           Trimmed(typed.gateway) != shown.gateway || Trimmed(typed.dns) != shown.dns ||
           Trimmed(typed.tftpServer) != shown.tftpServer || typed.baudrate.text != shown.baudrate.text ||
           typed.tftpFile != shown.tftpFile || typed.trapMode.text != shown.trapMode.text ||
           Trimmed(typed.bootDelay) != shown.bootDelay || typed.bootToApplication != shown.bootToApplication ||
           typed.monitorPort.text != shown.monitorPort.text;
}

// Unsent edits go only when the user says so; No is the default.
bool FinderDialogModel::MayDiscardEdits(const FinderFieldTexts& typed)
{
    return !Edited(typed) || face_.Ask(DiscardQuestion(fields_.mac));
}

// A mask the user typed must be one; a mask left alone goes back as the
// unit gave it.
bool FinderDialogModel::MaskValid(const FinderFieldTexts& typed)
{
    const std::string mask = Trimmed(typed.networkMask);
    if (mask == fields_.networkMask || IsContiguousMask(*ParseDottedAddress(mask)))
        return true;
    face_.Message(MaskText, FinderField::NetworkMask);
    return false;
}

// Nothing goes out until every field is valid, and only onto the network on
// which the selected unit answered.
void FinderDialogModel::SetClick(const FinderFieldTexts& typed)
{
    if (check_)
        return;  // Set--> waits for the check of the last set
    if (!selected_) {
        face_.Message(SelectUnitText, FinderField::None);
        return;
    }
    if (!Take(typed, true) || !AddressesValid(typed) || !MaskValid(typed))
        return;
    ListedUnit& unit = list_.At(*selected_);
    if (MacSharedOnNetwork(list_, unit.record.MacAddress(), unit.network)) {
        const std::string network = NetworkOfRow(*selected_);
        std::string text =
            SharedMacText(MacWithColons(unit.record.MacAddress()), network.empty() ? "one network" : network);
        text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
        face_.Message(text + ".", FinderField::None);
        return;
    }
    std::vector<unsigned> networks;
    if (unit.network != 0) {
        ReadNetworks();
        if (!networks_.count(unit.network)) {
            face_.Message(NetworkGoneText, FinderField::None);
            return;
        }
        networks.push_back(unit.network);
    }
    SettingsFields f;
    f.ip = *AddressOf(typed.ip);
    f.networkMask = *AddressOf(typed.networkMask);
    f.gateway = *AddressOf(typed.gateway);
    f.dns = *AddressOf(typed.dns);
    f.tftpServer = *AddressOf(typed.tftpServer);
    f.m_strBaudrate = baudrate_;
    f.m_bBootToApplication = bootToApplication_;
    f.m_strTftpFile = tftpFile_;
    f.m_nBootDelay = bootDelay_;
    f.m_strMonitorPort = monitorPort_;
    f.m_strTrapMode = trapMode_;
    UnitConfig sent = unit.record;
    FieldsToRecord(f, sent);
    if (!port_.SendConfig(sent, networks)) {
        face_.Message(NetworkGoneText, FinderField::None);  // gone between the check and the send
        return;
    }
    StartCheck(sent, unit.network, typed);
}

// After a set, searches repeat on every network, adding to the list, until
// the unit reports every field as sent or the wait ends.
void FinderDialogModel::StartCheck(const UnitConfig& sent, unsigned network, const FinderFieldTexts& typed)
{
    check_.emplace(sent, network);
    const int serial = ++checkSerial_;
    // The controls show what was sent, as it was read: no unsent edit.
    fields_.ip = Trimmed(typed.ip);
    fields_.networkMask = Trimmed(typed.networkMask);
    fields_.gateway = Trimmed(typed.gateway);
    fields_.dns = Trimmed(typed.dns);
    fields_.tftpServer = Trimmed(typed.tftpServer);
    Load();
    ClearMarks();
    editedSinceSet_ = false;
    face_.ShowSetChecking(true);
    SearchKeepingList();
    for (int at = SetSearchEveryMs; at < SetCheckWaitMs; at += SetSearchEveryMs)
        face_.After(at, [this, serial] {
            if (check_ && checkSerial_ == serial)
                SearchKeepingList();
        });
    face_.After(SetCheckWaitMs, [this, serial] { EndCheck(serial); });
}

// The last reply decides. The unit's row is shown again, with the fields
// that differ marked, unless the user has since gone on to another unit or
// edited the fields.
void FinderDialogModel::EndCheck(int serial)
{
    if (!check_ || serial != checkSerial_)
        return;
    const SetCheck check = std::move(*check_);
    check_.reset();
    face_.ShowSetChecking(false);
    const auto row = list_.Find(check.Sent().MacAddress(), check.Network());
    const bool stillShown = !selected_ || selected_ == row;
    if (row && stillShown && !editedSinceSet_ && check.Result() != SetCheck::Verdict::NotAnswered) {
        face_.SelectRow(*row);
        ShowUnit(*row);
        for (const FieldDifference& d : check.Differences())
            marked_.push_back(FieldNamed(d.name));
        face_.ShowMarks();
    }
    if (check.Result() == SetCheck::Verdict::Taken)
        face_.Inform(SetOutcomeText(check));
    else
        face_.Message(SetOutcomeText(check), FinderField::None);
}

void FinderDialogModel::FieldEdited()
{
    editedSinceSet_ = true;
    ClearMarks();
}
void FinderDialogModel::ClearMarks()
{
    if (marked_.empty())
        return;
    marked_.clear();
    face_.ShowMarks();
}

// A search the user asks for empties the list and selects the first unit
// that answers.
void FinderDialogModel::SearchAgainClick(const FinderFieldTexts& typed)
{
    if (MayDiscardEdits(typed))
        Search();
}

void FinderDialogModel::CloseClick(const FinderFieldTexts& typed)
{
    if (MayDiscardEdits(typed))
        face_.Close();
}

void FinderDialogModel::Search()
{
    ClearList();
    SearchKeepingList();
}

void FinderDialogModel::SearchKeepingList()
{
    ReadNetworks();
    port_.SendSearch();
}

void FinderDialogModel::AdvancedClick()
{
    advanced_ = true;
    face_.ShowAdvanced(true);
}

void FinderDialogModel::BasicClick()
{
    advanced_ = false;
    face_.ShowAdvanced(false);
}

void FinderDialogModel::LaunchWebpageClick(const FinderFieldTexts& typed)
{
    Take(typed, false);  // a failed take has shown its message; the page opens all the same
    if (!selected_) {
        face_.Message(SelectUnitText, FinderField::None);
        return;
    }
    const ListedUnit& unit = list_.At(*selected_);
    face_.OpenPage(WebpageUrl(unit.record, unit.sender));
}

void FinderDialogModel::ReturnPressed(const FinderFieldTexts& typed, ReturnPlace where)
{
    if (where == ReturnPlace::SettingsField)
        SetClick(typed);
}
