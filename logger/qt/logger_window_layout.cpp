// The window's controls: their places, sizes, texts and tips, and what
// each one is wired to; the picker's display modes.

#include "logger/qt/logger_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/widgets/screen_fit.h"
#include "common/widgets/text_fit.h"
#include "logger/qt/eliding_label.h"
#include "logger/qt/field_picker.h"
#include "logger/qt/log_view.h"
#include "logger/qt/logger_application.h"
#include "logger/qt/spin_edit.h"

namespace {

// The window's design size, the connection bar's height and the status
// panel's width, in design pixels.
constexpr int DesignWidth = 701, DesignHeight = 440, BarHeight = 33, PanelWidth = 273;
// Room kept below and right of the controls, and the narrowest log view
// worth showing, in design pixels.
constexpr int ContentMargin = 8, LogViewMinimumWidth = 120;
// The status captions reach from the left edge to the right column.
constexpr int StatusLabelWidth = 100;
// The widest texts the status fields are sized to show whole: any signed
// 32-bit number, and a day of recorded time (longer spans scroll).
const char* const WidestNumberSample = "-2147483648";
const char* const RecordedDaySample = "24|1440|86400";
const char* const SourcesHint = "Selecting and deselecting will turn logging on and off";

// Places at the layout's design pixels; FitToFont scales them all at once.
template <typename W>
W* Place(W* widget, const char* name, int x, int y, int w, int h)
{
    widget->setObjectName(name);
    PlaceAt(widget, QRect(x, y, w, h));
    return widget;
}

// A caption with the room it has up to its neighbour.
QLabel* Label(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h)
{
    return Place(new QLabel(text, parent), name, x, y, w, h);
}

QLineEdit* Field(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h)
{
    return Place(new QLineEdit(text, parent), name, x, y, w, h);
}

// The locale's short date with the year in four digits, so that every year
// of the picker's range reads and types unambiguously.
QString PickerDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains("yyyy"))
        format.replace("yy", "yyyy");
    return format;
}

// The picker holds plain calendar fields: kept in UTC, where no clock
// changes, every date and time of day can be picked, none is moved or
// refused by Qt's reading of the local zone, and the search reads the fields
// as local time itself.
QDateTime PlainFields(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, Qt::UTC);
}

// The PC's clock now, to the second.
QDateTime PickerNow()
{
    const CivilDateTime now = LocalFromInstant(InstantNow(), LocalZone());
    return PlainFields(QDate(now.year, now.month, now.day), QTime(now.hour, now.minute, now.second));
}

// The range of the date-time value: years 100 to 9999.
QDateTime PickerFirstMoment()
{
    return PlainFields(QDate(100, 1, 1), QTime(0, 0));
}

QDateTime PickerLastMoment()
{
    return PlainFields(QDate(9999, 12, 31), QTime(23, 59, 59));
}

QIcon Picture(const char* name)
{
    return QIcon(QString(":/tessard/icons/%1.svg").arg(name));
}

}  // namespace

LoggerWindow::LoggerWindow(QWidget* parent) : QMainWindow(parent), model_(std::make_unique<LoggerWindowModel>(static_cast<LoggerFace&>(*this)))
{
    Q_INIT_RESOURCE(tessard);  // the pictures live in a static library
    setObjectName("MainForm");
    setWindowTitle(" Orvek Logger Rev. 1.0");
    setWindowIcon(Picture("tessard"));
    setFont(QFont("Sans Serif", 8));
    setGeometry(226, 137, DesignWidth, DesignHeight);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    BuildConnectionBar();
    column->addWidget(ConnecBarPanel);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    BuildStatusPanel();
    row->addWidget(Panel1);
    Memo1 = new QPlainTextEdit(central);
    Memo1->setObjectName("Memo1");
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The view shows what was read: it can be selected and copied, not
    // edited, so a saved file holds exactly the unit's lines; Tab leaves it.
    Memo1->setReadOnly(true);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setTabChangesFocus(true);
    row->addWidget(Memo1, 1);
    column->addLayout(row, 1);
    // On a screen too small for the window, the content scrolls.
    content_ = central;
    setCentralWidget(ContentScroller(this, central));
    log_ = std::make_unique<LogView>(Memo1);

    StatusBar1 = new ElidingLabel(this);
    StatusBar1->setObjectName("StatusBar1");
    statusBar()->addWidget(StatusBar1, 1);
    // How far a read has come, beside the status line, only while one runs.
    readProgress = new QProgressBar(this);
    readProgress->setObjectName("readProgress");
    readProgress->setFormat("%v of %m");
    readProgress->setMaximumHeight(statusBar()->fontMetrics().height() + 4);
    readProgress->hide();
    statusBar()->addPermanentWidget(readProgress);

    ChooseSaveFile = [this] { return AskForSaveFile(); };
    BindKeys();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    connect(Timer1, &QTimer::timeout, this, &LoggerWindow::RefreshTick);
    Timer1->start(LoggerWindowModel::RefreshIntervalMs);
    FitToFont();
}

void LoggerWindow::FitToFont()
{
    // Measured in every mode of the picker, ending in the mode it starts in.
    double scale = 1.0;
    for (int mode : {2, 1, 0}) {
        PickerModeChange(mode);
        scale = std::max(scale, TextFitScale(this));
    }
    ScalePlaces(this, scale);
    ConnecBarPanel->setFixedHeight(ScaledRect({0, 0, 0, BarHeight}, scale).height());
    Panel1->setFixedWidth(ScaledRect({0, 0, PanelWidth, 0}, scale).width());
    // The content needs the bar's controls and the panel's whole, and a strip
    // of the log view; less than that scrolls.
    int barRight = 0, panelBottom = 0;
    for (const QWidget* w : ConnecBarPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        barRight = std::max(barRight, w->geometry().right());
    for (const QWidget* w : Panel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        panelBottom = std::max(panelBottom, w->geometry().bottom());
    const QRect margin = ScaledRect({0, 0, ContentMargin, ContentMargin}, scale);
    const QRect view = ScaledRect({0, 0, LogViewMinimumWidth, 0}, scale);
    content_->setMinimumSize(std::max(barRight, Panel1->width() + view.width()) + margin.width(),
                             ConnecBarPanel->height() + panelBottom + margin.height());
    const QRect size = ScaledRect({0, 0, DesignWidth, DesignHeight}, scale);
    FitOnScreen(this, size.size(), false);
}

void LoggerWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Once shown, the frame the window manager adds is known: the window
    // with its frame goes within the screen.
    if (!placedOnScreen_) {
        placedOnScreen_ = true;
        FitOnScreen(this, size(), false);
    }
}

LoggerWindow::~LoggerWindow() = default;

void LoggerWindow::BuildConnectionBar()
{
    ConnecBarPanel = new QFrame(this);
    ConnecBarPanel->setObjectName("ConnecBarPanel");
    ConnecBarPanel->setFrameShape(QFrame::StyledPanel);
    ConnecBarPanel->setFixedHeight(BarHeight);

    IP = Place(new QComboBox(ConnecBarPanel), "IP", 14, 6, 121, 21);
    IP->setEditable(true);
    IP->setInsertPolicy(QComboBox::NoInsert);
    IP->setMaxVisibleItems(15);
    // No inline completion: the address connected to is exactly the text typed
    // (a completion of "127.0.0.1" to a listed "127.0.0.12" would connect to
    // another unit). Picking from the list still fills the box.
    IP->setCompleter(nullptr);
    IP->addItems({"169.254.100.100", "172.24.41.242"});
    IP->setCurrentIndex(0);

    ConnectBtn = Place(new QToolButton(ConnecBarPanel), "ConnectBtn", 137, 4, 26, 26);
    ConnectBtn->setCheckable(true);
    ConnectBtn->setIcon(Picture("connect"));
    ConnectBtn->setAutoRaise(false);
    connect(ConnectBtn, &QToolButton::clicked, this, &LoggerWindow::ConnectClick);
    connect(IP, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        model_->AddressTyped(text.toStdString());
        ConnectBtn->setToolTip(QString::fromStdString(model_->ConnectTip()));
    });
    // Return connects. The keys reach the box itself, which hands them to its
    // line edit past any filter there; a key sent to the line edit alone
    // comes to it directly.
    IP->installEventFilter(this);
    IP->lineEdit()->installEventFilter(this);
    ConnectBtn->setToolTip(QString::fromStdString(model_->ConnectTip()));

    dtFormat = Place(new QCheckBox("&DayTime", ConnecBarPanel), "dtFormat", 272, 8, 65, 17);
    dtFormat->setToolTip("Show date/time in log");
    connect(dtFormat, &QCheckBox::toggled, this, [this](bool on) { model_->WithDateClick(on); });

    SpeedButton1 = Place(new QToolButton(ConnecBarPanel), "SpeedButton1", 352, 8, 23, 22);
    SpeedButton1->setIcon(Picture("save"));
    SpeedButton1->setToolTip(QString("Save this log into file. (%1)").arg(SaveShortcut));
    connect(SpeedButton1, &QToolButton::clicked, this, &LoggerWindow::SaveViewClick);
}

void LoggerWindow::BuildStatusPanel()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFixedWidth(PanelWidth);

    GroupBox3 = Place(new QGroupBox("Data source", Panel1), "GroupBox3", 8, 8, 89, 57);
    lgSerial = Place(new QCheckBox("Log s&erial", GroupBox3), "lgSerial", 8, 16, 73, 17);
    lgSerial->setToolTip(SourcesHint);
    connect(lgSerial, &QCheckBox::clicked, this, &LoggerWindow::SourcesClick);
    lgTCP = Place(new QCheckBox("Log &TCP", GroupBox3), "lgTCP", 8, 32, 65, 17);
    lgTCP->setToolTip(SourcesHint);
    connect(lgTCP, &QCheckBox::clicked, this, &LoggerWindow::SourcesClick);

    ResetBtn = Place(new QPushButton(Picture("reset"), "&Reset counters", Panel1), "ResetBtn", 112, 16, 137, 25);
    connect(ResetBtn, &QPushButton::clicked, this, &LoggerWindow::ResetClick);
    lastCommand = Place(new QPushButton(Picture("last_command"), "Show &Last command", Panel1), "lastCommand", 113,
                        44, 136, 26);
    lastCommand->setCheckable(true);
    connect(lastCommand, &QPushButton::clicked, this, &LoggerWindow::MonitorClick);

    struct StatusField {
        const char* labelName;
        const char* labelText;
        int labelX, labelY;  // the caption reaches to the right column and down to its field
        const char* fieldName;
        int fieldY;
        const char* start;
        const char* hint;
        QLineEdit** field;
    };
    const StatusField fields[] = {
        {"Label1", "Available records", 8, 72, "Counter", 87, "Counter",
         "Number of records in buffer since last reset. If frozen, it shows approximate number of available records.",
         &Counter},
        {"Label2", "Data length", 8, 112, "dataLength", 127, "Counter",
         "Total length of data in buffer. If it shows value > buffer size (in this version 500001), it means that "
         "the buffer was overwritten.  ",
         &dataLength},
        {"Label3", "Buffer size", 8, 192, "bufferSize", 207, "Counter", "Total size of the cyclic buffer.",
         &bufferSize},
        {"Label5", "Mark time (ms)", 8, 232, "markTime", 247, "Counter",
         "CPU time in ticks when last reset was issued.", &markTime},
        {"Label6", "CPU time (ms)", 8, 272, "cpuTime", 287, "Counter",
         "Current CPU time in tiks. If to correlate with current PC time we may calculate time of each record.",
         &cpuTime},
        {"Label7", "Recorded Time", 10, 312, "recordedTime", 328, "recordedTime",
         "Gives idea of total recorded time. The difference between mark time and current CPU time. This time is "
         "valid only when buffer is not overwritten.",
         &recordedTime},
    };
    for (const StatusField& f : fields) {
        if (f.field == &bufferSize) {
            Label(Panel1, "Label4", "Read counter", 8, 152, StatusLabelWidth, 16)->setToolTip("Used in reading data.");
            readCounter = Place(new SpinEdit(Panel1), "readCounter", 10, 168, 73, 22);
            readCounter->setToolTip("Used in reading data.");
            readCounter->setFocusPolicy(Qt::ClickFocus);
            FitSample(readCounter, WidestNumberSample);
        }
        Label(Panel1, f.labelName, f.labelText, f.labelX, f.labelY, StatusLabelWidth - (f.labelX - 8),
              f.fieldY - f.labelY)
            ->setToolTip(f.hint);
        *f.field = Field(Panel1, f.fieldName, f.start, 10, f.fieldY, 73, 21);
        (*f.field)->setToolTip(f.hint);
        // The unit's values, for reading and copying: a click selects in
        // them, Tab passes them by.
        (*f.field)->setFocusPolicy(Qt::ClickFocus);
        FitSample(*f.field, f.field == &recordedTime ? RecordedDaySample : WidestNumberSample);
    }

    BuildSearchGroup();
    BuildReadGroup();
}

void LoggerWindow::BuildSearchGroup()
{
    GroupBox1 = Place(new QGroupBox("Find time stamp", Panel1), "GroupBox1", 112, 88, 145, 81);
    dtBtn = Place(new QToolButton(GroupBox1), "dtBtn", 10, 16, 23, 22);
    dtBtn->setIcon(Picture("find"));
    dtBtn->setToolTip("Find record BEFORE given time/date (if available). If record found it is put into start "
                      "pointer below. One can read records starting from that time and forward. (" +
                      QString(FindShortcut) + ")");
    connect(dtBtn, &QToolButton::clicked, this, &LoggerWindow::FindClick);
    dtPick = Place(new FieldPicker(GroupBox1), "dtPick", 40, 15, 97, 21);
    dtPick->setTimeSpec(Qt::UTC);
    dtPick->setDateTimeRange(PickerFirstMoment(), PickerLastMoment());
    dtPick->setDateTime(PickerNow());
    selDT = Place(new QComboBox(GroupBox1), "selDT", 40, 40, 97, 21);
    selDT->setEditable(true);
    selDT->setInsertPolicy(QComboBox::NoInsert);
    selDT->addItems({"Time", "Date - Calendar", "Date - UpDown"});
    selDT->setCurrentIndex(0);
    PickerModeChange(0);
    connect(selDT, &QComboBox::currentIndexChanged, this, &LoggerWindow::PickerModeChange);
    dtLabel = Label(GroupBox1, "dtLabel", "________", 8, 64, 130, 15);
}

void LoggerWindow::BuildReadGroup()
{
    GroupBox2 = Place(new QGroupBox("Read \"From\" N Records", Panel1), "GroupBox2", 112, 176, 145, 129);
    Label(GroupBox2, "Label8", "Start", 16, 22, 54, 16);
    dtFrom = Place(new SpinEdit(GroupBox2), "dtFrom", 72, 16, 65, 22);
    dtFrom->SetValue(1000);
    Label(GroupBox2, "Label9", "How many", 16, 45, 54, 16);
    nRec = Place(new SpinEdit(GroupBox2), "nRec", 72, 40, 65, 22);
    nRec->SetValue(1000);
    for (SpinEdit* field : {dtFrom, nRec})
        field->installEventFilter(this);  // Return reads
    rdRecBtn = Place(new QPushButton(Picture("read"), "Read N from &Start", GroupBox2), "rdRecBtn", 17, 66, 120, 26);
    rdRecBtn->setCheckable(true);
    rdRecBtn->setToolTip("Read \"Now many\" records starting from \"start\".");
    connect(rdRecBtn, &QPushButton::clicked, this, &LoggerWindow::ReadFromStartClick);
    rdLastNBtn = Place(new QPushButton(Picture("read_last"), "Read l&ast N records", GroupBox2), "rdLastNBtn", 17, 95,
                       120, 26);
    connect(rdLastNBtn, &QPushButton::clicked, this, &LoggerWindow::ReadLastClick);
}

void LoggerWindow::PickerModeChange(int index)
{
    // A new display format would re-read the value from its text and lose
    // the part it does not show.
    const QDateTime value = dtPick->dateTime();
    switch (index) {
    case 0:
        dtPick->setCalendarPopup(false);
        dtPick->setDisplayFormat("HH:mm:ss");
        break;
    case 1:
        dtPick->setDisplayFormat(PickerDateFormat());
        dtPick->setCalendarPopup(true);
        break;
    case 2:
        dtPick->setCalendarPopup(false);
        dtPick->setDisplayFormat(PickerDateFormat());
        break;
    default:
        return;  // text typed into the box: nothing changes
    }
    pickerMode_ = index;
    // A format without date sections pins the picker to the day it holds;
    // every mode edits the one value over the whole calendar.
    dtPick->setDateTimeRange(PickerFirstMoment(), PickerLastMoment());
    dtPick->setDateTime(value);
}

// The keys every desktop program answers: Return clicks the button with the
// focus, Esc stops a read, the icon buttons' shortcuts click them (the text
// buttons' access keys come with their texts).
void LoggerWindow::BindKeys()
{
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             ConnectBtn, SpeedButton1, ResetBtn, lastCommand, dtBtn, rdRecBtn, rdLastNBtn})
        button->installEventFilter(this);
    const std::pair<const char*, QAbstractButton*> shortcuts[] = {
        {ConnectShortcut, ConnectBtn}, {FindShortcut, dtBtn}, {SaveShortcut, SpeedButton1}};
    for (const auto& [keys, button] : shortcuts)
        connect(new QShortcut(QKeySequence(keys), this), &QShortcut::activated, button, &QAbstractButton::click);
}
