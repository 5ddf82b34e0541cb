// The dialog's controls: their places in dialog units, texts and tips, and
// what each is wired to; the basic and the advanced view.

#include "finder/qt/finder_dialog.h"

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
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "common/widgets/screen_fit.h"
#include "common/widgets/text_fit.h"
#include "finder/qt/about_box.h"
#include "finder/qt/baudrate_validator.h"
#include "finder/qt/dialog_units.h"
#include "finder/qt/ip_address_edit.h"
#include "finder/qt/latin1_validator.h"
#include "finder/qt/network_delegate.h"
#include "finder/qt/tftp_file_validator.h"
#include "finder/core/broadcast_interfaces.h"
#include "finder/core/discovery_format.h"
#include "finder/core/settings_conversions.h"

namespace {

QStringList Items(const std::vector<std::string>& items)
{
    QStringList list;
    for (const std::string& item : items)
        list << QString::fromStdString(item);
    return list;
}

}  // namespace

FinderDialog::FinderDialog(QWidget* parent, std::function<void(const std::string&)> onSocketFailure)
    : QDialog(parent)
{
    Q_INIT_RESOURCE(cavrel);
    setObjectName("FinderDialog");
    setWindowTitle("Lumaro Cavrel V2.0");
    setFont(QFont("Sans Serif", 8));
    setWindowIcon(QIcon(":/cavrel/icons/cavrel.svg"));
    OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    BuildControls();
    m_pSocket = std::make_unique<CDiscoverySocket>(this, std::move(onSocketFailure));
    model_ = std::make_unique<FinderDialogModel>(static_cast<FinderFace&>(*this), *m_pSocket);
    ShowFields();
    // The basic view: the window shortened by the advanced group's height.
    m_nAdvancedHeight = std::uint16_t(advancedGroup->height());
    content_->setFixedSize(content_->width(), content_->height() - m_nAdvancedHeight);
    FitOnScreen(this, content_->size(), true);
    SetAdvancedVisible(false);
    ipAddress->setFocus();
}

FinderDialog::~FinderDialog()
{
    // The socket goes first: its teardown releases the listed copies.
    m_pSocket.reset();
    model_.reset();
}

void FinderDialog::BuildControls()
{
    // The controls sit at their places on a content widget; on a screen too
    // small for the dialog it scrolls inside the dialog.
    content_ = new QWidget;
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    scroller_ = ContentScroller(this, content_);
    whole->addWidget(scroller_);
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
    baudrate = combo("baudrate", 1001, 57, 100, 98, Items(BaudrateItems()));
    baudrate->setValidator(new BaudrateValidator(baudrate));  // only 8-bit digits are numbers
    label("Mac Address", 14, 121, 42, 8);
    macAddress = new QLineEdit(content_);
    macAddress->setReadOnly(true);
    place(macAddress, "macAddress", 1002, 57, 120, 95, 14);
    setButton = button("Set-->", "setButton", 1000, 161, 49, 25, 14);
    setButton->setDefault(true);  // Return in a field sends the settings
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
    listFull = label(FinderDialogModel::ListFullText, 194, 104, 62, 10);
    listFull->setObjectName("listFull");
    listFull->setToolTip(FinderDialogModel::ListFullHint);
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
    trapMode = combo("trapMode", 1005, 57, 207, 98, Items(FinderDialogModel::TrapModeItems()));
    label("Boot Delay", 18, 228, 38, 11);
    bootDelay = new QLineEdit(content_);
    place(bootDelay, "bootDelay", 1010, 57, 227, 30, 13);
    label("Seconds", 101, 230, 29, 8);
    bootToApplication = new QCheckBox("Boot to application", content_);
    place(bootToApplication, "bootToApplication", 1011, 57, 246, 80, 12);
    label("Monitor Port", 17, 269, 39, 8);
    monitorPort = combo("monitorPort", 1012, 57, 266, 50, Items(FinderDialogModel::MonitorPortItems()));
    label("This setting only applies to the KV19", 122, 268, 134, 8);
    label("IP", 48, 20, 8, 8);
    launchWebpage = button("Launch Webpage", "launchWebpage", 1042, 171, 128, 76, 14);

    // The dialog grows as a whole until every caption fits the font it got.
    const double scale = TextFitScale(this);
    ScalePlaces(this, scale);
    const QRect size = ScaledRect(du.Rect(0, 0, 392, 305), scale);
    content_->setFixedSize(size.width(), size.height());

    connect(searchAgain, &QPushButton::clicked, this, &FinderDialog::SearchAgainClick);
    connect(setButton, &QPushButton::clicked, this, &FinderDialog::SetClick);
    connect(unitList, &QListWidget::itemSelectionChanged, this, &FinderDialog::UnitSelected);
    connect(advancedButton, &QPushButton::clicked, this, &FinderDialog::AdvancedClick);
    connect(basicButton, &QPushButton::clicked, this, &FinderDialog::BasicClick);
    connect(launchWebpage, &QPushButton::clicked, this, &FinderDialog::LaunchWebpageClick);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // A value other than on or off is shown as neither; a click decides.
    connect(bootToApplication, &QCheckBox::clicked, this, [this] {
        bootToApplication->setTristate(false);
        bootToApplication->setToolTip(QString());
    });
    // The network column stays at the list's left edge as the rows scroll
    // sideways under it, so the whole list is drawn again.
    connect(unitList->horizontalScrollBar(), &QScrollBar::valueChanged, unitList->viewport(),
            qOverload<>(&QWidget::update));
    WatchEdits();
}

void FinderDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QTimer::singleShot(0, this, [this] { model_->FirstSearch(); });
}

void FinderDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once shown, the frame the window manager adds is known.
    if (!placedOnScreen_) {
        placedOnScreen_ = true;
        FitOnScreen(this, content_->size(), true);
        KeepButtonsInView();
    }
    // Should the window never be drawn (a hidden workspace), search all the same.
    QTimer::singleShot(FirstSearchLimitMs, this, [this] { model_->FirstSearch(); });
}

void FinderDialog::ShowAdvanced(bool show)
{
    // The dialog grows down; should that reach past the screen it moves up,
    // and what still does not fit scrolls. Back in the basic view it returns
    // to where it was.
    if (show && !AdvancedShown()) {
        basicPlace_ = pos();
        const QSize advanced(content_->width(), content_->height() + m_nAdvancedHeight);
        FitOnScreen(this, advanced, true);  // the room first: no scroll bar for a moment
        content_->setFixedSize(advanced);
        SetAdvancedVisible(true);
    } else if (!show && AdvancedShown()) {
        content_->setFixedSize(content_->width(), content_->height() - m_nAdvancedHeight);
        SetAdvancedVisible(false);
        FitOnScreen(this, content_->size(), true);
        if (basicPlace_)
            move(*basicPlace_);
        basicPlace_.reset();
    }
    KeepButtonsInView();
}

// Content wider than the dialog can be (a high scale on a small screen)
// starts scrolled just far enough that the buttons' row ends in view, never
// past the labels at its left; each view keeps that place.
void FinderDialog::KeepButtonsInView()
{
    QCoreApplication::sendPostedEvents(scroller_, QEvent::LayoutRequest);  // the scroll range as the size now is
    int labelsLeft = content_->width();
    for (const QLabel* label : content_->findChildren<QLabel*>())
        if (label->isVisibleTo(content_))
            labelsLeft = std::min(labelsLeft, label->x());
    const int buttonsRight = closeButton->geometry().right() + 1;
    const int wanted = std::clamp(buttonsRight - scroller_->viewport()->width(), 0, labelsLeft);
    scroller_->horizontalScrollBar()->setValue(wanted);
}

void FinderDialog::SetAdvancedVisible(bool shown)
{
    const std::initializer_list<QWidget*> advanced{advancedGroup, basicButton, tftpServer, tftpFile,
                                                   trapMode,      bootDelay,   bootToApplication, monitorPort};
    // The focus goes from the button that goes to the one in its place, not
    // to whatever comes next (which would scroll the view there).
    QPushButton* going = shown ? advancedButton : basicButton;
    QPushButton* coming = shown ? basicButton : advancedButton;
    const bool hadFocus = going->hasFocus();
    if (shown)
        for (QWidget* w : advanced)
            w->show();
    coming->show();
    if (hadFocus)
        coming->setFocus();
    going->hide();
    if (!shown)
        for (QWidget* w : advanced)
            w->hide();
}

bool FinderDialog::AdvancedShown() const
{
    return !advancedGroup->isHidden();
}
