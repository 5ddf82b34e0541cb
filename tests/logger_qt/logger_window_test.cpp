// The logger's window, offscreen, against simulated units on loopback
// addresses at port 502. Each test uses its own 127.0.N.x addresses.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QCalendarWidget>
#include <QListView>
#include <QTableView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>

#include "common/platform/sockets.h"
#include "logger/session/command_set.h"
#include "logger/session/unit_link.h"
#include "logger/qt/logger_window.h"
#include "logger/qt/spin_edit.h"
#include "tests/support/cut_texts.h"
#include "tests/support/delay_relay.h"
#include "tests/support/failure_kinds.h"
#include "tests/support/qt_print.h"
#include "tests/support/unit_fixture.h"
#include "unitsim/tunnel_server.h"

namespace {

UnitLogSettings Quiet()
{
    UnitLogSettings s;
    s.rate = 0;
    s.tickPeriod = 1;
    return s;
}

// Ten records, oldest first: commands 1..10 at ticks 100, 200, ...; command 4
// is of kind 1 and command 6 has command code 0.
std::vector<SimRecord> TenRecords()
{
    std::vector<SimRecord> script;
    for (int i = 1; i <= 10; ++i) {
        SimRecord r = Record(2, std::uint8_t(i), std::uint32_t(i * 100), {std::uint8_t(i)});
        if (i == 4)
            r.kind = 1;
        if (i == 6)
            r.command = 0;
        script.push_back(r);
    }
    return script;
}

class LoggerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<LoggerWindow>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        beeps = std::make_unique<QSignalSpy>(form.get(), &LoggerWindow::Beeped);
    }

    void TearDown() override
    {
        form.reset();
        for (auto& unit : units)
            unit->Stop();
    }

    TunnelServer& StartUnit(const std::string& address, UnitLogSettings settings = Quiet(),
                            const std::vector<SimRecord>& script = {}, FaultPlan faults = {},
                            const std::string& name = "SIM-UNIT")
    {
        units.push_back(std::make_unique<TunnelServer>(settings, name, faults));
        TunnelServer& unit = *units.back();
        unit.WithLog([&](UnitLog& log, std::uint64_t) {
            for (const SimRecord& r : script)
                log.Append(r);
        });
        std::string error;
        EXPECT_TRUE(unit.Start(address, DefaultUnitPort, &error)) << error;
        return unit;
    }

    template <typename T = QWidget>
    T* Find(const char* name)
    {
        T* widget = form->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // A click, as a person makes it; the window answers it without waiting
    // on the unit, so Click then waits until what it asked of the unit is
    // done and shown. Press does not wait: for clicks while something runs.
    void Press(const char* name) { QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton); }
    void Click(const char* name)
    {
        Press(name);
        Settle();
    }
    void Settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Model().Idle(); }, 60'000)) << "the window settles";
    }
    void ClickLater(const char* name, int ms)
    {
        QTimer::singleShot(ms, form.get(), [this, name] { Press(name); });
    }

    void ConnectTo(const QString& address)
    {
        Find<QComboBox>("IP")->setEditText(address);
        if (Find<QAbstractButton>("ConnectBtn")->isChecked())
            Click("ConnectBtn");  // release first
        Click("ConnectBtn");
    }

    QString Text(const char* name) { return Find<QLineEdit>(name)->text(); }
    QStringList AddressList()
    {
        QStringList list;
        auto* ip = Find<QComboBox>("IP");
        for (int i = 0; i < ip->count(); ++i)
            list << ip->itemText(i);
        return list;
    }

    static std::vector<int> SourcesSent(const TunnelServer& unit)
    {
        std::vector<int> sent;
        for (const ReceivedRequest& r : unit.Requests())
            if (r.command == LogControlCommand && r.payload.size() == 2 && r.payload[0] == ControlSetSources)
                sent.push_back(r.payload[1]);
        return sent;
    }

    static std::uint8_t Sources(TunnelServer& unit)
    {
        std::uint8_t sources = 0;
        unit.WithLog([&](UnitLog& log, std::uint64_t) { sources = log.Sources(); });
        return sources;
    }

    std::unique_ptr<LoggerWindow> form;
    std::unique_ptr<QSignalSpy> beeps;
    std::vector<std::unique_ptr<TunnelServer>> units;
};

TEST_F(LoggerWindowTest, ConnectOutcomes)
{
    StartUnit("127.0.11.1");
    ConnectTo("127.0.11.1");
    EXPECT_EQ(form->StatusText(), "Connected to SIM-UNIT");
    EXPECT_TRUE(Find<QAbstractButton>("ConnectBtn")->isChecked());
    EXPECT_EQ(Text("bufferSize"), "500001") << "the status refresh follows";
    EXPECT_EQ(AddressList().first(), "127.0.11.1");

    Click("ConnectBtn");
    EXPECT_EQ(form->StatusText(), "Disconnected");
    EXPECT_FALSE(form->Model().Connected());
    form->findChild<QLabel*>("StatusBar1")->clear();
    Click("lastCommand");  // runs the connect handler, which sees the connect button up
    EXPECT_EQ(form->StatusText(), "Disconnected");
    EXPECT_FALSE(form->Model().Connected());
    Click("lastCommand");

    const QStringList before = AddressList();
    const std::pair<const char*, const char*> refused[] = {
        {"127.0.11.9", "Can't connect: the unit refused the connection on port 502: is the log server running, is "
                       "the port right?"},
        {"unit.local", "Can't connect: \"unit.local\" is not a dotted IPv4 address"}};
    for (const auto& [address, said] : refused) {
        ConnectTo(address);
        EXPECT_EQ(form->StatusText(), said) << address;
        EXPECT_FALSE(Find<QAbstractButton>("ConnectBtn")->isChecked());
        EXPECT_EQ(AddressList(), before);
    }
    EXPECT_EQ(beeps->count(), 2);

    StartUnit("127.0.11.2", Quiet(), {}, Fault(FaultMode::Silent, 1, 1));  // identify unanswered
    // The panel as the connect leaves it, before any refresh.
    Find<QTimer>("Timer1")->stop();
    ConnectTo("127.0.11.2");
    EXPECT_EQ(form->StatusText(), "Connected but unit does not respond: the unit did not answer within 1 s");
    EXPECT_TRUE(Find<QAbstractButton>("ConnectBtn")->isChecked());
    EXPECT_TRUE(form->Model().Connected());
    EXPECT_EQ(AddressList().first(), "127.0.11.2");
    EXPECT_EQ(beeps->count(), 3);
    EXPECT_EQ(Text("bufferSize"), "") << "nothing of the first unit stays on the panel";
    EXPECT_FALSE(Find<QCheckBox>("lgSerial")->isChecked());
    Find<QTimer>("Timer1")->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Text("bufferSize") == "500001"; }, 5000))
        << "the connection stays open and the timer refreshes the panel";
}

TEST_F(LoggerWindowTest, AddressListKeepsTwentyAndDoesNotReorder)
{
    for (int i = 1; i <= 19; ++i)
        StartUnit("127.0.12." + std::to_string(i));
    for (int i = 1; i <= 18; ++i)
        ConnectTo(QString("127.0.12.%1").arg(i));
    QStringList list = AddressList();
    ASSERT_EQ(list.size(), 20);
    EXPECT_EQ(list.first(), "127.0.12.18");
    EXPECT_EQ(list.last(), "172.24.41.242");

    ConnectTo("127.0.12.19");
    list = AddressList();
    EXPECT_EQ(list.size(), 20);
    EXPECT_EQ(list.first(), "127.0.12.19");
    EXPECT_FALSE(list.contains("172.24.41.242"));

    ConnectTo("127.0.12.5");
    EXPECT_EQ(form->StatusText(), "Connected to SIM-UNIT");
    EXPECT_EQ(AddressList(), list) << "a known address stays where it is";
}

TEST_F(LoggerWindowTest, StatusPanelMirrorsTheUnit)
{
    UnitLogSettings settings = Quiet();
    settings.tickPeriod = 1000;
    settings.startTicks = 3725;
    TunnelServer& unit = StartUnit("127.0.13.1", settings);
    ConnectTo("127.0.13.1");
    EXPECT_EQ(Text("recordedTime"), "1|62|3725");
    EXPECT_EQ(Text("cpuTime"), "3725000");
    EXPECT_EQ(Text("markTime"), "0");
    EXPECT_EQ(Text("Counter"), "0");
    EXPECT_TRUE(Find<QCheckBox>("lgSerial")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("lgTCP")->isChecked());
    EXPECT_TRUE(SourcesSent(unit).empty()) << "mirroring the unit sends nothing";

    Click("lgSerial");  // off, TCP stays on
    EXPECT_EQ(SourcesSent(unit), std::vector<int>{2});
    Click("lgTCP");
    EXPECT_EQ(SourcesSent(unit), (std::vector<int>{2, 0}));
    EXPECT_EQ(Sources(unit), 0);

    settings.markTicks = 3726;  // the clock 1000 ms below the mark
    StartUnit("127.0.13.2", settings);
    ConnectTo("127.0.13.2");
    EXPECT_EQ(Text("recordedTime"), "1193|71582|4294966");

    QTimer::singleShot(100, form.get(), [] {  // "Yes" to the question the reset asks first
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    Click("ResetBtn");
    EXPECT_EQ(Text("markTime"), "3725000");
}

TEST_F(LoggerWindowTest, ReadFromStartAndReadLast)
{
    TunnelServer& unit = StartUnit("127.0.14.1", Quiet(), TenRecords());
    ConnectTo("127.0.14.1");
    Find<SpinEdit>("dtFrom")->SetValue(7);
    Find<SpinEdit>("nRec")->SetValue(5);
    Click("rdRecBtn");
    const QStringList expected = {"Cmd,adr,Time(ms),n-Write,n-Read", "5,1,500,1,0,5", "zero cmd", "7,1,700,1,0,7",
                                  "8,1,800,1,0,8"};
    EXPECT_EQ(form->LogLines(), expected);
    EXPECT_FALSE(Find<QAbstractButton>("rdRecBtn")->isChecked());
    EXPECT_EQ(SourcesSent(unit), (std::vector<int>{0, 3}));

    Find<SpinEdit>("nRec")->SetValue(2);
    Click("rdLastNBtn");
    EXPECT_EQ(Find<SpinEdit>("dtFrom")->Value(), 2);
    EXPECT_EQ(form->LogLines(), (QStringList{"Cmd,adr,Time(ms),n-Write,n-Read", "9,1,900,1,0,9", "10,1,1000,1,0,10"}));

    Find<SpinEdit>("dtFrom")->SetValue(-1);  // above every count as an unsigned number
    Find<SpinEdit>("nRec")->SetValue(50);
    Find<QCheckBox>("dtFormat")->setChecked(true);
    Click("rdRecBtn");
    const QStringList lines = form->LogLines();
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.first(), "Cmd,adr,Time(ms),Date/time,n-Write,n-Read");
    EXPECT_TRUE(lines[1].startsWith("1,1,100,")) << lines[1].toStdString();
    EXPECT_EQ(lines.last(), "No more records");
    EXPECT_EQ(Sources(unit), 3);
}

// Every way a read in the window ends: the view's lines in order and its last
// line, the status line, and the unit's logging, always given back. The
// timer is stopped so the unit's requests come in a known order: identify
// (1), status (2), the read's status (3), logging off (4), read pointer (5),
// records from 6 on.
TEST_F(LoggerWindowTest, EveryWayAReadEndsGivesTheUnitItsLoggingBack)
{
    form->Model().SetPipelinedReads(false);  // the requests counted one at a time
    const FaultPlan slow = Fault(FaultMode::Delay, 6, 0, 40);  // every record takes 40 ms
    const struct {
        const char* what;
        FaultPlan faults;
        const char* click;  // clicked 150 ms into the read; "close" closes the window
        QString lastLine;
        QString status;
        bool connectedAfter;
    } rows[] = {
        {"stop button", slow, "rdRecBtn", "Was interrupted", "Connected to SIM-UNIT", true},
        {"disconnect click", slow, "ConnectBtn", "Was interrupted", "Disconnected", false},
        {"Show Last command click", slow, "lastCommand", "Was interrupted", "Connected to SIM-UNIT", true},
        // The link failing: the read takes up again on a new connection.
        {"the unit closes the connection", Fault(FaultMode::Close, 8, 1), nullptr, "10,1,1000,1,0,10",
         "The connection was renewed at record 3; positions verified", true},
        {"a reply lost", Fault(FaultMode::Silent, 8, 1), nullptr, "10,1,1000,1,0,10",
         "The connection was renewed at record 3; positions verified", true},
        {"the unit resets the connection", Fault(FaultMode::Reset, 8, 1), nullptr, "10,1,1000,1,0,10",
         "The connection was renewed at record 3; positions verified", true},
        {"window closed", slow, "close", "Was interrupted", "Connected to SIM-UNIT", true},
    };
    Find<QTimer>("Timer1")->stop();
    int n = 0;
    for (const auto& row : rows) {
        const QString address = QString("127.0.30.%1").arg(++n);
        TunnelServer& unit = StartUnit(address.toStdString(), Quiet(), TenRecords(), row.faults);
        if (Find<QAbstractButton>("lastCommand")->isChecked()) {
            if (Find<QAbstractButton>("ConnectBtn")->isChecked())
                Click("ConnectBtn");
            Click("lastCommand");  // the monitor off, with nothing connected
        }
        ConnectTo(address);
        Find<SpinEdit>("dtFrom")->SetValue(10);
        Find<SpinEdit>("nRec")->SetValue(10);
        if (row.click && QString(row.click) == "close")
            QTimer::singleShot(150, form.get(), [this] { form->close(); });
        else if (row.click)
            ClickLater(row.click, 150);
        Click("rdRecBtn");

        const QStringList lines = form->LogLines();
        const QStringList records = {"Cmd,adr,Time(ms),n-Write,n-Read", "1,1,100,1,0,1", "2,1,200,1,0,2",
                                     "3,1,300,1,0,3", "5,1,500,1,0,5", "zero cmd", "7,1,700,1,0,7",
                                     "8,1,800,1,0,8", "9,1,900,1,0,9"};
        ASSERT_GE(lines.size(), 2) << row.what;
        EXPECT_EQ(lines.last(), row.lastLine) << row.what;
        EXPECT_EQ(lines.mid(0, lines.size() - 1), records.mid(0, lines.size() - 1)) << row.what << ": in order";
        EXPECT_EQ(form->StatusText(), row.status) << row.what;
        EXPECT_EQ(form->Model().Connected(), row.connectedAfter) << row.what;
        EXPECT_EQ(Sources(unit), 3) << row.what << ": logging given back";
        EXPECT_FALSE(Find<QAbstractButton>("rdRecBtn")->isChecked()) << row.what;
    }
}

// The monitor pauses while a read runs: a command caught meanwhile shows
// after the read's lines, never among them.
TEST_F(LoggerWindowTest, TheMonitorWaitsForARead)
{
    // Every reply takes 100 ms: the read of ten records spans two ticks at least.
    TunnelServer& unit = StartUnit("127.0.30.20", Quiet(), TenRecords(), Fault(FaultMode::Delay, 1, 0, 100));
    ConnectTo("127.0.30.20");
    Click("lastCommand");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->LogLines().contains("10,1,1000,1,0,10"); }, 5000));
    Find<SpinEdit>("dtFrom")->SetValue(10);
    Find<SpinEdit>("nRec")->SetValue(10);
    // A command comes once the read has set its read pointer.
    QTimer whenPositioned;
    QObject::connect(&whenPositioned, &QTimer::timeout, [&] {
        for (const ReceivedRequest& r : unit.Requests())
            if (r.command == LogQueryCommand && !r.payload.empty() && r.payload[0] == QuerySetReadPointer) {
                unit.WithLog([](UnitLog& log, std::uint64_t) { log.Append(Record(2, 99, 5000)); });
                whenPositioned.stop();
                return;
            }
    });
    whenPositioned.start(10);
    Click("rdRecBtn");
    const QStringList read = {"Cmd,adr,Time(ms),n-Write,n-Read", "1,1,100,1,0,1", "2,1,200,1,0,2",
                              "3,1,300,1,0,3", "5,1,500,1,0,5", "zero cmd", "7,1,700,1,0,7",
                              "8,1,800,1,0,8", "9,1,900,1,0,9", "10,1,1000,1,0,10"};
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->LogLines().size() == 11; }, 5000))
        << form->LogLines().join("\n").toStdString();
    EXPECT_EQ(form->LogLines().mid(0, 10), read) << "nothing of the monitor inside the read";
    EXPECT_EQ(form->LogLines().last(), "99,1,5000,0,0") << "the monitor goes on after the read";
}

// Each kind of failure in its own words on the status line, as tessard-cli
// gives them; the panel shows that its values are old while the status
// requests fail, and a unit that answers again is shown connected.
TEST_F(LoggerWindowTest, EachKindOfFailureNamesItsCause)
{
    ASSERT_TRUE(MakeUnansweringRoute()) << "in a private network namespace only";
    int n = 40;
    for (const FailureRow& row : FailureRows) {
        std::string address = "127.0.30." + std::to_string(n++);
        switch (row.made) {
        case FailureMade::Refused: break;  // nothing listens there
        case FailureMade::NoAnswer: address = UnansweringAddress; break;
        case FailureMade::NoRoute: address = UnroutedAddress; break;
        // After identify and the first status.
        case FailureMade::Silent: StartUnit(address, Quiet(), {}, Fault(FaultMode::Silent, 3)); break;
        case FailureMade::Exceptions: StartUnit(address, Quiet(), {}, Fault(FaultMode::Exception, 3)); break;
        case FailureMade::ResetMidCommand: StartUnit(address, Quiet(), {}, Fault(FaultMode::Reset, 3)); break;
        }
        ConnectTo(QString::fromStdString(address));
        const QString expected = QString::fromStdString(WindowFailureLine(row.made, address, DefaultUnitPort));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->StatusText() == expected; }, 8000))
            << row.what << ": " << form->StatusText().toStdString();
        if (!FailsToConnect(row.made)) {
            EXPECT_FALSE(Find<QLineEdit>("Counter")->isEnabled()) << row.what << ": the panel's values are old";
        }
    }

    units.back()->Stop();
    StartUnit("127.0.30.45");  // the resetting unit, answering again
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->StatusText() == "Connected to SIM-UNIT"; }, 5000))
        << form->StatusText().toStdString();
    EXPECT_TRUE(Find<QLineEdit>("Counter")->isEnabled());
}

// A unit switched off in the middle of a read: the read stops, the restore
// of its logging fails, and both stay in view. The status line keeps the
// warning through the failing refreshes, until a status shows the logging on.
TEST_F(LoggerWindowTest, AUnitGoneMidReadLeavesTheWarningInView)
{
    std::vector<SimRecord> script;
    for (int i = 1; i <= 400; ++i)
        script.push_back(Record(2, std::uint8_t(i), std::uint32_t(i * 10), {1}));
    TunnelServer* unit = &StartUnit("127.0.30.50", Quiet(), script, Fault(FaultMode::Delay, 6, 0, 20));
    ConnectTo("127.0.30.50");
    Find<SpinEdit>("nRec")->SetValue(400);
    Press("rdRecBtn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->LogLines().size() > 5; }, 10'000));
    unit->Stop();  // its connections reset, then refused
    Settle();

    const std::string restore = "Restoring the logging sources failed: the unit refused the connection on port 502: "
                                "is the log server running, is the port right?; the unit may not be logging";
    const QStringList lines = form->LogLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.last().toStdString(), restore);
    EXPECT_TRUE(lines[lines.size() - 2].startsWith("Read stopped after ")) << lines[lines.size() - 2].toStdString();
    const QString warning = "The unit may not be logging: restoring the logging sources failed: the unit refused "
                            "the connection on port 502: is the log server running, is the port right?";
    EXPECT_EQ(form->StatusText(), warning);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Find<QLineEdit>("Counter")->isEnabled(); }, 5000))
        << "the refreshes fail";
    EXPECT_EQ(form->StatusText(), warning) << "kept";

    UnitLogSettings notLogging = Quiet();
    notLogging.sources = 0;
    StartUnit("127.0.30.50", notLogging);  // back, answering, not logging
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find<QLineEdit>("Counter")->isEnabled(); }, 5000)) << "answering";
    EXPECT_EQ(form->StatusText(), warning) << "kept while the unit does not log";

    units.back()->Stop();
    StartUnit("127.0.30.50");  // back, logging
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->StatusText() == "Connected to SIM-UNIT"; }, 5000))
        << form->StatusText().toStdString();
}

// The keyboard and the texts a person meets first: Return connects and
// reads, the view takes no typing, the reset asks first, the connect
// button says what it does, and a long unit name ends in an ellipsis.
TEST_F(LoggerWindowTest, KeysTipsAndTheReadOnlyView)
{
    const std::string longName(200, 'N');
    TunnelServer& unit = StartUnit("127.0.30.24", Quiet(), TenRecords(), {}, longName);
    // Keys go where the keyboard sends them: to the widget with the focus.
    QTest::mouseClick(Find<QComboBox>("IP")->lineEdit(), Qt::LeftButton);
    QWidget* address = QApplication::focusWidget();
    QTest::keyClick(address, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(address, "127.0.30.29");  // nothing there
    QTest::keyClick(address, Qt::Key_Return);
    Settle();
    ASSERT_TRUE(form->StatusText().startsWith("Can't connect"));
    ASSERT_EQ(QApplication::focusWidget(), address) << "the address can be typed over at once";
    QTest::keyClick(address, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(address, "127.0.30.24");
    EXPECT_EQ(Find("ConnectBtn")->toolTip(), "Connect to 127.0.30.24 (Ctrl+O)");
    QTest::keyClick(address, Qt::Key_Return);
    Settle();
    EXPECT_EQ(form->StatusText(), QString::fromStdString("Connected to " + longName));
    EXPECT_EQ(Find("ConnectBtn")->toolTip(), "Disconnect from 127.0.30.24 (Ctrl+O)");
    auto* status = Find<QLabel>("StatusBar1");
    EXPECT_TRUE(status->text().endsWith(QChar(0x2026))) << "cut with an ellipsis";
    EXPECT_EQ(status->toolTip(), form->StatusText()) << "the whole text as its tip";

    Find<SpinEdit>("nRec")->setFocus();
    QWidget* count = QApplication::focusWidget();
    QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(count, "3");
    Find<SpinEdit>("dtFrom")->SetValue(3);
    QTest::keyClick(count, Qt::Key_Return);
    Settle();
    EXPECT_EQ(form->LogLines(), (QStringList{"Cmd,adr,Time(ms),n-Write,n-Read", "8,1,800,1,0,8", "9,1,900,1,0,9",
                                             "10,1,1000,1,0,10"}));

    auto* view = Find<QPlainTextEdit>("Memo1");
    view->setFocus();
    QTest::keyClicks(view, "typed");
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(form->LogLines().size(), 4) << "nothing typed or deleted";
    EXPECT_EQ(form->LogLines().first(), "Cmd,adr,Time(ms),n-Write,n-Read");
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("Cmd,adr,Time(ms)")) << "selected and copied";
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), view) << "Tab moves on";

    auto resets = [&] {
        int n = 0;
        for (const ReceivedRequest& r : unit.Requests())
            n += r.command == LogControlCommand && !r.payload.empty() && r.payload[0] == ControlResetCounters;
        return n;
    };
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString asked;
        QTimer::singleShot(100, form.get(), [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = box->text();
                QTest::mouseClick(box->button(answer), Qt::LeftButton);
            }
        });
        Click("ResetBtn");
        EXPECT_EQ(asked, "Reset the unit's counters? This erases its log.");
        EXPECT_EQ(resets(), answer == QMessageBox::Yes ? 1 : 0);
    }
}

// The keys of every desktop program: Return on a focused button clicks it,
// Esc stops a read as its button does, Alt and a button's underlined letter
// click it, and the icon buttons' shortcuts, named in their tips, click them.
TEST_F(LoggerWindowTest, ReturnEscAccessKeysAndShortcuts)
{
    std::vector<SimRecord> script;
    for (int i = 1; i <= 200; ++i)
        script.push_back(Record(2, std::uint8_t(i), std::uint32_t(i * 10), {1}));
    TunnelServer& unit = StartUnit("127.0.30.60", Quiet(), script, Fault(FaultMode::Delay, 6, 0, 20));
    form->activateWindow();  // shortcuts and access keys act in the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Find<QComboBox>("IP")->setEditText("127.0.30.60");
    auto key = [](QWidget* to, Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        to->setFocus();
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    };
    key(Find("ConnectBtn"), Qt::Key_Return);  // an icon button
    Settle();
    ASSERT_EQ(form->StatusText(), "Connected to SIM-UNIT");

    Find<SpinEdit>("nRec")->SetValue(200);
    key(Find("rdRecBtn"), Qt::Key_Return);  // a text button
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->LogLines().size() > 3; }, 5000)) << "the read runs";
    key(Find("Memo1"), Qt::Key_Escape);  // from wherever the focus is
    Settle();
    EXPECT_EQ(form->LogLines().last(), "Was interrupted");
    EXPECT_LT(form->LogLines().size(), 200);
    EXPECT_FALSE(Find<QAbstractButton>("rdRecBtn")->isChecked());
    EXPECT_EQ(Sources(unit), 3) << "the unit's logging given back";
    key(Find("Memo1"), Qt::Key_Escape);  // no read: nothing happens
    EXPECT_EQ(form->LogLines().last(), "Was interrupted");

    // An access key clicks its button as a person would see it: pressed,
    // then released a moment later.
    Find<SpinEdit>("nRec")->SetValue(2);
    key(Find("IP"), Qt::Key_A, Qt::AltModifier);  // Read l&ast N records
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->LogLines().size() == 3; }, 5000)) << "the header and two records";
    Settle();
    auto* monitor = Find<QAbstractButton>("lastCommand");
    key(Find("IP"), Qt::Key_L, Qt::AltModifier);  // Show &Last command
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor->isChecked(); }, 5000));
    key(Find("IP"), Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !monitor->isChecked(); }, 5000));
    Settle();

    EXPECT_TRUE(Find("dtBtn")->toolTip().endsWith("(Ctrl+F)"));
    EXPECT_EQ(Find("SpeedButton1")->toolTip(), "Save this log into file. (Ctrl+S)");
    auto* found = Find<QLabel>("dtLabel");
    found->clear();
    key(Find("IP"), Qt::Key_F, Qt::ControlModifier);
    Settle();
    EXPECT_FALSE(found->text().isEmpty()) << "searched";
    key(Find("IP"), Qt::Key_O, Qt::ControlModifier);  // from the address field too
    Settle();
    EXPECT_EQ(form->StatusText(), "Disconnected");
}

// A number typed into Start or How many stays while the status refreshes
// go on: the window shows the model's values only when they change.
TEST_F(LoggerWindowTest, TypedCountsSurviveTheRefreshes)
{
    TunnelServer& unit = StartUnit("127.0.30.25");
    ConnectTo("127.0.30.25");
    Find<SpinEdit>("nRec")->setFocus();
    QWidget* count = QApplication::focusWidget();
    QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(count, "7");
    const std::size_t before = unit.Requests().size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit.Requests().size() >= before + 2; }, 5000)) << "two refreshes";
    Settle();
    EXPECT_EQ(Find<SpinEdit>("nRec")->Value(), 7);
}

// An address whose host never answers: the window stays alive while the
// attempt waits, takes no read meanwhile, and a second click cancels it.
TEST_F(LoggerWindowTest, ASecondClickCancelsAConnectionAttempt)
{
    // A listener whose queue is full lets further attempts wait unanswered.
    const int listener = OpenSocket(SOCK_STREAM);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(DefaultUnitPort);
    inet_pton(AF_INET, "127.0.30.22", &at.sin_addr);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    const int filler = OpenSocket(SOCK_STREAM);
    ASSERT_TRUE(ConnectWithin(filler, at, 1000));

    QString shownWhileWaiting, shownAfterReadClick;
    QTimer::singleShot(200, form.get(), [&] {
        shownWhileWaiting = form->StatusText();
        Press("rdRecBtn");
        shownAfterReadClick = form->StatusText();
    });
    ClickLater("ConnectBtn", 400);
    ConnectTo("127.0.30.22");
    EXPECT_EQ(shownWhileWaiting, "Connecting to 127.0.30.22 ...");
    EXPECT_EQ(shownAfterReadClick, shownWhileWaiting) << "the read did not start";
    EXPECT_EQ(form->StatusText(), "Connection attempt cancelled");
    EXPECT_FALSE(Find<QAbstractButton>("ConnectBtn")->isChecked());
    EXPECT_FALSE(Find<QAbstractButton>("rdRecBtn")->isChecked()) << "no read during the attempt";
    EXPECT_FALSE(form->Model().Connected());
    CloseSocket(filler);
    CloseSocket(listener);
}

// "Read last N records" pressed during a read: the read stops and gives the
// unit its logging back, then the new read runs; a read never starts inside
// another.
TEST_F(LoggerWindowTest, ASecondReadWaitsForTheFirstToStop)
{
    TunnelServer& unit = StartUnit("127.0.15.2", Quiet(), TenRecords(), Fault(FaultMode::Delay, 7, 0, 40));
    ConnectTo("127.0.15.2");
    Find<SpinEdit>("dtFrom")->SetValue(10);
    Find<SpinEdit>("nRec")->SetValue(10);
    QTimer::singleShot(150, form.get(), [this] {
        Find<SpinEdit>("nRec")->SetValue(2);
        Press("rdLastNBtn");
    });
    Click("rdRecBtn");
    EXPECT_EQ(form->LogLines(),
              (QStringList{"Cmd,adr,Time(ms),n-Write,n-Read", "9,1,900,1,0,9", "10,1,1000,1,0,10"}));
    EXPECT_FALSE(Find<QAbstractButton>("rdRecBtn")->isChecked());
    EXPECT_EQ(Sources(unit), 3);
    EXPECT_EQ(SourcesSent(unit), (std::vector<int>{0, 3, 0, 3})) << "each read restored what it found";
}

// Through a link with a 20 ms round trip the window's read keeps several
// requests in flight, its refreshes going between them, and shows what a
// read one request at a time shows.
TEST_F(LoggerWindowTest, AReadOverASlowLinkIsPipelined)
{
    std::vector<SimRecord> script;
    for (int i = 1; i <= 400; ++i)
        script.push_back(Record(i % 9 == 0 ? 1 : 2, std::uint8_t(i), std::uint32_t(i * 10), {std::uint8_t(i)}));
    TunnelServer& unit = StartUnit("127.0.31.1", Quiet(), script);
    DelayRelay relay("127.0.31.2", DefaultUnitPort, "127.0.31.1", DefaultUnitPort, 10);
    auto readAll = [&] {
        Find<SpinEdit>("dtFrom")->SetValue(400);
        Find<SpinEdit>("nRec")->SetValue(400);
        Click("rdRecBtn");
        return form->LogLines();
    };
    form->Model().SetPipelinedReads(false);
    ConnectTo("127.0.31.1");
    const QStringList oneAtATime = readAll();
    ASSERT_EQ(oneAtATime.size(), 1 + 400 - 44) << "the header and the records shown";

    form->Model().SetPipelinedReads(true);
    ConnectTo("127.0.31.2");
    ASSERT_EQ(form->StatusText(), "Connected to SIM-UNIT");
    EXPECT_EQ(readAll(), oneAtATime);
    EXPECT_GT(unit.MostRequestsInOneReceive(), 2) << "more requests in flight than the probe's two";
    EXPECT_EQ(Sources(unit), 3);
}

// Against a unit that serves each connection on its own, with one read
// pointer, a reply cut short while its header claims it whole: the window
// shows the lines of a read one request at a time, and its status line
// says that the connection was renewed.
TEST_F(LoggerWindowTest, AReadFromAUnitServingConnectionsInParallelShowsOnlyItsRecords)
{
    std::vector<SimRecord> script;
    for (int i = 1; i <= 200; ++i)
        script.push_back(Record(i % 9 == 0 ? 1 : 2, std::uint8_t(i), std::uint32_t(i * 10), {std::uint8_t(i)}));
    // "How many" typed, then Read last N records.
    auto readAll = [&] {
        Find<SpinEdit>("nRec")->setFocus();
        QWidget* count = QApplication::focusWidget();
        QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(count, "200");
        Click("rdLastNBtn");
        return form->LogLines();
    };
    Find<QTimer>("Timer1")->stop();  // the requests counted below
    form->Model().SetPipelinedReads(false);
    StartUnit("127.0.31.3", Quiet(), script);
    ConnectTo("127.0.31.3");
    const QStringList oneAtATime = readAll();

    // Requests: identify (1) and status (2) of the connect, the probe's two
    // status (3, 4), status (5), logging off (6), read pointer (7); record
    // 100's request is the 107th.
    form->Model().SetPipelinedReads(true);
    FaultPlan faults = Fault(FaultMode::ShortConsistent, 107, 1);
    faults.serveParallel = true;
    TunnelServer& unit = StartUnit("127.0.31.4", Quiet(), script, faults);
    ConnectTo("127.0.31.4");
    ASSERT_EQ(oneAtATime.size(), 1 + 200 - 22) << "the header and the records shown";
    EXPECT_EQ(readAll(), oneAtATime);
    EXPECT_EQ(form->StatusText(), "The connection was renewed at record 100; positions verified");
    EXPECT_EQ(Sources(unit), 3);
}

TEST_F(LoggerWindowTest, LiveMonitorAddsALinePerChange)
{
    TunnelServer& unit = StartUnit("127.0.16.1");
    ConnectTo("127.0.16.1");
    Click("lastCommand");  // reconnects, and turns the monitor on
    EXPECT_EQ(form->StatusText(), "Connected to SIM-UNIT");
    unit.WithLog([](UnitLog& log, std::uint64_t) { log.Append(Record(2, 7, 1000, {3, 200})); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->LogLines().size() == 2; }, 3000));
    QTest::qWait(1200);
    EXPECT_EQ(form->LogLines(), (QStringList{"", "7,1,1000,2,0,3,200"})) << "the view starts with one empty line";
    unit.WithLog([](UnitLog& log, std::uint64_t) { log.Append(Record(2, 8, 1100)); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->LogLines().size() == 3; }, 3000));
    EXPECT_EQ(form->LogLines().last(), "8,1,1100,0,0");
}

// The picker holds plain fields, the PC's local date and time of day.
QDateTime PickerFields(const QDateTime& local)
{
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

// Types a time into the picker in time mode, section by section, as a
// person does with Tab between them.
void TypeTime(QDateTimeEdit* picker, const QTime& time)
{
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Home);
    QTest::keyClick(picker, Qt::Key_Tab);
    QTest::keyClick(picker, Qt::Key_Backtab);  // the whole hour selected
    QTest::keyClicks(picker, time.toString("HHmmss"));  // a full section moves on to the next
    ASSERT_EQ(picker->text(), time.toString("HH:mm:ss"));
}

TEST_F(LoggerWindowTest, TimeStampSearch)
{
    // Records 10 s, 5 s and 0.5 s before the unit's clock started at
    // 1,000,000 ms, its counters reset 15 s before. A chosen second is
    // searched from its start, so "3 s ago" lies 3 to 4 s back.
    UnitLogSettings settings = Quiet();
    settings.startTicks = 1'000'000;
    settings.markTicks = 985'000;
    StartUnit("127.0.17.1", settings, {Record(2, 1, 990'000), Record(2, 2, 995'000), Record(2, 3, 999'500)});
    ConnectTo("127.0.17.1");
    auto* picker = Find<QDateTimeEdit>("dtPick");
    auto* label = Find<QLabel>("dtLabel");
    const QDateTime now = QDateTime::currentDateTime();

    picker->setDateTime(PickerFields(now.addSecs(-3)));
    Click("dtBtn");
    EXPECT_EQ(label->text(), "Found 2");
    EXPECT_EQ(Find<SpinEdit>("dtFrom")->Value(), 2);

    picker->setDateTime(PickerFields(now.addSecs(-12)));
    Click("dtBtn");
    EXPECT_EQ(label->text(), "Not found");
    EXPECT_EQ(beeps->count(), 1);
    EXPECT_EQ(Find<SpinEdit>("dtFrom")->Value(), 2);

    picker->setDateTime(PickerFields(now.addSecs(-20)));
    Click("dtBtn");
    EXPECT_EQ(label->text(), "Too far back");
    picker->setDateTime(PickerFields(now.addSecs(60)));
    Click("dtBtn");
    EXPECT_EQ(label->text(), "Can't go to future");
    EXPECT_EQ(beeps->count(), 1);

    Find<QComboBox>("selDT")->setCurrentIndex(1);
    EXPECT_TRUE(picker->calendarPopup());
    EXPECT_EQ(picker->dateTime(), PickerFields(now.addSecs(60))) << "a mode change keeps the value";
}

// A second typed into the picker is searched from its start: the record
// found is at or before it, and the next one after it. Records come every
// 100 ms over the unit's last 5 s.
TEST_F(LoggerWindowTest, AChosenSecondNeverFindsARecordAfterIt)
{
    UnitLogSettings settings = Quiet();
    settings.startTicks = 1'000'000;
    std::vector<SimRecord> records;
    for (std::uint32_t tick = 995'000; tick <= 1'000'000; tick += 100)
        records.push_back(Record(2, 7, tick));
    StartUnit("127.0.17.3", settings, records);
    ConnectTo("127.0.17.3");
    auto* picker = Find<QDateTimeEdit>("dtPick");
    const QTime now = QTime::currentTime().addSecs(-2);
    const QTime chosen(now.hour(), now.minute(), now.second());
    TypeTime(picker, chosen);
    ASSERT_EQ(picker->text(), chosen.toString("HH:mm:ss"));
    Click("dtBtn");
    const QString label = Find<QLabel>("dtLabel")->text();
    ASSERT_TRUE(label.startsWith("Found ")) << label.toStdString();
    const int index = label.mid(6).toInt();
    ASSERT_GT(index, 1);

    // The found record and the next, as instants on the PC's clock.
    const QDateTime second(QDate::currentDate(), chosen);
    auto instantOf = [&](int k) {
        const std::uint32_t tick = records[records.size() - std::size_t(k)].tickTime;
        const SearchOutcome& search = form->Model().LastSearch();
        return search.snapshotTime - std::int64_t(search.snapshotTicks - tick);  // one ms a tick
    };
    EXPECT_LE(instantOf(index), second.toMSecsSinceEpoch()) << "found at or before the second";
    EXPECT_GT(instantOf(index - 1), second.toMSecsSinceEpoch()) << "and the newest such";
}

// A time the clocks skip is refused with a word on the status line; nothing
// is asked of the unit.
TEST_F(LoggerWindowTest, ATimeTheClocksSkipIsRefused)
{
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "America/New_York");
    tzset();
    TunnelServer& unit = StartUnit("127.0.17.4");
    ConnectTo("127.0.17.4");
    auto* picker = Find<QDateTimeEdit>("dtPick");
    TypeTime(picker, QTime(2, 30, 0));
    Find<QComboBox>("selDT")->setCurrentIndex(2);
    picker->setDate(QDate(2027, 3, 14));  // the date's sections follow the locale; the time was typed
    Click("dtBtn");
    EXPECT_EQ(form->StatusText(), "Not searched: the clocks skip 02:30:00 on this day");
    EXPECT_EQ(Find<QLabel>("dtLabel")->text(), "Clocks skip 02:30:00") << "where people look for the result";
    EXPECT_EQ(CutTexts(Find<QGroupBox>("GroupBox1")), QStringList());
    for (const ReceivedRequest& r : unit.Requests())
        EXPECT_FALSE(r.command == LogQueryCommand && !r.payload.empty() && r.payload[0] == QueryFindTime);
    if (savedTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedTz);
    tzset();
}

// Digits typed into the picker replace the field the cursor stands in and
// move on once it is full, wherever the cursor came from: Tab, a click,
// Home and End, Left and Right. The time typed is the one searched.
TEST_F(LoggerWindowTest, ThePickerTakesTypedDigitsFieldByField)
{
    UnitLogSettings settings = Quiet();
    settings.tickPeriod = 10;
    settings.startTicks = 100'000;
    TunnelServer& unit = StartUnit("127.0.17.2", settings);
    ConnectTo("127.0.17.2");
    auto* picker = Find<QDateTimeEdit>("dtPick");
    auto* text = picker->findChild<QLineEdit*>();
    auto tabIn = [&] {
        Find<QWidget>("dtBtn")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), picker);
    };
    auto type = [](const QString& keys) { QTest::keyClicks(QApplication::focusWidget(), keys); };
    auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    auto clickOnMinutes = [&] {
        Find<QWidget>("dtBtn")->setFocus();
        QPoint at(0, text->height() / 2);  // between the minutes' two digits
        while (at.x() < text->width() && text->cursorPositionAt(at) < 4)
            at.rx()++;
        QTest::mouseClick(text, Qt::LeftButton, {}, at);
    };
    const struct {
        const char* what;
        std::function<void()> keys;
        std::string shown;
    } rows[] = {
        {"two digits after Tab", [&] { tabIn(); type("01"); }, "01:34:56"},
        {"six digits after Tab", [&] { tabIn(); type("003000"); }, "00:30:00"},
        {"a click on the minutes", [&] { clickOnMinutes(); type("05"); }, "12:05:56"},
        {"End, one digit, Left, two digits",
         [&] { tabIn(); key(Qt::Key_End); type("7"); key(Qt::Key_Left); type("59"); }, "12:59:07"},
        {"Right, then Up", [&] { tabIn(); key(Qt::Key_Right); key(Qt::Key_Up); }, "12:35:56"},
        {"Home after the seconds", [&] { tabIn(); key(Qt::Key_End); key(Qt::Key_Home); type("23"); },
         "23:34:56"},
    };
    for (const auto& row : rows) {
        picker->setTime(QTime(12, 34, 56));
        row.keys();
        EXPECT_EQ(picker->text().toStdString(), row.shown) << row.what;
    }

    // A time one minute back, typed after Tab, is the one searched.
    const QDateTime started = QDateTime::currentDateTime();
    tabIn();
    type(started.addSecs(-60).time().toString("HHmmss"));
    Click("dtBtn");
    std::uint32_t sent = 0;
    for (const ReceivedRequest& r : unit.Requests())
        if (r.command == LogQueryCommand && r.payload.size() == 5 && r.payload[0] == QueryFindTime)
            sent = std::uint32_t(r.payload[1] | r.payload[2] << 8 | r.payload[3] << 16 | r.payload[4] << 24);
    // The unit's clock ran a little since it started, and the search goes
    // from the start of the chosen second: 60 to 61 s back.
    EXPECT_GE(sent, 94'000u - 100);
    EXPECT_LE(sent, 94'000u + 50);
}

TEST_F(LoggerWindowTest, SavingWritesTheViewWithCrLf)
{
    StartUnit("127.0.17.5", Quiet(), TenRecords());
    ConnectTo("127.0.17.5");
    Find<SpinEdit>("nRec")->SetValue(2);
    Click("rdLastNBtn");
    QTemporaryDir dir;
    const QString path = dir.filePath("log.csv");
    form->ChooseSaveFile = [&] { return path; };
    Click("SpeedButton1");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("Cmd,adr,Time(ms),n-Write,n-Read\r\n9,1,900,1,0,9\r\n10,1,1000,1,0,10\r\n"));

    QString shown;
    form->ChooseSaveFile = [] { return QString("/nonexistent-folder/log.csv"); };
    QTimer::singleShot(50, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    Click("SpeedButton1");
    EXPECT_EQ(shown, "Cannot create file /nonexistent-folder/log.csv");
    EXPECT_EQ(form->LogLines().size(), 3) << "the view is unchanged";
}

// Every text of the window is whole in every mode of the picker, with the
// status fields and the log view filled as a read leaves them. Also run with
// QT_SCALE_FACTOR=2 (see CMakeLists.txt).
TEST_F(LoggerWindowTest, TextsFit)
{
    // The widest status texts: a clock of 2^31 ms, and just under a day recorded.
    UnitLogSettings settings = Quiet();
    settings.startTicks = 2'147'483'648u;
    settings.markTicks = settings.startTicks - 86'399'000;
    // Also run at scale 2, maybe at the same time: each run has its own unit.
    const char* address = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? "127.0.18.2" : "127.0.18.1";
    StartUnit(address, settings, TenRecords());
    ConnectTo(address);
    ASSERT_EQ(Text("cpuTime").size(), 11) << Text("cpuTime").toStdString();  // the clock has run a little
    ASSERT_TRUE(Text("recordedTime").startsWith("23|1439|8639")) << Text("recordedTime").toStdString();
    auto* selDT = Find<QComboBox>("selDT");
    // On a screen too small for the window its content scrolls: measured
    // there, what is out of view is not cut.
    QWidget* content = Find<QScrollArea>("contentScroller")->widget();
    for (int mode : {0, 1, 2}) {
        selDT->setCurrentIndex(mode);
        EXPECT_EQ(CutTexts(content), QStringList()) << "picker mode " << mode;
    }
}

// The window opens within the screen's available area, frame included; what
// does not fit there scrolls instead of being cut off; at scale 1 on a
// common screen it opens where and as large as it always did.
TEST_F(LoggerWindowTest, WithinTheScreen)
{
    const QRect available = form->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(form->frameGeometry()))
        << "window " << form->frameGeometry().x() << "," << form->frameGeometry().y() << " "
        << form->frameGeometry().width() << "x" << form->frameGeometry().height() << " on "
        << available.width() << "x" << available.height();
    auto* scroller = Find<QScrollArea>("contentScroller");
    const QSize needed = scroller->widget()->minimumSize();
    const QSize view = scroller->maximumViewportSize();
    EXPECT_EQ(scroller->verticalScrollBar()->isVisible(), needed.height() > view.height());
    EXPECT_EQ(scroller->horizontalScrollBar()->isVisible(), needed.width() > view.width());
    if (available.width() >= 1280 && available.height() >= 800 && qgetenv("QT_SCALE_FACTOR").toDouble() <= 1) {
        EXPECT_EQ(form->pos(), QPoint(226, 137));
        EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
    }
}

// The address typed is the address connected to, even when a longer listed
// address begins with it; an entry picked from the list connects to itself.
TEST_F(LoggerWindowTest, TypedAddressIsTheUnitConnected)
{
    StartUnit("127.0.19.1", Quiet(), {}, {}, "SHORT");
    StartUnit("127.0.19.12", Quiet(), {}, {}, "LONG");
    auto* ip = Find<QComboBox>("IP");
    auto type = [&](const QString& text) {
        ip->setFocus();
        QTest::keyClick(ip->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(ip->lineEdit(), text);
    };
    auto connect = [&] {
        if (Find<QAbstractButton>("ConnectBtn")->isChecked())
            Click("ConnectBtn");
        Click("ConnectBtn");
    };
    // Both into the list, the longer one first.
    for (const char* address : {"127.0.19.12", "127.0.19.1"}) {
        type(address);
        connect();
    }
    ASSERT_TRUE(AddressList().contains("127.0.19.12"));
    ASSERT_TRUE(AddressList().contains("127.0.19.1"));

    const struct {
        const char* typed;
        const char* unit;
    } rows[] = {{"127.0.19.1", "SHORT"}, {"127.0.19.12", "LONG"}, {"127.0.19.1", "SHORT"}};
    for (const auto& row : rows) {
        type(row.typed);
        EXPECT_EQ(ip->currentText(), row.typed) << "nothing completed into the box";
        connect();
        EXPECT_EQ(form->StatusText(), QString("Connected to ") + row.unit) << row.typed;
    }

    // Picked from the drop-down list with the mouse.
    ip->showPopup();
    QAbstractItemView* view = ip->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const int row = ip->findText("127.0.19.12");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
    EXPECT_EQ(ip->currentText(), "127.0.19.12");
    connect();
    EXPECT_EQ(form->StatusText(), "Connected to LONG");
}

// Each mode of the picker edits the one value over the whole calendar, and a
// search for a moment of an earlier day sends that moment's tick count; in
// time mode the search is for that time today.
TEST_F(LoggerWindowTest, PickerModesEditAnyDay)
{
    UnitLogSettings settings = Quiet();
    settings.tickPeriod = 10;
    settings.startTicks = 400'000'000;  // 46 days of clock, so earlier days lie after the mark
    TunnelServer& unit = StartUnit("127.0.20.1", settings);
    ConnectTo("127.0.20.1");
    auto* picker = Find<QDateTimeEdit>("dtPick");
    auto* selDT = Find<QComboBox>("selDT");
    const QDate today = QDate::currentDate();
    const QDateTime start(today.addDays(-10), QTime(12, 0, 0));

    auto chooseMode = [&](int mode) {
        selDT->setFocus();
        QTest::keyClick(selDT, Qt::Key_Home);
        for (int i = 0; i < mode; ++i)
            QTest::keyClick(selDT, Qt::Key_Down);
        ASSERT_EQ(selDT->currentIndex(), mode);
    };
    auto lastFindOperand = [&]() -> std::optional<std::uint32_t> {
        std::optional<std::uint32_t> sent;
        for (const ReceivedRequest& r : unit.Requests())
            if (r.command == LogQueryCommand && r.payload.size() == 5 && r.payload[0] == QueryFindTime)
                sent = std::uint32_t(r.payload[1] | r.payload[2] << 8 | r.payload[3] << 16 | r.payload[4] << 24);
        return sent;
    };

    const struct Row {
        int mode;
        const char* what;
        std::function<void()> keys;
        QDateTime expected;
        QString shown;  // in the C locale's forms
    } rows[] = {
        {0, "Up on the hour", [&] { QTest::keyClick(picker, Qt::Key_Home); QTest::keyClick(picker, Qt::Key_Up); },
         start.addSecs(3600), "13:00:00"},
        {2, "Down on the day", [&] { QTest::keyClick(picker, Qt::Key_Home); QTest::keyClick(picker, Qt::Key_Down); },
         start.addDays(-1), QLocale::c().toString(start.addDays(-1).date(), "d MMM yyyy")},
        {2, "Down on the month",
         [&] {
             QTest::keyClick(picker, Qt::Key_Home);
             QTest::keyClick(picker, Qt::Key_Tab);  // to the month
             QTest::keyClick(picker, Qt::Key_Down);
         },
         start.addMonths(-1), QLocale::c().toString(start.addMonths(-1).date(), "d MMM yyyy")},
        {2, "a day typed",
         [&] {
             QTest::keyClick(picker, Qt::Key_Home);
             QTest::keyClick(picker, Qt::Key_Tab);  // the month, then back to the whole day
             QTest::keyClick(picker, Qt::Key_Backtab);
             QTest::keyClicks(picker, "5");
         },
         QDateTime(QDate(start.date().year(), start.date().month(), 5), QTime(12, 0, 0)), {}},
        {2, "a year typed",
         [&] {
             QTest::keyClick(picker, Qt::Key_End);
             QTest::keyClick(picker, Qt::Key_Backtab);  // the month, then on to the whole year
             QTest::keyClick(picker, Qt::Key_Tab);
             QTest::keyClicks(picker, QString::number(start.date().year() - 3));
         },
         start.addYears(-3), QLocale::c().toString(start.addYears(-3).date(), "d MMM yyyy")},
        {1, "the calendar's previous day and week",
         [&] {
             // A click on the arrow opens the month calendar.
             QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 6, picker->height() / 2));
             QCalendarWidget* calendar = picker->calendarWidget();
             ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->isVisible(); }, 2000));
             QWidget* days = calendar->findChild<QTableView*>();
             QTest::keyClick(days, Qt::Key_Left);
             QTest::keyClick(days, Qt::Key_Up);
             QTest::keyClick(days, Qt::Key_Return);
         },
         start.addDays(-8), QLocale::c().toString(start.addDays(-8).date(), "d MMM yyyy")},
    };
    for (const Row& row : rows) {
        picker->setDateTime(PickerFields(start));
        chooseMode(row.mode);
        picker->setFocus();
        row.keys();
        EXPECT_EQ(picker->dateTime(), PickerFields(row.expected)) << row.what;
        if (!row.shown.isEmpty()) {
            EXPECT_EQ(picker->text(), row.shown) << row.what;
        }

        selDT->setCurrentIndex(0);
        EXPECT_EQ(picker->dateTime(), PickerFields(row.expected)) << "back in time mode the value stays: " << row.what;
        selDT->setCurrentIndex(row.mode);
        const QDateTime clicked = QDateTime::currentDateTime();
        const QDateTime searched = row.mode == 0 ? QDateTime(clicked.date(), row.expected.time()) : row.expected;
        Click("dtBtn");
        selDT->setCurrentIndex(0);
        if (searched > clicked) {
            EXPECT_EQ(Find<QLabel>("dtLabel")->text(), "Can't go to future") << row.what;
            continue;
        }
        if (searched.daysTo(clicked) > 46) {  // before the unit's clock started
            EXPECT_EQ(Find<QLabel>("dtLabel")->text(), "Too far back") << row.what;
            continue;
        }
        std::uint64_t unitTicks = 0;
        unit.WithLog([&](UnitLog& log, std::uint64_t now) { unitTicks = log.CpuTicks(now); });
        // The unit's clock in ms less the time back, in ticks of 10 ms.
        const auto elapsed = std::uint32_t(searched.msecsTo(clicked));
        const std::uint32_t expected = (std::uint32_t(unitTicks * 10) - elapsed) / 10;
        const auto sent = lastFindOperand();
        ASSERT_TRUE(sent) << row.what;
        EXPECT_LE(std::abs(std::int64_t(*sent) - std::int64_t(expected)), 50)
            << row.what << ": sent " << *sent << ", expected about " << expected;
    }
}

// Tab walks the window top to bottom and left to right, ending in the log view.
TEST_F(LoggerWindowTest, TabOrderFollowsTheLayout)
{
    Find("IP")->setFocus();
    QStringList walked;
    for (int i = 0; i < 40 && QApplication::focusWidget() != Find("Memo1"); ++i) {
        const QString name = QApplication::focusWidget()->objectName();
        if (walked.isEmpty() || walked.last() != name)  // the picker's sections take a Tab each
            walked << name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // The unit's values are passed by; a click still selects in them.
    const QStringList expected = {"IP",          "ConnectBtn", "dtFormat", "SpeedButton1", "lgSerial", "lgTCP",
                                  "ResetBtn",    "lastCommand", "dtBtn",   "dtPick",       "selDT",    "dtFrom",
                                  "nRec",        "rdRecBtn",    "rdLastNBtn"};
    EXPECT_EQ(walked, expected);
    auto* counter = Find<QLineEdit>("Counter");
    counter->setText("12345");
    QTest::mouseDClick(counter, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), counter);
    EXPECT_EQ(counter->selectedText(), "12345");
}

// The status bar shows how far a read has come while it runs, and nothing
// of it after; the status line keeps its own texts.
TEST_F(LoggerWindowTest, AReadShowsItsProgress)
{
    StartUnit("127.0.21.1", Quiet(), TenRecords(), Fault(FaultMode::Delay, 6, 0, 40));  // 40 ms a record
    ConnectTo("127.0.21.1");
    Find<SpinEdit>("dtFrom")->SetValue(10);
    Find<SpinEdit>("nRec")->SetValue(10);
    auto* progress = Find<QProgressBar>("readProgress");
    EXPECT_FALSE(progress->isVisible());
    bool shownDuringTheRead = false;
    QString text;
    QTimer::singleShot(250, form.get(), [&] {
        shownDuringTheRead = progress->isVisible();
        text = progress->text();
    });
    Click("rdRecBtn");
    EXPECT_TRUE(shownDuringTheRead);
    EXPECT_TRUE(text.endsWith(" of 10") && !text.startsWith("0 ")) << text.toStdString();
    EXPECT_FALSE(progress->isVisible()) << "gone when the read ends";
    EXPECT_EQ(form->StatusText(), "Connected to SIM-UNIT");
}

}  // namespace
