#include "logger/window/main_form.h"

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
#include <QElapsedTimer>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cctype>

#include "common/widgets/screen_fit.h"
#include "common/widgets/text_fit.h"
#include "logger/link/command_set.h"
#include "logger/link/link_result_text.h"
#include "logger/link/unit_link.h"
#include "logger/window/eliding_label.h"
#include "logger/window/log_view.h"
#include "logger/window/logger_application.h"
#include "logger/window/logic/live_monitor.h"
#include "logger/window/logic/record_read.h"
#include "logger/window/logic/status_panel.h"
#include "logger/window/logic/time_search.h"
#include "logger/window/logic/window_state.h"
#include "logger/window/spin_edit.h"

namespace {

constexpr int MaxRememberedAddresses = 20;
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

// The record read's view of the window: lines go to the log view, the user
// stops the read by releasing "Read N from Start".
class WindowReadHooks : public ReadHooks {
public:
    explicit WindowReadHooks(TMainForm& form) : form_(form) { sinceShown_.start(); }
    void ReadStarting() override { form_.log_->Clear(); }
    void AppendLine(const std::string& line) override { form_.log_->AppendLine(QString::fromStdString(line)); }
    void ProcessEvents() override { QCoreApplication::processEvents(); }
    bool StillReading() override { return form_.rdRecBtn->isChecked(); }
    bool WithDate() override { return form_.dtFormat->isChecked(); }
    void ConnectionRenewed(std::int32_t atRecord) override
    {
        renewedText_ = RenewedText(atRecord);
        renewedText_[0] = char(std::toupper(static_cast<unsigned char>(renewedText_[0])));
        form_.SetStatusText(QString::fromStdString(renewedText_));
    }
    // The last renewal's words, for the status line once the read is over.
    const std::string& RenewedLine() const { return renewedText_; }
    // The status bar's indicator, brought up to date a few times a second so
    // that drawing it costs the read nothing worth measuring.
    void RecordRead(std::int32_t done, std::int32_t count) override
    {
        QProgressBar* bar = form_.readProgress;
        if (!bar->isHidden() && sinceShown_.elapsed() < ProgressRedrawMs && done < count)
            return;
        bar->setMaximum(count);
        bar->setValue(done);
        bar->show();
        sinceShown_.restart();
    }

private:
    static constexpr int ProgressRedrawMs = 100;
    TMainForm& form_;
    QElapsedTimer sinceShown_;
    std::string renewedText_;
};

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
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

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    Timer1->start(500);
    clock_.start();
    FitToFont();
}

void TMainForm::FitToFont()
{
    // Measured in every mode of the picker, ending in the mode it starts in.
    double scale = 1.0;
    for (int mode : {2, 1, 0}) {
        selDTChange(mode);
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

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Once shown, the frame the window manager adds is known: the window
    // with its frame goes within the screen.
    if (!placedOnScreen_) {
        placedOnScreen_ = true;
        FitOnScreen(this, size(), false);
    }
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildConnectionBar()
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
    connect(ConnectBtn, &QToolButton::clicked, this, &TMainForm::ConnectBtnClick);
    connect(ConnectBtn, &QToolButton::toggled, this, &TMainForm::UpdateConnectHint);
    connect(IP, &QComboBox::currentTextChanged, this, &TMainForm::UpdateConnectHint);
    // Return connects. The keys reach the box itself, which hands them to its
    // line edit past any filter there; a key sent to the line edit alone
    // comes to it directly.
    IP->installEventFilter(this);
    IP->lineEdit()->installEventFilter(this);
    UpdateConnectHint();

    dtFormat = Place(new QCheckBox("DayTime", ConnecBarPanel), "dtFormat", 272, 8, 65, 17);
    dtFormat->setToolTip("Show date/time in log");

    SpeedButton1 = Place(new QToolButton(ConnecBarPanel), "SpeedButton1", 352, 8, 23, 22);
    SpeedButton1->setIcon(Picture("save"));
    SpeedButton1->setToolTip("Save this log into file.");
    connect(SpeedButton1, &QToolButton::clicked, this, &TMainForm::SpeedButton1Click);
}

void TMainForm::BuildStatusPanel()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFixedWidth(PanelWidth);

    GroupBox3 = Place(new QGroupBox("Data source", Panel1), "GroupBox3", 8, 8, 89, 57);
    lgSerial = Place(new QCheckBox("Log serial", GroupBox3), "lgSerial", 8, 16, 73, 17);
    lgSerial->setToolTip(SourcesHint);
    connect(lgSerial, &QCheckBox::clicked, this, &TMainForm::lgSerialClick);
    lgTCP = Place(new QCheckBox("Log TCP", GroupBox3), "lgTCP", 8, 32, 65, 17);
    lgTCP->setToolTip(SourcesHint);
    connect(lgTCP, &QCheckBox::clicked, this, &TMainForm::lgTCPClick);

    ResetBtn = Place(new QPushButton(Picture("reset"), "Reset counters", Panel1), "ResetBtn", 112, 16, 137, 25);
    connect(ResetBtn, &QPushButton::clicked, this, &TMainForm::ResetBtnClick);
    lastCommand = Place(new QPushButton(Picture("last_command"), "Show Last command", Panel1), "lastCommand", 113,
                        44, 136, 26);
    lastCommand->setCheckable(true);
    connect(lastCommand, &QPushButton::clicked, this, &TMainForm::ConnectBtnClick);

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
    // Made top to bottom, so the tab key walks the column in the order shown.
    for (const StatusField& f : fields) {
        if (f.field == &bufferSize) {
            Label(Panel1, "Label4", "Read counter", 8, 152, StatusLabelWidth, 16)->setToolTip("Used in reading data.");
            readCounter = Place(new SpinEdit(Panel1), "readCounter", 10, 168, 73, 22);
            readCounter->setToolTip("Used in reading data.");
            FitSample(readCounter, WidestNumberSample);
        }
        Label(Panel1, f.labelName, f.labelText, f.labelX, f.labelY, StatusLabelWidth - (f.labelX - 8),
              f.fieldY - f.labelY)
            ->setToolTip(f.hint);
        *f.field = Field(Panel1, f.fieldName, f.start, 10, f.fieldY, 73, 21);
        (*f.field)->setToolTip(f.hint);
        FitSample(*f.field, f.field == &recordedTime ? RecordedDaySample : WidestNumberSample);
    }

    BuildSearchGroup();
    BuildReadGroup();
}

void TMainForm::BuildSearchGroup()
{
    GroupBox1 = Place(new QGroupBox("Find time stamp", Panel1), "GroupBox1", 112, 88, 145, 81);
    dtBtn = Place(new QToolButton(GroupBox1), "dtBtn", 10, 16, 23, 22);
    dtBtn->setIcon(Picture("find"));
    dtBtn->setToolTip("Find record BEFORE given time/date (if available). If record found it is put into start "
                      "pointer below. One can read records starting from that time and forward.");
    connect(dtBtn, &QToolButton::clicked, this, &TMainForm::dtBtnClick);
    dtPick = Place(new QDateTimeEdit(GroupBox1), "dtPick", 40, 15, 97, 21);
    dtPick->setTimeSpec(Qt::UTC);
    dtPick->setDateTimeRange(PickerFirstMoment(), PickerLastMoment());
    dtPick->setDateTime(PickerNow());
    selDT = Place(new QComboBox(GroupBox1), "selDT", 40, 40, 97, 21);
    selDT->setEditable(true);
    selDT->setInsertPolicy(QComboBox::NoInsert);
    selDT->addItems({"Time", "Date - Calendar", "Date - UpDown"});
    selDT->setCurrentIndex(0);
    selDTChange(0);
    connect(selDT, &QComboBox::currentIndexChanged, this, &TMainForm::selDTChange);
    dtLabel = Label(GroupBox1, "dtLabel", "________", 8, 64, 130, 15);
}

void TMainForm::BuildReadGroup()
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
    rdRecBtn = Place(new QPushButton(Picture("read"), "Read N from Start", GroupBox2), "rdRecBtn", 17, 66, 120, 26);
    rdRecBtn->setCheckable(true);
    rdRecBtn->setToolTip("Read \"Now many\" records starting from \"start\".");
    connect(rdRecBtn, &QPushButton::clicked, this, &TMainForm::rdRecBtn1Click);
    rdLastNBtn = Place(new QPushButton(Picture("read_last"), "Read last N records", GroupBox2), "rdLastNBtn", 17, 95,
                       120, 26);
    connect(rdLastNBtn, &QPushButton::clicked, this, &TMainForm::rdLastNBtnClick);
}

QStringList TMainForm::LogLines()
{
    return log_->Lines();
}

QString TMainForm::StatusText() const
{
    return StatusBar1->FullText();
}

void TMainForm::SetStatusText(const QString& text)
{
    StatusBar1->SetFullText(text);
}

void TMainForm::Beep()
{
    QApplication::beep();
    emit Beeped();
}

// Runs for a click on the connect button and on "Show Last command", and
// looks only at the connect button's state.
void TMainForm::ConnectBtnClick()
{
    if (phase_ == LinkPhase::Connecting) {
        // The button released while the attempt waits gives it up; a click on
        // "Show Last command" only changes the monitor.
        if (!ConnectBtn->isChecked())
            cancelConnect_ = true;
        return;
    }
    if (readsRunning_ > 0) {
        // The read stops at its next record and gives the unit its logging
        // back over this connection; the click takes effect after that.
        connectPending_ = true;
        rdRecBtn->setChecked(false);
        return;
    }
    ApplyConnectButton();
}

void TMainForm::ApplyConnectButton()
{
    if (!ConnectBtn->isChecked()) {
        UnitDisconnect(UnitSocket);
        phase_ = LinkPhase::NotConnected;
        SetStatusText(DisconnectedText);
        return;
    }
    const QString address = IP->currentText();
    ClearPanel();
    phase_ = LinkPhase::Connecting;
    cancelConnect_ = false;
    IP->setEnabled(false);  // the address stays the one being connected to
    SetStatusText("Connecting to " + address + " ...");
    const ConnectOutcome outcome = ConnectToUnit(address.toLatin1().toStdString(), DefaultUnitPort, [this] {
        QCoreApplication::processEvents();
        return !cancelConnect_;
    });
    IP->setEnabled(true);
    if (cancelConnect_) {
        // Given up during the attempt; a connection made just then goes too.
        UnitDisconnect(UnitSocket);
        phase_ = LinkPhase::NotConnected;
        ConnectBtn->setChecked(false);
        SetStatusText("Connection attempt cancelled");
        return;
    }
    // The status line's words, and why when the connect did not go all the way.
    const std::string problem = ConnectProblemText(outcome, address.toLatin1().toStdString());
    const QString shown =
        QString::fromLatin1((ConnectStatusText(outcome) + (problem.empty() ? "" : ": " + problem)).c_str());
    if (outcome.end == ConnectEnd::CannotConnect) {
        phase_ = LinkPhase::NotConnected;
        SetStatusText(shown);
        ConnectBtn->setChecked(false);
        Beep();
        return;
    }
    phase_ = LinkPhase::Connected;
    watch_.Restart(clock_.elapsed());
    // Shown again when the unit answers after a silence: its name once it
    // has given one.
    connectedText_ = outcome.end == ConnectEnd::Connected ? shown : "Connected; the unit answers its status";
    SetStatusText(shown);
    if (outcome.end == ConnectEnd::NoResponse)
        Beep();
    else
        ShowStatus(outcome.panel, outcome.statusResult, UnitLastFailureDetail());
    RememberAddress(address);
}

void TMainForm::RememberAddress(const QString& text)
{
    const int selected = IP->currentIndex();
    if (selected >= 0 && IP->itemText(selected) == text)
        return;
    for (int i = 0; i < IP->count(); ++i)
        if (IP->itemText(i) == text)
            return;
    IP->insertItem(0, text);
    IP->setCurrentIndex(0);
    if (IP->count() > MaxRememberedAddresses)
        IP->removeItem(IP->count() - 1);
}

void TMainForm::RefreshStatus()
{
    int result = 0;
    const auto panel = RefreshStatusPanel(&result);
    ShowStatus(panel, result, UnitLastFailureDetail());
}

// A status refresh's outcome: the panel when it came; when refreshes have
// failed for a while, the status line says so and the panel shows that its
// values are old, until the unit answers again.
void TMainForm::ShowStatus(const std::optional<StatusPanel>& panel, int result, std::uint8_t failureDetail)
{
    if (panel) {
        ShowPanel(*panel);
        if (watch_.Answered(clock_.elapsed()) == ResponseWatch::Change::CameBack) {
            MarkPanelStale(false);
            SetStatusText(connectedText_);
        }
        return;
    }
    if (watch_.Failed(clock_.elapsed()) == ResponseWatch::Change::FellSilent) {
        MarkPanelStale(true);
        SetStatusText(QString::fromLatin1(NotRespondingText(UnitName, result, failureDetail).c_str()));
    }
}

void TMainForm::ShowPanel(const StatusPanel& panel)
{
    lgSerial->setChecked(panel.logSerial);
    lgTCP->setChecked(panel.logTcp);
    Counter->setText(QString::fromStdString(panel.counter));
    dataLength->setText(QString::fromStdString(panel.dataLength));
    readCounter->SetValue(QString::fromStdString(panel.readCounter).toInt());
    markTime->setText(QString::fromStdString(panel.markTime));
    cpuTime->setText(QString::fromStdString(panel.cpuTime));
    bufferSize->setText(QString::fromStdString(panel.bufferSize));
    recordedTime->setText(QString::fromStdString(panel.recordedTime));
}

// Nothing of the unit connected before stays on the panel of the next.
void TMainForm::ClearPanel()
{
    MarkPanelStale(false);
    lgSerial->setChecked(false);
    lgTCP->setChecked(false);
    for (QLineEdit* field : {Counter, dataLength, markTime, cpuTime, bufferSize, recordedTime})
        field->clear();
    readCounter->SetValue(0);
}

void TMainForm::MarkPanelStale(bool stale)
{
    for (QWidget* field : std::initializer_list<QWidget*>{Counter, dataLength, readCounter, markTime, cpuTime,
                                                           bufferSize, recordedTime, lgSerial, lgTCP})
        field->setEnabled(!stale);
}

void TMainForm::Timer1Timer()
{
    if (phase_ != LinkPhase::Connected)
        return;
    // The monitor pauses while a read runs: its lines would land among the
    // read's. A command that changed meanwhile shows after the read.
    const bool monitor = lastCommand->isChecked() && readsRunning_ == 0;
    const TickOutcome tick = RunTick(monitor, dtFormat->isChecked(), [this](const std::string& line) {
        log_->AppendLine(QString::fromStdString(line));
    });
    ShowStatus(tick.panel, tick.statusResult, tick.statusDetail);
    if (monitor)
        log_->Flush();
}

void TMainForm::SendSources()
{
    if (phase_ != LinkPhase::Connected)
        return;
    const std::uint8_t sources =
        (lgSerial->isChecked() ? SourceSerial : 0) | (lgTCP->isChecked() ? SourceTcp : 0);
    const int r = SendSetSources(UnitSocket, CommandBuffer, sources);
    if (r < 0)
        SetStatusText(QString::fromLatin1(StepFailedText("Switching the logging sources", r).c_str()));
}

void TMainForm::lgSerialClick()
{
    SendSources();
}

// The box's hint promises that it switches logging, so a click on it sends
// the sources just as a click on "Log serial" does.
void TMainForm::lgTCPClick()
{
    SendSources();
}

void TMainForm::ResetBtnClick()
{
    if (phase_ != LinkPhase::Connected)
        return;
    // The reset erases the unit's log: asked first, with "No" the default.
    const auto answer = QMessageBox::question(this, windowTitle().trimmed(),
                                              "Reset the unit's counters? This erases its log.",
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    const int r = SendResetCounters(UnitSocket, CommandBuffer);
    if (r < 0)
        SetStatusText(QString::fromLatin1(StepFailedText("Reset counters", r).c_str()));
    RefreshStatus();
}

QString TMainForm::AskForSaveFile()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDirectory(QDir::homePath());
    dialog.setDefaultSuffix("csv");  // a name typed without an extension gets ".csv"
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void TMainForm::SpeedButton1Click()
{
    const QString path = ChooseSaveFile();
    if (path.isEmpty())
        return;
    QByteArray text;
    for (const QString& line : log_->Lines())
        text += line.toLocal8Bit() + "\r\n";
    // Written to a new file that replaces the old one only when complete, so
    // a failed save never destroys an earlier file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        ShowErrorBox(QString("Cannot create file %1").arg(path));
}

void TMainForm::rdRecBtn1Click()
{
    if (!rdRecBtn->isChecked())
        return;
    if (phase_ != LinkPhase::Connected) {
        rdRecBtn->setChecked(false);
        if (phase_ == LinkPhase::NotConnected)
            SetStatusText("Not connected: press the connect button first");
        return;
    }
    ReadOutcome outcome;
    std::string renewed;
    ++readsRunning_;
    {
        WindowReadHooks hooks(*this);
        outcome = ReadRecords(hooks, dtFrom->Value(), nRec->Value());
        renewed = hooks.RenewedLine();
    }
    --readsRunning_;
    readProgress->hide();
    log_->Flush();
    rdRecBtn->setChecked(false);
    const std::string problem = ReadProblemText(outcome);
    if (!problem.empty()) {
        QString text = QString::fromLatin1(problem.c_str());
        text[0] = text[0].toUpper();
        SetStatusText(text);
    } else if (!renewed.empty()) {
        SetStatusText(QString::fromStdString(renewed));  // a refresh during the read may have replaced it
    }
    if (readsRunning_ == 0 && connectPending_) {
        connectPending_ = false;
        ApplyConnectButton();
    }
}

void TMainForm::rdLastNBtnClick()
{
    dtFrom->SetValue(nRec->Value());
    rdRecBtn->setChecked(true);
    rdRecBtn1Click();
}

void TMainForm::selDTChange(int index)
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

void TMainForm::dtBtnClick()
{
    if (phase_ == LinkPhase::Connecting)
        return;
    if (phase_ == LinkPhase::NotConnected) {
        SetStatusText("Not connected: press the connect button first");
        return;
    }
    dtLabel->setText("");
    const QDate date = dtPick->date();
    const QTime time = dtPick->time();
    const CivilDateTime fields{date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), 0};
    const LocalMoment chosen = ChosenInstant(fields, pickerMode_ == 0, InstantNow(), LocalZone());
    if (chosen.kind != LocalMomentKind::Valid) {
        SetStatusText("Find: the chosen time does not exist here: the clocks skip it");
        return;
    }
    const SearchOutcome outcome = SearchBefore(chosen.instantMs);
    dtLabel->setText(QString::fromStdString(outcome.label));
    if (outcome.end == SearchEnd::NotFound)
        Beep();
    if (outcome.end == SearchEnd::NoTickPeriod)
        SetStatusText("Find: the unit reports a tick period of 0; no time can be searched");
    if (outcome.end == SearchEnd::FindFailed)
        SetStatusText(QString::fromLatin1(StepFailedText("Find", outcome.result).c_str()));
    if (outcome.end == SearchEnd::Found)
        dtFrom->SetValue(outcome.position);
}

void TMainForm::UpdateConnectHint()
{
    ConnectBtn->setToolTip((ConnectBtn->isChecked() ? "Disconnect from " : "Connect to ") + IP->currentText());
}

// Return in the address box connects (to the address typed, also when a
// connection is open); in Start or How many it reads, as the button does.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const bool inAddress = watched == IP || watched == IP->lineEdit();
            if (inAddress && phase_ != LinkPhase::Connecting && readsRunning_ == 0) {
                ConnectBtn->setChecked(true);
                ConnectBtnClick();
                return true;
            }
            if ((watched == dtFrom || watched == nRec) && !rdRecBtn->isChecked()) {
                rdRecBtn->click();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A read still running stops at its next record and gives the unit its
    // logging back; a connection attempt still waiting is given up.
    rdRecBtn->setChecked(false);
    cancelConnect_ = true;
    QMainWindow::closeEvent(event);
}
