#include "finder/dialog/unit_finder_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "common/widgets/screen_fit.h"
#include "common/widgets/text_fit.h"
#include "finder/dialog/about_box.h"
#include "finder/dialog/baudrate_validator.h"
#include "finder/dialog/dialog_units.h"
#include "finder/dialog/ip_address_edit.h"
#include "finder/dialog/latin1_validator.h"
#include "finder/dialog/network_delegate.h"
#include "finder/dialog/tftp_file_validator.h"
#include "finder/discovery/broadcast_interfaces.h"
#include "finder/discovery/discovery_format.h"

const char* const CUnitFinderDlg::SelectUnitText = "You must first select an QMX in the\nSelect a Unit list box.";
const char* const CUnitFinderDlg::ListFullText = "List full";
const char* const CUnitFinderDlg::ListFullHint =
    "More units answered than the 10,000 the list holds; those are not listed.";
const char* const CUnitFinderDlg::NetworkGoneText =
    "The network on which the unit answered is gone: nothing was sent.\n"
    "Press \"Search Again\" to find the unit where it is now.";
const char* const CUnitFinderDlg::SetUnitSilentText =
    "The unit just set did not answer the search that followed.\n"
    "It may have taken an address on another network; press \"Search Again\".";
const char* const CUnitFinderDlg::NoInterfaceText =
    "No network interface is up with an IPv4 address that can broadcast: nothing was sent.\n"
    "Connect a network, then press \"Search Again\".";

namespace {

std::string Latin1(const QString& text)
{
    return text.toLatin1().toStdString();
}

QString FromLatin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The program file's name, which captions every message box.
QString ProgramName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// The combo text rule: the first item beginning with the text becomes the
// selection; otherwise the text is shown as it is.
void LoadCombo(QComboBox* combo, const QString& text)
{
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i)
        items.push_back(Latin1(combo->itemText(i)));
    const int match = MatchComboItem(items, Latin1(text));
    combo->setCurrentIndex(match);
    if (match < 0)
        combo->setEditText(text);
}

}  // namespace

CUnitFinderDlg::CUnitFinderDlg(QWidget* parent, std::function<void(const std::string&)> onSocketFailure)
    : QDialog(parent)
{
    Q_INIT_RESOURCE(cavrel);
    setObjectName("CUnitFinderDlg");
    setWindowTitle("Lumaro Cavrel V2.0");
    setFont(QFont("Sans Serif", 8));
    setWindowIcon(QIcon(":/cavrel/icons/cavrel.svg"));
    OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    BuildControls();
    m_pSocket = std::make_unique<CDiscoverySocket>(this, std::move(onSocketFailure));
    OnInitDialog();
}

CUnitFinderDlg::~CUnitFinderDlg()
{
    // The socket goes first: its teardown releases the listed copies.
    m_pSocket.reset();
}

void CUnitFinderDlg::BuildControls()
{
    // The controls sit at their places on a content widget; on a screen too
    // small for the dialog it scrolls inside the dialog.
    content_ = new QWidget;
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(ContentScroller(this, content_));
    const DialogUnits du(font());
    auto place = [&](QWidget* w, const char* name, int id, int x, int y, int width, int height) {
        w->setObjectName(name);
        w->setProperty("controlId", id);
        PlaceAt(w, du.Rect(x, y, width, height));
    };
    auto label = [&](const char* text, int x, int y, int width, int height) {
        auto* l = new QLabel(text, content_);
        PlaceAt(l, du.Rect(x, y, width, height));
        return l;
    };
    auto combo = [&](const char* name, int id, int x, int y, int width, const QStringList& items) {
        auto* c = new QComboBox(content_);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setCompleter(nullptr);  // what the user types is what is taken
        c->addItems(items);
        c->setCurrentIndex(-1);
        c->setValidator(new Latin1Validator(c));
        place(c, name, id, x, y, width, 13);
        // The edit field at the platform's own height; the list drops below it.
        PlaceAt(c, QRect(c->pos(), QSize(c->width(), c->sizeHint().height())));
        return c;
    };
    auto button = [&](const char* text, const char* name, int id, int x, int y, int width, int height) {
        auto* b = new QPushButton(text, content_);
        b->setAutoDefault(false);
        place(b, name, id, x, y, width, height);
        return b;
    };
    auto address = [&](const char* name, int id, int x, int y) {
        auto* a = new IpAddressEdit(content_);
        place(a, name, id, x, y, 95, 13);
        return a;
    };
    auto group = [&](const char* title, int x, int y, int width, int height) {
        auto* g = new QGroupBox(title, content_);
        PlaceAt(g, du.Rect(x, y, width, height));
        return g;
    };

    group("QMX Settings", 5, 7, 154, 136);
    ipAddress = address("ipAddress", 1037, 57, 17);
    label("Network Mask", 9, 40, 47, 8);
    networkMask = address("networkMask", 1038, 57, 37);
    label("GateWay", 25, 60, 31, 8);
    gateway = address("gateway", 1039, 57, 58);
    label("DNS ", 38, 81, 18, 8);
    dns = address("dns", 1040, 57, 78);
    label("Baudrate", 26, 102, 30, 8);
    QStringList baudrates;
    for (const std::string& item : BaudrateItems())
        baudrates << QString::fromStdString(item);
    baudrate = combo("baudrate", 1001, 57, 100, 98, baudrates);
    baudrate->setValidator(new BaudrateValidator(baudrate));  // only 8-bit digits are numbers
    label("Mac Address", 14, 121, 42, 8);
    macAddress = new QLineEdit(content_);
    macAddress->setReadOnly(true);
    place(macAddress, "macAddress", 1002, 57, 120, 95, 14);
    setButton = button("Set-->", "setButton", 1000, 161, 49, 25, 14);
    group("Select a Unit", 189, 7, 196, 114);
    unitList = new QListWidget(content_);
    unitList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one line of the same height: the list lays out a burst of
    // entries without measuring each one.
    unitList->setUniformItemSizes(true);
    // Each row's network in a column of its own, before the row's text.
    networkColumn_ = new NetworkDelegate(unitList);
    unitList->setItemDelegate(networkColumn_);
    unitList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    unitList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    place(unitList, "unitList", 1004, 194, 20, 184, 79);
    searchAgain = button("&Search Again", "searchAgain", 1003, 259, 102, 57, 14);
    listFull = label(ListFullText, 194, 104, 62, 10);
    listFull->setObjectName("listFull");
    listFull->setToolTip(ListFullHint);
    listFull->hide();
    advancedButton = button("Advanced...", "advancedButton", 1006, 253, 128, 58, 14);
    closeButton = button("&Close", "closeButton", 2, 317, 128, 50, 14);
    advancedGroup = new QGroupBox("Advanced Settings.", content_);
    place(advancedGroup, "advancedGroup", 1007, 7, 147, 378, 151);
    label("TFTP Server", 14, 164, 42, 8);
    tftpServer = address("tftpServer", 1041, 57, 162);
    basicButton = button("Basic <<", "basicButton", 1013, 187, 154, 58, 16);
    label("TFTP File", 24, 189, 32, 8);
    tftpFile = new QLineEdit(content_);
    tftpFile->setValidator(new TftpFileValidator(tftpFile));
    place(tftpFile, "tftpFile", 1009, 57, 185, 318, 15);
    label("Trap Mode", 20, 210, 36, 8);
    trapMode = combo("trapMode", 1005, 57, 207, 98, {"Reboot", "Halt", "Quiet Reboot"});
    label("Boot Delay", 18, 228, 38, 11);
    bootDelay = new QLineEdit(content_);
    place(bootDelay, "bootDelay", 1010, 57, 227, 30, 13);
    label("Seconds", 101, 230, 29, 8);
    bootToApplication = new QCheckBox("Boot to application", content_);
    place(bootToApplication, "bootToApplication", 1011, 57, 246, 80, 12);
    label("Monitor Port", 17, 269, 39, 8);
    monitorPort = combo("monitorPort", 1012, 57, 266, 50, {"Uart 0", "Uart 1"});
    label("This setting only applies to the KV19", 122, 268, 134, 8);
    label("IP", 48, 20, 8, 8);
    launchWebpage = button("Launch Webpage", "launchWebpage", 1042, 171, 128, 76, 14);

    // The dialog grows as a whole until every caption fits the font it got.
    const double scale = TextFitScale(this);
    ScalePlaces(this, scale);
    const QRect size = ScaledRect(du.Rect(0, 0, 392, 305), scale);
    content_->setFixedSize(size.width(), size.height());

    connect(searchAgain, &QPushButton::clicked, this, &CUnitFinderDlg::OnSearchAgain);
    connect(setButton, &QPushButton::clicked, this, &CUnitFinderDlg::OnSet);
    connect(unitList, &QListWidget::itemSelectionChanged, this, &CUnitFinderDlg::OnSelchangeUnitList);
    connect(advancedButton, &QPushButton::clicked, this, &CUnitFinderDlg::OnAdvanced);
    connect(basicButton, &QPushButton::clicked, this, &CUnitFinderDlg::OnBasic);
    connect(launchWebpage, &QPushButton::clicked, this, &CUnitFinderDlg::OnLaunchWebpage);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // A value other than on or off is shown as neither; a click decides.
    connect(bootToApplication, &QCheckBox::clicked, this, [this] { bootToApplication->setTristate(false); });
}

void CUnitFinderDlg::OnInitDialog()
{
    Load();
    // The first search goes out once the window has been drawn: replies come
    // back within milliseconds, and creating and drawing the window would
    // otherwise hold up their reading long enough for a burst to overflow the
    // socket's receive buffer.
    // The basic view: the window shortened by the advanced group's height.
    m_nAdvancedHeight = std::uint16_t(advancedGroup->height());
    content_->setFixedSize(content_->width(), content_->height() - m_nAdvancedHeight);
    FitOnScreen(this, content_->size(), true);
    ShowAdvanced(false);
    ipAddress->setFocus();
}

void CUnitFinderDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QTimer::singleShot(0, this, &CUnitFinderDlg::SendFirstSearch);
}

void CUnitFinderDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once shown, the frame the window manager adds is known.
    if (!placedOnScreen_) {
        placedOnScreen_ = true;
        FitOnScreen(this, content_->size(), true);
    }
    // Should the window never be drawn (a hidden workspace), search all the same.
    QTimer::singleShot(FirstSearchLimitMs, this, &CUnitFinderDlg::SendFirstSearch);
}

void CUnitFinderDlg::SendFirstSearch()
{
    if (firstSearchSent_)
        return;
    firstSearchSent_ = true;
    if (m_pSocket->IsOpen()) {
        ReadNetworks();
        m_pSocket->SendSearch();
    }
}

void CUnitFinderDlg::ShowAdvanced(bool show)
{
    for (QWidget* w : std::initializer_list<QWidget*>{advancedGroup, basicButton, tftpServer, tftpFile, trapMode,
                                                      bootDelay, bootToApplication, monitorPort})
        w->setVisible(show);
    advancedButton->setVisible(!show);
}

bool CUnitFinderDlg::AdvancedShown() const
{
    return !advancedGroup->isHidden();
}

// The dialog grows down; should that reach past the screen it moves up, and
// what still does not fit scrolls. Back in the basic view it returns to
// where it was.
void CUnitFinderDlg::OnAdvanced()
{
    basicPlace_ = pos();
    const QSize advanced(content_->width(), content_->height() + m_nAdvancedHeight);
    FitOnScreen(this, advanced, true);  // the room first: no scroll bar for a moment
    content_->setFixedSize(advanced);
    ShowAdvanced(true);
}

void CUnitFinderDlg::OnBasic()
{
    content_->setFixedSize(content_->width(), content_->height() - m_nAdvancedHeight);
    ShowAdvanced(false);
    FitOnScreen(this, content_->size(), true);
    if (basicPlace_)
        move(*basicPlace_);
    basicPlace_.reset();
}

void CUnitFinderDlg::Load()
{
    LoadCombo(baudrate, m_strBaudrate);
    if (m_bBootToApplication < 0 || m_bBootToApplication > 2)
        m_bBootToApplication = 0;
    bootToApplication->setTristate(m_bBootToApplication == 2);
    bootToApplication->setCheckState(m_bBootToApplication == 2   ? Qt::PartiallyChecked
                                     : m_bBootToApplication == 1 ? Qt::Checked
                                                                 : Qt::Unchecked);
    tftpFile->setText(FromLatin1(EscapedBytes(Latin1(m_strTftpFile))));
    bootDelay->setText(QString::number(m_nBootDelay));
    LoadCombo(monitorPort, m_strMonitorPort);
    LoadCombo(trapMode, m_strTrapMode);
}

// Every field is checked before any is taken: a field that is not valid is
// named, gets the focus, and nothing is taken or sent. An empty baud rate
// (no unit loaded yet) is refused only for a Set-->.
bool CUnitFinderDlg::Take(bool forSet)
{
    const auto refuse = [this](QLineEdit* field, const QString& text, const QString& name) {
        Message(text, name);
        activateWindow();
        field->setFocus();
        field->selectAll();
        return false;
    };
    const QString baud = baudrate->currentText();
    if (!ParseBaudrateField(Latin1(baud)) && (forSet || !baud.trimmed().isEmpty()))
        return refuse(baudrate->lineEdit(), "Please enter the baud rate as a whole number, as 9600.", "Baudrate");
    const auto file = UnescapedBytes(Latin1(tftpFile->text()));
    if (!file || file->size() > MaxTftpFileLength) {
        if (!AdvancedShown())
            OnAdvanced();
        return refuse(tftpFile,
                      QString("Please enter a file name of at most %1 characters; write a backslash as \\\\ and "
                              "other bytes as \\x and two hex digits, not \\x00.")
                          .arg(MaxTftpFileLength),
                      "TFTP File");
    }
    const auto delay = ParseBootDelay(Latin1(bootDelay->text()));
    if (!delay) {
        if (!AdvancedShown())
            OnAdvanced();
        return refuse(bootDelay, "Please enter an integer between 0 and 255.", "Boot Delay");
    }
    m_strBaudrate = baudrate->currentText();
    const Qt::CheckState state = bootToApplication->checkState();
    m_bBootToApplication = state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
    m_strTftpFile = FromLatin1(*file);
    m_nBootDelay = *delay;
    m_strMonitorPort = monitorPort->currentText();
    m_strTrapMode = trapMode->currentText();
    return true;
}

// The address fields, each a dotted address as shown; the first that is not
// one is named and gets the focus.
bool CUnitFinderDlg::AddressesValid()
{
    const std::pair<IpAddressEdit*, const char*> fields[] = {
        {ipAddress, "IP"}, {networkMask, "Network Mask"}, {gateway, "GateWay"}, {dns, "DNS"},
        {tftpServer, "TFTP Server"}};
    for (const auto& [field, name] : fields) {
        if (field->Octets())
            continue;
        if (field == tftpServer && !AdvancedShown())
            OnAdvanced();
        Message("Please enter an IPv4 address: four numbers from 0 to 255 with dots between them, as 192.168.1.10.",
                name);
        activateWindow();
        field->setFocus();
        field->selectAll();
        return false;
    }
    return true;
}

void CUnitFinderDlg::Message(const QString& text, const QString& field)
{
    QMessageBox box(QMessageBox::Warning, ProgramName(), text, QMessageBox::Ok, this);
    if (!field.isEmpty())
        box.setInformativeText("In the field \"" + field + "\".");
    box.exec();
}

std::optional<std::size_t> CUnitFinderDlg::SelectedRow() const
{
    const auto selected = unitList->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    const int row = unitList->row(selected.first());
    if (row < 0 || std::size_t(row) >= list_.Size())
        return std::nullopt;
    return std::size_t(row);
}

void CUnitFinderDlg::SelectRow(std::size_t row)
{
    unitList->setCurrentRow(int(row));
    unitList->scrollToItem(unitList->item(int(row)));
    OnSelchangeUnitList();
}

int CUnitFinderDlg::RecordCopies() const
{
    return int(list_.Size());
}

void CUnitFinderDlg::OnUnitReply(const std::uint8_t* bytes, int count, const sockaddr_in& sender)
{
    OnUnitReplyBy(bytes, count, sender, m_pSocket ? m_pSocket->ArrivalInterface() : 0);
}

void CUnitFinderDlg::OnUnitReplyBy(const std::uint8_t* bytes, int count, const sockaddr_in& sender, unsigned arrival)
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
        listFull->show();
        return;
    }
    const QSignalBlocker quiet(unitList);
    auto* entry = new QListWidgetItem(QString::fromStdString(text));
    entry->setData(NetworkDelegate::NetworkRole, NetworkOf(arrival));
    entry->setToolTip(entry->data(NetworkDelegate::NetworkRole).toString());
    unitList->insertItem(int(added.row), entry);
    GiveEveryRowTheWidestWidth(entry);
    if (awaitedSet_) {
        // After a Set--> the unit just set is selected again, and no other.
        if (const auto row = list_.Find(awaitedSet_->mac, awaitedSet_->network)) {
            awaitedSet_.reset();
            SelectRow(*row);
        }
        return;
    }
    if (unitList->count() == 1)
        SelectRow(0);
}

void CUnitFinderDlg::OnNoBroadcastInterface()
{
    Message(NoInterfaceText);
}

// A list of rows of one size takes that size from its last row. So every row
// gets the width of the widest entry listed so far, and the last row is
// widened whenever a wider entry comes: each entry can be scrolled into view
// whole, whatever its place in the sorted list.
void CUnitFinderDlg::GiveEveryRowTheWidestWidth(QListWidgetItem* entry)
{
    QStyleOptionViewItem option;
    option.initFrom(unitList->viewport());
    option.font = unitList->font();
    const QSize natural = unitList->itemDelegate()->sizeHint(option, unitList->indexFromItem(entry));
    const bool wider = natural.width() > widestEntry_;
    widestEntry_ = std::max(widestEntry_, natural.width());
    entry->setSizeHint(QSize(widestEntry_, natural.height()));
    if (wider)
        unitList->item(unitList->count() - 1)->setSizeHint(QSize(widestEntry_, natural.height()));
}

void CUnitFinderDlg::ReleaseRecordCopies()
{
    ClearList();
}

void CUnitFinderDlg::ClearList()
{
    const QSignalBlocker quiet(unitList);
    unitList->clear();
    list_.Clear();  // each row takes its record copy with it
    networkColumn_->SetColumnWidth(0);
    listFull->hide();
    widestEntry_ = 0;
}

// The networks a search goes out on, named for the rows their units answer on.
void CUnitFinderDlg::ReadNetworks()
{
    networks_.clear();
    unnamedNetworks_.clear();
    int widest = 0;
    for (const BroadcastInterface& network : BroadcastInterfaces()) {
        const QString text = QString::fromStdString(NetworkText(network));
        networks_[network.index] = text;
        widest = std::max(widest, unitList->fontMetrics().horizontalAdvance(text));
    }
    // Wide enough for every network a row can name; rows listed before a
    // network came up keep their width.
    networkColumn_->SetColumnWidth(std::max(networkColumn_->ColumnWidth(), widest));
}

QString CUnitFinderDlg::NetworkOf(unsigned network)
{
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
    return known != networks_.end() ? known->second : QString("interface %1").arg(network);
}

void CUnitFinderDlg::OnSelchangeUnitList()
{
    // A listed unit stays selected: a Ctrl+click cannot leave the list
    // without a selection while the controls still show a unit.
    if (unitList->selectedItems().isEmpty() && unitList->currentItem()) {
        const QSignalBlocker quiet(unitList);
        unitList->currentItem()->setSelected(true);
        return;
    }
    const auto row = SelectedRow();
    if (!row)
        return;
    UnitConfig& record = list_.At(*row).record;
    record.ClearTftpFileEnd();
    const SettingsFields f = RecordToFields(record);
    ipAddress->SetOctets(f.ip);
    networkMask->SetOctets(f.networkMask);
    gateway->SetOctets(f.gateway);
    dns->SetOctets(f.dns);
    tftpServer->SetOctets(f.tftpServer);
    macAddress->setText(FromLatin1(f.macText));
    m_strBaudrate = FromLatin1(f.m_strBaudrate);
    m_bBootToApplication = f.m_bBootToApplication;
    m_strTftpFile = FromLatin1(f.m_strTftpFile);
    m_nBootDelay = f.m_nBootDelay;
    m_strMonitorPort = FromLatin1(f.m_strMonitorPort);
    m_strTrapMode = FromLatin1(f.m_strTrapMode);
    Load();
}

// Nothing goes out until every field is valid, and only onto the network on
// which the selected unit answered.
void CUnitFinderDlg::OnSet()
{
    const auto row = SelectedRow();
    if (!row) {
        Message(SelectUnitText);
        return;
    }
    if (!Take(true) || !AddressesValid())
        return;
    ListedUnit& unit = list_.At(*row);
    std::vector<unsigned> networks;
    if (unit.network != 0) {
        ReadNetworks();
        if (!networks_.count(unit.network)) {
            Message(NetworkGoneText);
            return;
        }
        networks.push_back(unit.network);
    }
    SettingsFields f;
    f.ip = *ipAddress->Octets();
    f.networkMask = *networkMask->Octets();
    f.gateway = *gateway->Octets();
    f.dns = *dns->Octets();
    f.tftpServer = *tftpServer->Octets();
    f.m_strBaudrate = Latin1(m_strBaudrate);
    f.m_bBootToApplication = m_bBootToApplication;
    f.m_strTftpFile = Latin1(m_strTftpFile);
    f.m_nBootDelay = m_nBootDelay;
    f.m_strMonitorPort = Latin1(m_strMonitorPort);
    f.m_strTrapMode = Latin1(m_strTrapMode);
    FieldsToRecord(f, unit.record);
    if (!m_pSocket->SendConfig(unit.record, networks)) {
        Message(NetworkGoneText);  // gone between the check and the send
        return;
    }
    const SetUnit awaited{unit.record.MacAddress(), unit.network, 0};
    Search();
    awaitedSet_ = awaited;
    awaitedSet_->search = searches_;
    QTimer::singleShot(SetAnswerLimitMs, this, [this, search = searches_] {
        if (awaitedSet_ && awaitedSet_->search == search)
            SetUnitSilent();
    });
}

void CUnitFinderDlg::SetUnitSilent()
{
    awaitedSet_.reset();
    Message(SetUnitSilentText);
}

// A search the user asks for selects the first unit that answers.
void CUnitFinderDlg::OnSearchAgain()
{
    Search();
}

void CUnitFinderDlg::Search()
{
    awaitedSet_.reset();
    ++searches_;
    ClearList();
    ReadNetworks();
    m_pSocket->SendSearch();
}

void CUnitFinderDlg::OnLaunchWebpage()
{
    Take();  // a failed take has shown its message; the page opens all the same
    const auto row = SelectedRow();
    if (!row) {
        Message(SelectUnitText);
        return;
    }
    QUrl url;
    url.setScheme("http");
    url.setHost(QString::fromStdString(WebpageHost(list_.At(*row).record, list_.At(*row).sender)));
    OpenUrl(url);
}

void CUnitFinderDlg::OnAbout()
{
    CAboutBox about(this);
    about.exec();
}

void CUnitFinderDlg::OnOK()
{
    if (Take())
        accept();
}

void CUnitFinderDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The context menu, as the Menu key opens it.
        QWidget* target = focusWidget() ? focusWidget() : this;
        const QPoint at = target->rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &menu);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            OnOK();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The window managers here have no system menu a program can add to, so the
// About entry sits in the dialog's context menu.
void CUnitFinderDlg::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction("&About Cavrel...", this, &CUnitFinderDlg::OnAbout);
    menu.exec(event->globalPos());
}
