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
const char* const FinderDialogModel::SetUnitSilentText =
    "The unit just set did not answer the search that followed.\n"
    "It may have taken an address on another network; press \"Search Again\".";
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
    if (bootToApplication_ < 0 || bootToApplication_ > 2)
        bootToApplication_ = 0;
    fields_.bootToApplication = bootToApplication_;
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
    const auto file = UnescapedBytes(typed.tftpFile);
    if (!file || file->size() > MaxTftpFileLength)
        return refuse(TftpFileText(), FinderField::TftpFile);
    const auto delay = ParseBootDelay(typed.bootDelay);
    if (!delay)
        return refuse(BootDelayText, FinderField::BootDelay);
    baudrate_ = typed.baudrate.text;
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
        if (ParseDottedAddress(*text))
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
    const std::string text = FormatUnitEntry(reply->record, from, reply->description);
    const UnitList::Added added = list_.Add({text, std::move(reply->record), from, arrival, reply->description});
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
    if (awaitedSet_) {
        // After a Set--> the unit just set is selected again, and no other.
        if (const auto row = list_.Find(awaitedSet_->mac, awaitedSet_->network)) {
            awaitedSet_.reset();
            face_.SelectRow(*row);
            RowSelected(*row);
        }
        return;
    }
    if (list_.Size() == 1) {
        face_.SelectRow(0);
        RowSelected(0);
    }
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

void FinderDialogModel::RowSelected(std::optional<std::size_t> row)
{
    if (!row || *row >= list_.Size())
        return;
    selected_ = row;
    UnitConfig& record = list_.At(*row).record;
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
    Load();
}

// Nothing goes out until every field is valid, and only onto the network on
// which the selected unit answered.
void FinderDialogModel::SetClick(const FinderFieldTexts& typed)
{
    if (!selected_) {
        face_.Message(SelectUnitText, FinderField::None);
        return;
    }
    if (!Take(typed, true) || !AddressesValid(typed))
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
    f.ip = *ParseDottedAddress(typed.ip);
    f.networkMask = *ParseDottedAddress(typed.networkMask);
    f.gateway = *ParseDottedAddress(typed.gateway);
    f.dns = *ParseDottedAddress(typed.dns);
    f.tftpServer = *ParseDottedAddress(typed.tftpServer);
    f.m_strBaudrate = baudrate_;
    f.m_bBootToApplication = bootToApplication_;
    f.m_strTftpFile = tftpFile_;
    f.m_nBootDelay = bootDelay_;
    f.m_strMonitorPort = monitorPort_;
    f.m_strTrapMode = trapMode_;
    FieldsToRecord(f, unit.record);
    if (!port_.SendConfig(unit.record, networks)) {
        face_.Message(NetworkGoneText, FinderField::None);  // gone between the check and the send
        return;
    }
    const SetUnit awaited{unit.record.MacAddress(), unit.network, 0};
    Search();
    awaitedSet_ = awaited;
    awaitedSet_->search = searches_;
    face_.After(SetAnswerLimitMs, [this, search = searches_] {
        if (awaitedSet_ && awaitedSet_->search == search)
            SetUnitSilent();
    });
}

void FinderDialogModel::SetUnitSilent()
{
    awaitedSet_.reset();
    face_.Message(SetUnitSilentText, FinderField::None);
}

// A search the user asks for selects the first unit that answers.
void FinderDialogModel::SearchAgainClick()
{
    Search();
}

void FinderDialogModel::Search()
{
    awaitedSet_.reset();
    ++searches_;
    ClearList();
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

void FinderDialogModel::ReturnPressed(const FinderFieldTexts& typed)
{
    if (Take(typed, false))
        face_.Accept();
}
