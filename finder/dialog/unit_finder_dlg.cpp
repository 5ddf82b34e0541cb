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
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstring>

#include "common/widgets/text_fit.h"
#include "finder/dialog/about_box.h"
#include "finder/dialog/dialog_units.h"
#include "finder/dialog/ip_address_edit.h"
#include "finder/dialog/latin1_validator.h"
#include "finder/discovery/discovery_format.h"

const char* const CUnitFinderDlg::SelectUnitText = "You must first select an QMX in the\nSelect a Unit list box.";
const char* const CUnitFinderDlg::ListFullText = "List full";
const char* const CUnitFinderDlg::ListFullHint =
    "More units answered than the 10,000 the list holds; those are not listed.";
const char* const CUnitFinderDlg::NoInterfaceText =
    "No network interface is up with an IPv4 address that can broadcast: nothing was sent.\n"
    "Connect a network, then press \"Search Again\".";

// One unit in the list: its text, the copy of its record that it owns, and
// the interfaces its reply came in by (none when not known).
class UnitEntry : public QListWidgetItem {
public:
    UnitEntry(const QString& text, UnitConfig record, const Ipv4Octets& sender, unsigned arrival)
        : QListWidgetItem(text), record_(std::make_unique<UnitConfig>(std::move(record))), sender_(sender)
    {
        if (arrival != 0)
            interfaces_.push_back(arrival);
    }
    UnitConfig* Record() const { return record_.get(); }
    const Ipv4Octets& Sender() const { return sender_; }
    const std::vector<unsigned>& Interfaces() const { return interfaces_; }
    void ReleaseRecord() { record_.reset(); }

    // The same reply by another interface (the unit is on a network this
    // computer reaches twice): one entry, both ways to the unit kept.
    bool TakeAlsoCameBy(const QString& text, const UnitConfig& record, const Ipv4Octets& sender, unsigned arrival)
    {
        if (arrival == 0 || interfaces_.empty() || !record_ || this->text() != text || sender_ != sender ||
            !SameReply(record_->Bytes(), record.Bytes()))
            return false;
        if (std::find(interfaces_.begin(), interfaces_.end(), arrival) != interfaces_.end())
            return false;  // the same way twice: the unit answered twice
        interfaces_.push_back(arrival);
        return true;
    }

private:
    // The same record as received: the last byte of the file name is cleared
    // in a copy once its unit is selected.
    static bool SameReply(const std::vector<std::uint8_t>& kept, const std::vector<std::uint8_t>& received)
    {
        if (kept.size() != received.size())
            return false;
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (kept[i] != received[i] && i != TftpFileLastByte)
                return false;
        return true;
    }

    std::unique_ptr<UnitConfig> record_;
    Ipv4Octets sender_;
    std::vector<unsigned> interfaces_;
};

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
    const DialogUnits du(font());
    auto place = [&](QWidget* w, const char* name, int id, int x, int y, int width, int height) {
        w->setObjectName(name);
        w->setProperty("controlId", id);
        PlaceAt(w, du.Rect(x, y, width, height));
    };
    auto label = [&](const char* text, int x, int y, int width, int height) {
        auto* l = new QLabel(text, this);
        PlaceAt(l, du.Rect(x, y, width, height));
        return l;
    };
    auto combo = [&](const char* name, int id, int x, int y, int width, const QStringList& items) {
        auto* c = new QComboBox(this);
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
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        place(b, name, id, x, y, width, height);
        return b;
    };
    auto address = [&](const char* name, int id, int x, int y) {
        auto* a = new IpAddressEdit(this);
        place(a, name, id, x, y, 95, 13);
        return a;
    };
    auto group = [&](const char* title, int x, int y, int width, int height) {
        auto* g = new QGroupBox(title, this);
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
    baudrate = combo("baudrate", 1001, 57, 100, 98,
                     {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"});
    label("Mac Address", 14, 121, 42, 8);
    macAddress = new QLineEdit(this);
    macAddress->setReadOnly(true);
    place(macAddress, "macAddress", 1002, 57, 120, 95, 14);
    setButton = button("Set-->", "setButton", 1000, 161, 49, 25, 14);
    group("Select a Unit", 189, 7, 196, 114);
    unitList = new QListWidget(this);
    unitList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every row is one line of the same height: the list lays out a burst of
    // entries without measuring each one.
    unitList->setUniformItemSizes(true);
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
    advancedGroup = new QGroupBox("Advanced Settings.", this);
    place(advancedGroup, "advancedGroup", 1007, 7, 147, 378, 151);
    label("TFTP Server", 14, 164, 42, 8);
    tftpServer = address("tftpServer", 1041, 57, 162);
    basicButton = button("Basic <<", "basicButton", 1013, 187, 154, 58, 16);
    label("TFTP File", 24, 189, 32, 8);
    tftpFile = new QLineEdit(this);
    tftpFile->setValidator(new Latin1Validator(tftpFile));
    place(tftpFile, "tftpFile", 1009, 57, 185, 318, 15);
    label("Trap Mode", 20, 210, 36, 8);
    trapMode = combo("trapMode", 1005, 57, 207, 98, {"Reboot", "Halt", "Quiet Reboot"});
    label("Boot Delay", 18, 228, 38, 11);
    bootDelay = new QLineEdit(this);
    place(bootDelay, "bootDelay", 1010, 57, 227, 30, 13);
    label("Seconds", 101, 230, 29, 8);
    bootToApplication = new QCheckBox("Boot to application", this);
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
    setFixedSize(size.width(), size.height());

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
    setFixedSize(width(), height() - m_nAdvancedHeight);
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
    // Should the window never be drawn (a hidden workspace), search all the same.
    QTimer::singleShot(FirstSearchLimitMs, this, &CUnitFinderDlg::SendFirstSearch);
}

void CUnitFinderDlg::SendFirstSearch()
{
    if (firstSearchSent_)
        return;
    firstSearchSent_ = true;
    if (m_pSocket->IsOpen())
        m_pSocket->SendSearch();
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

void CUnitFinderDlg::OnAdvanced()
{
    setFixedSize(width(), height() + m_nAdvancedHeight);
    ShowAdvanced(true);
}

void CUnitFinderDlg::OnBasic()
{
    setFixedSize(width(), height() - m_nAdvancedHeight);
    ShowAdvanced(false);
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
    tftpFile->setText(m_strTftpFile);
    bootDelay->setText(QString::number(m_nBootDelay));
    LoadCombo(monitorPort, m_strMonitorPort);
    LoadCombo(trapMode, m_strTrapMode);
}

bool CUnitFinderDlg::Take()
{
    m_strBaudrate = baudrate->currentText();
    const Qt::CheckState state = bootToApplication->checkState();
    m_bBootToApplication = state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
    m_strTftpFile = tftpFile->text();
    const auto delay = ParseBootDelay(Latin1(bootDelay->text()));
    if (!delay) {
        Message("Please enter an integer between 0 and 255.");
        bootDelay->setFocus();
        bootDelay->selectAll();
        return false;
    }
    m_nBootDelay = *delay;
    m_strMonitorPort = monitorPort->currentText();
    m_strTrapMode = trapMode->currentText();
    return true;
}

void CUnitFinderDlg::Message(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, ProgramName(), text, QMessageBox::Ok, this);
    box.exec();
}

UnitEntry* CUnitFinderDlg::SelectedEntry() const
{
    const auto selected = unitList->selectedItems();
    return selected.isEmpty() ? nullptr : static_cast<UnitEntry*>(selected.first());
}

int CUnitFinderDlg::RecordCopies() const
{
    int copies = 0;
    for (int i = 0; i < unitList->count(); ++i)
        copies += static_cast<UnitEntry*>(unitList->item(i))->Record() != nullptr;
    return copies;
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
    const QString text = QString::fromStdString(FormatUnitEntry(reply->record, from, reply->description));

    // Sorted without regard to case; an equal text goes after the ones there.
    int low = 0, high = unitList->count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (QString::compare(unitList->item(middle)->text(), text, Qt::CaseInsensitive) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    for (int i = low - 1; i >= 0 && QString::compare(unitList->item(i)->text(), text, Qt::CaseInsensitive) == 0; --i)
        if (static_cast<UnitEntry*>(unitList->item(i))->TakeAlsoCameBy(text, reply->record, from, arrival))
            return;
    // A flood of replies must not grow the list, and the memory, without end.
    if (unitList->count() >= MaxListedUnits) {
        listFull->show();
        return;
    }
    const QSignalBlocker quiet(unitList);
    auto* entry = new UnitEntry(text, std::move(reply->record), from, arrival);
    unitList->insertItem(low, entry);
    GiveEveryRowTheWidestWidth(entry);
    if (unitList->count() == 1) {
        unitList->setCurrentRow(0);
        OnSelchangeUnitList();
    }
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
    for (int i = 0; i < unitList->count(); ++i)
        static_cast<UnitEntry*>(unitList->item(i))->ReleaseRecord();
}

void CUnitFinderDlg::OnSelchangeUnitList()
{
    // A listed unit stays selected: a Ctrl+click cannot leave the list
    // without a selection while the controls still show a unit.
    if (!SelectedEntry() && unitList->currentItem()) {
        const QSignalBlocker quiet(unitList);
        unitList->currentItem()->setSelected(true);
        return;
    }
    UnitEntry* entry = SelectedEntry();
    if (!entry || !entry->Record())
        return;
    UnitConfig& record = *entry->Record();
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

void CUnitFinderDlg::OnSet()
{
    Take();  // a failed take has shown its message; the members stand as they are
    UnitEntry* entry = SelectedEntry();
    if (!entry || !entry->Record()) {
        Message(SelectUnitText);
        return;
    }
    SettingsFields f;
    f.ip = ipAddress->Octets();
    f.networkMask = networkMask->Octets();
    f.gateway = gateway->Octets();
    f.dns = dns->Octets();
    f.tftpServer = tftpServer->Octets();
    f.m_strBaudrate = Latin1(m_strBaudrate);
    f.m_bBootToApplication = m_bBootToApplication;
    f.m_strTftpFile = Latin1(m_strTftpFile);
    f.m_nBootDelay = m_nBootDelay;
    f.m_strMonitorPort = Latin1(m_strMonitorPort);
    f.m_strTrapMode = Latin1(m_strTrapMode);
    FieldsToRecord(f, *entry->Record());
    // Onto the networks where the unit answered, not onto every one.
    m_pSocket->SendConfig(*entry->Record(), entry->Interfaces());
    OnSearchAgain();
}

void CUnitFinderDlg::OnSearchAgain()
{
    {
        const QSignalBlocker quiet(unitList);
        unitList->clear();  // each entry takes its record copy with it
        listFull->hide();
        widestEntry_ = 0;
    }
    m_pSocket->SendSearch();
}

void CUnitFinderDlg::OnLaunchWebpage()
{
    Take();
    UnitEntry* entry = SelectedEntry();
    if (!entry || !entry->Record()) {
        Message(SelectUnitText);
        return;
    }
    QUrl url;
    url.setScheme("http");
    url.setHost(QString::fromStdString(WebpageHost(*entry->Record(), entry->Sender())));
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
