// The finder's dialog, offscreen. Each test runs in a network namespace of
// its own; simulated units live on a private LAN there.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QClipboard>
#include <QToolTip>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QSet>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QDropEvent>
#include <arpa/inet.h>
#include <chrono>
#include <sstream>
#include <thread>

#include "finder/qt/ip_address_edit.h"
#include "finder/qt/network_delegate.h"
#include "finder/qt/finder_dialog.h"
#include "finder/qt/latin1_validator.h"
#include "tests/support/cut_texts.h"
#include "tests/support/private_lan.h"
#include "tests/support/qt_print.h"
#include "tests/support/process.h"
#include "tests/support/set_check_units.h"
#include "tests/support/udp_endpoint.h"
#include "finder/core/discovery_format.h"
#include "unitsim/discovery_responder.h"

namespace {

// Closes every message box as it opens and keeps what it said. With a
// condition set, a box stays open until it holds (or 5 s have passed).
class MessageBoxes {
public:
    MessageBoxes()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                if (!openSince_.isValid())
                    openSince_.start();
                if (keepOpenUntil && !keepOpenUntil() && openSince_.elapsed() < 5000)
                    return;
                openSince_.invalidate();
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                    // A question: answered as a person would, by a click.
                    questions.push_back(box->text());
                    defaults.push_back(box->defaultButton() == box->button(QMessageBox::No) ? "No" : "Yes");
                    QTest::mouseClick(answerYes ? yes : box->button(QMessageBox::No), Qt::LeftButton);
                    return;
                }
                texts.push_back(box->text());
                titles.push_back(box->windowTitle());
                fields.push_back(box->informativeText());
                icons.push_back(box->icon());
                box->accept();
            }
        });
        timer_.start(10);
    }
    QStringList texts;
    QStringList titles;
    QStringList fields;  // the informative text: the field a message is about
    std::vector<QMessageBox::Icon> icons;
    QStringList questions;  // asked with Yes and No
    QStringList defaults;   // each question's default answer
    bool answerYes = false;
    std::function<bool()> keepOpenUntil;

private:
    QTimer timer_;
    QElapsedTimer openSince_;
};

sockaddr_in Sender(const char* address)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(20034);
    inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

// Types as a person does: each key goes to whichever field has the focus;
// a character with no key of its own comes as the text of an unknown key, as
// from a compose key or an input method.
void Type(const QString& keys)
{
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString key = keys.mid(i, keys[i].isHighSurrogate() ? 2 : 1);
        i += key.size() - 1;
        if (key[0].unicode() < 0x80)
            QTest::keyClick(QApplication::focusWidget(), key[0].toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, key, Qt::NoModifier);
    }
}

// A reply from a unit whose IpAddress is `ip` and whose last MAC byte is `mac`.
std::vector<std::uint8_t> Reply(const std::array<std::uint8_t, 4>& ip, std::uint8_t mac, const std::string& description)
{
    UnitRecordSettings s;
    std::copy(ip.begin(), ip.end(), s.ip);
    s.mac[5] = mac;
    s.tftpFile = "file-" + std::to_string(mac);
    return DiscoveryResponder::ReplyDatagram({BuildUnitRecord(s), description}, ReplyFault::None);
}

class FinderDialogTest : public ::testing::Test {
protected:
    void SetUp() override { lan = std::make_unique<PrivateLan>(Lans()); }
    virtual int Lans() const { return 1; }

    void Open()
    {
        dialog = std::make_unique<FinderDialog>();
        dialog->OpenUrl = [this](const QUrl& url) { opened.push_back(url); };
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    void Deliver(const std::vector<std::uint8_t>& datagram, const char* sender)
    {
        dialog->OnUnitReply(datagram.data(), int(datagram.size()), Sender(sender));
    }

    template <typename T = QWidget>
    T* Find(const char* name)
    {
        T* w = dialog->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(const char* name) { QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton); }
    QListWidget* List() { return Find<QListWidget>("unitList"); }
    QStringList Entries()
    {
        QStringList texts;
        for (int i = 0; i < List()->count(); ++i)
            texts << List()->item(i)->text();
        return texts;
    }
    QString Selected()
    {
        const auto items = List()->selectedItems();
        return items.isEmpty() ? QString() : items.first()->text();
    }
    bool WaitForEntries(int n) { return QTest::qWaitFor([&] { return List()->count() == n; }, 5000); }
    // The row of the unit with this MAC (as the dialog shows it) on the
    // network whose text begins so; -1 for none.
    int RowOn(const QString& mac, const QString& network)
    {
        for (int i = 0; i < List()->count(); ++i)
            if (List()->item(i)->text().contains(mac) &&
                List()->item(i)->data(NetworkDelegate::NetworkRole).toString().startsWith(network))
                return i;
        return -1;
    }
    // One more distinct unit than the list holds.
    void FillTheList()
    {
        for (int i = 0; i <= FinderDialogModel::MaxListedUnits; ++i)
            Deliver(Reply({10, 1, std::uint8_t(i >> 8), std::uint8_t(i)}, std::uint8_t(i), "unit"), "10.0.0.3");
    }

    std::unique_ptr<PrivateLan> lan;
    std::unique_ptr<FinderDialog> dialog;
    std::vector<QUrl> opened;
    MessageBoxes boxes;
};

TEST_F(FinderDialogTest, StartsInTheBasicViewAndListsTheUnitsThatAnswer)
{
    lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--mac", "00:50:C2:4A:10:21", "--description", "press"});
    lan->AddUnit("10.77.0.22", {"--mac", "00:50:C2:4A:10:22", "--description", "spare"});
    Open();
    ASSERT_TRUE(WaitForEntries(2)) << "the first search went out when the dialog opened";
    EXPECT_EQ(Entries(), (QStringList{"MAC: [00-50-C2-4A-10-21]    IP:10.77.0.21 press",
                                      "MAC:[00-50-C2-4A-10-22] IP:0.0.0.0 DHCP:10.77.0.22 spare"}));
    EXPECT_FALSE(Selected().isEmpty());
    EXPECT_TRUE(Selected().contains(Find<QLineEdit>("macAddress")->text())) << "the selected unit fills the controls";
    EXPECT_EQ(Find<QLineEdit>("tftpFile")->text(), "kv19.bin");
    EXPECT_EQ(Find<QComboBox>("baudrate")->currentText(), "115200");
    EXPECT_EQ(dialog->RecordCopies(), 2);
}

TEST_F(FinderDialogTest, OnlyTheFirstReplyIsSelectedAndTheListIsSorted)
{
    Open();
    Deliver(Reply({10, 0, 0, 2}, 0xB0, "second"), "10.0.0.2");
    const QString first = Selected();
    EXPECT_EQ(first, "MAC: [02-00-5E-00-00-B0]    IP:10.0.0.2 second");
    EXPECT_EQ(Find<QLineEdit>("tftpFile")->text(), "file-176");
    Find<QLineEdit>("tftpFile")->setText("edited");

    Deliver(Reply({10, 0, 0, 1}, 0xA0, "first"), "10.0.0.1");      // sorts before the selected one
    Deliver(Reply({0, 0, 0, 0}, 0xC0, "dhcp"), "10.0.0.3");
    Deliver(Reply({10, 0, 0, 1}, 0xA0, "first"), "10.0.0.1");      // the same unit twice: listed once
    Deliver(SearchRequest(), "10.0.0.9");                          // a request: no entry
    auto malformed = Reply({10, 0, 0, 4}, 0xD0, "bad");
    malformed[8] = 100;                                             // Length 100
    Deliver(malformed, "10.0.0.4");

    EXPECT_EQ(Entries(), (QStringList{"MAC: [02-00-5E-00-00-A0]    IP:10.0.0.1 first", first,
                                      "MAC:[02-00-5E-00-00-C0] IP:0.0.0.0 DHCP:10.0.0.3 dhcp"}));
    EXPECT_EQ(Selected(), first);
    EXPECT_EQ(Find<QLineEdit>("tftpFile")->text(), "edited") << "later replies leave the controls alone";

    boxes.answerYes = true;
    List()->setCurrentRow(2);  // the user selects the DHCP-form unit, and lets the edit go
    EXPECT_EQ(boxes.questions, QStringList{"Discard the changes to 02-00-5E-00-00-B0?"});
    EXPECT_EQ(Find<QLineEdit>("macAddress")->text(), "02-00-5E-00-00-C0");
    Click("launchWebpage");
    List()->setCurrentRow(0);
    Click("launchWebpage");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString(), "http://10.0.0.3");
    EXPECT_EQ(opened[1].toString(), "http://10.0.0.1");
}

TEST_F(FinderDialogTest, TheListSortsWithoutRegardToCase)
{
    Open();
    Deliver(Reply({10, 0, 0, 2}, 0xB0, "Banana"), "10.0.0.2");
    Deliver(Reply({10, 0, 0, 2}, 0xB0, "apple"), "10.0.0.2");
    Deliver(Reply({10, 0, 0, 2}, 0xB0, "cherry"), "10.0.0.2");
    EXPECT_EQ(Entries(), (QStringList{"MAC: [02-00-5E-00-00-B0]    IP:10.0.0.2 apple",
                                      "MAC: [02-00-5E-00-00-B0]    IP:10.0.0.2 Banana",
                                      "MAC: [02-00-5E-00-00-B0]    IP:10.0.0.2 cherry"}));

    // The selection stays on a listed unit: a Ctrl+click cannot take it away.
    const QString selected = Selected();
    const int row = List()->currentRow();
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      List()->visualItemRect(List()->item(row)).center());
    EXPECT_EQ(Selected(), selected);
}

TEST_F(FinderDialogTest, CombosTakeWhatIsTyped)
{
    Open();
    auto* baud = Find<QComboBox>("baudrate");
    baud->clearEditText();
    QTest::keyClicks(baud, "1");
    EXPECT_EQ(baud->currentText(), "1") << "no item is completed from the typing";
}

TEST_F(FinderDialogTest, AboutBox)
{
    Open();
    QString title, version;
    QTimer::singleShot(50, [&] {
        if (auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            title = about->windowTitle();
            for (auto* label : about->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    version = label->text();
            about->accept();
        }
    });
    dialog->AboutClick();
    EXPECT_EQ(title, "About Cavrel");
    EXPECT_EQ(version, "Cavrel Version 1.1");
}

TEST_F(FinderDialogTest, AWebPageIsNeverOneTheDescriptionNames)
{
    Open();
    Deliver(Reply({10, 0, 0, 5}, 0x05, "x DHCP:attacker.example/phish"), "10.0.0.5");
    Click("launchWebpage");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), "http://10.0.0.5");
}

TEST_F(FinderDialogTest, SetSendsTheEditedRecordAndSearchesAgain)
{
    BackgroundProgram& unit = lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--trace"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    Click("advancedButton");
    QTest::mouseClick(Find<QLineEdit>("tftpFile"), Qt::LeftButton);
    QTest::keyClick(Find<QLineEdit>("tftpFile"), Qt::Key_A, Qt::ControlModifier);
    Type(QString(100, 'n'));  // the record holds 79
    Find<QComboBox>("baudrate")->setEditText("9600");
    Find<QComboBox>("monitorPort")->setEditText("uart 1");
    Find<QComboBox>("trapMode")->setEditText("Quiet Reboot");
    Find<QLineEdit>("bootDelay")->setText(" 12 ");
    Find<IpAddressEdit>("dns")->SetOctets({10, 77, 0, 1});
    Click("setButton");
    EXPECT_NE(unit.WaitForLine("set request of 153 bytes, applied"), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, SetCheckWaitMs + 3000));
    EXPECT_EQ(boxes.texts, QStringList{"The unit 02-00-5E-00-00-01 took the settings."});
    EXPECT_EQ(List()->count(), 1) << "the list keeps its rows";
    EXPECT_EQ(Find<QLineEdit>("tftpFile")->text(), QString(79, 'n'));
    EXPECT_EQ(Find<QComboBox>("baudrate")->currentText(), "9600");
    EXPECT_EQ(Find<QComboBox>("monitorPort")->currentText(), "Uart 0") << "\"uart 1\" in the wrong case sends 0";
    EXPECT_EQ(Find<QComboBox>("trapMode")->currentText(), "Quiet Reboot");
    EXPECT_EQ(Find<QLineEdit>("bootDelay")->text(), "12");
    EXPECT_EQ(Find<IpAddressEdit>("dns")->text(), "10.77.0.1");
}

TEST_F(FinderDialogTest, RepliesAreListedWhileAMessageBoxIsOpen)
{
    lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    Click("searchAgain");  // empties the list; the reply comes while the box below is open
    bool listedWhileOpen = false;
    boxes.keepOpenUntil = [&] { return listedWhileOpen = List()->count() == 1; };
    Click("setButton");
    EXPECT_EQ(boxes.texts, QStringList{FinderDialogModel::SelectUnitText});
    EXPECT_TRUE(listedWhileOpen);
    EXPECT_FALSE(Selected().isEmpty()) << "the first reply is selected and loaded";
}

TEST_F(FinderDialogTest, BootToApplicationOfTwoGoesBackUnchanged)
{
    BackgroundProgram& unit = lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--boot-to-app", "2", "--trace"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    EXPECT_EQ(Find<QCheckBox>("bootToApplication")->checkState(), Qt::PartiallyChecked);
    Click("setButton");
    EXPECT_NE(unit.WaitForLine("applied"), "");
    ASSERT_TRUE(WaitForEntries(1));
    EXPECT_EQ(Find<QCheckBox>("bootToApplication")->checkState(), Qt::PartiallyChecked);
}

TEST_F(FinderDialogTest, SetRequestCarriesTheWholeRecordWithByte106Cleared)
{
    // A file name filling all 80 bytes: selection clears the last one.
    lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--tftp-file", std::string(80, 'x')});
    UdpEndpoint relay("127.0.0.1", 20035);
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    EXPECT_EQ(Find<QLineEdit>("tftpFile")->text(), QString(79, 'x'));
    Click("setButton");
    std::vector<std::uint8_t> set;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const auto& d : relay.Collect())
            if (d.size() > 5 && std::string(d.begin(), d.begin() + 5) == "ZEPHW")
                set = d;
        return !set.empty();
    }, 5000)) << "the finder's own broadcast comes back and is relayed";
    ASSERT_EQ(set.size(), 5 + 148 + 4u);
    const std::vector<std::uint8_t> record(set.begin() + 5, set.end() - 4);
    EXPECT_EQ(record[106], 0);
    EXPECT_EQ(std::string(record.begin() + 27, record.begin() + 106), std::string(79, 'x'));
    EXPECT_EQ(record[0x6B], 0x02) << "the unit's own MAC";
    for (std::size_t i = 118; i < 148; ++i)
        EXPECT_EQ(record[i], std::uint8_t(0xA0 + i - 118)) << "the tail goes back as it came";
}

// The n-th set request (counted from 1) that a unit started with --trace
// captured, as the bytes that arrived; empty when none came within 5 s.
std::vector<std::uint8_t> CapturedSet(BackgroundProgram& unit, int n)
{
    for (int wait = 0; wait < 50; ++wait) {
        std::vector<std::string> sets;
        for (const std::string& line : SplitLines(unit.Output()))
            if (line.rfind("set request of", 0) == 0)
                sets.push_back(line);
        if (int(sets.size()) >= n) {
            std::vector<std::uint8_t> bytes;
            std::istringstream hex(sets[std::size_t(n) - 1].substr(sets[std::size_t(n) - 1].find(':') + 1));
            for (unsigned byte; hex >> std::hex >> byte;)
                bytes.push_back(std::uint8_t(byte));
            return bytes;
        }
        unit.ReadAvailable(100);
    }
    return {};
}

// The set requests a unit started with --trace has received so far.
int SetsReceived(BackgroundProgram& unit)
{
    unit.ReadAvailable(50);
    int sets = 0;
    for (const std::string& line : SplitLines(unit.Output()))
        sets += line.rfind("set request of", 0) == 0;
    return sets;
}

// cavrel-cli sends, for the same change, the very request the window sends:
// two units alike but for their MAC, with settings the window's fields
// cannot hold (trap mode 5, monitor port 7, boot to application 9, a file
// name filling all 80 bytes), each given the same DNS server, one by the
// window and one by cavrel-cli. A baud rate of 1 is shown, and sent, as 1200.
TEST_F(FinderDialogTest, CavrelCliSendsTheRequestTheWindowSends)
{
    const auto unit = [&](const char* address, const char* mac) -> BackgroundProgram& {
        return lan->AddUnit(address, {"--mac", mac, "--trap-mode", "5", "--monitor-port", "7", "--boot-to-app", "9",
                                      "--baud", "1", "--tftp-file", std::string(80, 'x'), "--trace"});
    };
    BackgroundProgram& byWindow = unit("10.77.0.31", "02:00:5E:00:00:31");
    BackgroundProgram& byCli = unit("10.77.0.32", "02:00:5E:00:00:32");
    Open();
    ASSERT_TRUE(WaitForEntries(2));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(List()->item(0)).center());
    ASSERT_EQ(Find<QLineEdit>("macAddress")->text(), "02-00-5E-00-00-31");
    auto* dns = Find<IpAddressEdit>("dns");
    QTest::mouseClick(dns, Qt::LeftButton, {}, QPoint(14, dns->height() / 2));
    Type("10.77.0.1");
    Click("setButton");
    const std::vector<std::uint8_t> windowSet = CapturedSet(byWindow, 1);
    ASSERT_FALSE(windowSet.empty());
    dialog.reset();  // the port is free for cavrel-cli

    const ProcessResult cli = RunProgram({"cavrel-cli", "set", "02:00:5E:00:00:32", "--dns", "10.77.0.1"});
    EXPECT_EQ(cli.exitCode, 0) << cli.err;
    std::vector<std::uint8_t> cliSet = CapturedSet(byCli, 2);  // the first: the window's, for the other unit
    ASSERT_EQ(cliSet.size(), windowSet.size());
    EXPECT_EQ(cliSet[5 + 112], 0x32);
    cliSet[5 + 112] = 0x31;  // the units differ in their MAC's last byte only
    EXPECT_EQ(cliSet, windowSet);
}

// Nothing goes out while a field is not valid: the message names the field
// and the focus goes there; once it is put right, one request goes out.
TEST_F(FinderDialogTest, NothingIsSentWhileAFieldIsNotValid)
{
    BackgroundProgram& unit = lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--trace"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    const struct {
        const char* field;     // object name
        const char* bad;       // typed over the field's text
        const char* good;
        const char* named;     // as the message names it
    } rows[] = {
        {"bootDelay", "300", "3", "Boot Delay"},
        {"baudrate", "-", "-1", "Baudrate"},  // a sign alone is let through as typed
        {"tftpFile", "boot\\q.bin", "boot\\\\\\x1B.bin", "TFTP File"},
        {"gateway", "10.1", "10.77.0.254", "GateWay"},
    };
    for (const auto& row : rows) {
        QWidget* field = Find(row.field);
        QWidget* typedInto = qobject_cast<QComboBox*>(field) ? qobject_cast<QComboBox*>(field)->lineEdit() : field;
        if (!typedInto->isVisible())
            Click("advancedButton");
        QTest::mouseClick(typedInto, Qt::LeftButton);
        QTest::keyClick(typedInto, Qt::Key_A, Qt::ControlModifier);
        Type(row.bad);
        Click("setButton");
        ASSERT_FALSE(boxes.fields.isEmpty()) << row.bad;
        EXPECT_EQ(boxes.fields.last(), QString("In the field \"%1\".").arg(row.named)) << row.bad;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QApplication::focusWidget() == typedInto || QApplication::focusWidget() == field; }, 2000))
            << row.bad;
        QTest::keyClick(typedInto, Qt::Key_A, Qt::ControlModifier);
        Type(row.good);
    }
    EXPECT_EQ(SetsReceived(unit), 0);
    Click("setButton");
    const auto set = CapturedSet(unit, 1);
    ASSERT_EQ(set.size(), 153u);
    EXPECT_EQ(SetsReceived(unit), 1) << "only the request with every field valid";
    EXPECT_EQ(std::string(set.begin() + 32, set.begin() + 42), "boot\\\x1B.bin") << "as the escapes say";
    EXPECT_EQ(std::int32_t(set[25] << 24 | set[26] << 16 | set[27] << 8 | set[28]), -1)
        << "any signed 32-bit baud rate";
    EXPECT_EQ(set[17], 10);
    EXPECT_EQ(set[20], 254);
    EXPECT_EQ(boxes.texts.first(), "Please enter an integer between 0 and 255.");
}

// The baud rate takes a whole number as it is typed, and nothing else.
TEST_F(FinderDialogTest, TheBaudRateTakesOnlyANumberAsTyped)
{
    Open();
    QLineEdit* baud = Find<QComboBox>("baudrate")->lineEdit();
    const struct {
        const char* typed;
        const char* shown;
    } rows[] = {
        {"fast", ""}, {"9600 baud", "9600 "}, {"99999999999", "999999999"}, {"-2147483648", "-2147483648"},
        {"-21474836489", "-2147483648"}, {"1e5", "15"},
    };
    for (const auto& row : rows) {
        QTest::mouseClick(baud, Qt::LeftButton);
        QTest::keyClick(baud, Qt::Key_A, Qt::ControlModifier);
        Type(row.typed);
        EXPECT_EQ(baud->text(), row.shown) << row.typed;
    }
}

// A value neither on nor off shows as neither, and goes back as it was.
TEST_F(FinderDialogTest, BootToApplicationNeitherOnNorOffGoesBackAsItWas)
{
    BackgroundProgram& unit = lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--boot-to-app", "7", "--trace"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    EXPECT_EQ(Find<QCheckBox>("bootToApplication")->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(Find("bootToApplication")->toolTip().contains("reports 7"));
    Click("setButton");
    const auto set = CapturedSet(unit, 1);
    ASSERT_EQ(set.size(), 153u);
    EXPECT_EQ(set[5 + 25], 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, SetCheckWaitMs + 3000));
    EXPECT_EQ(Find<QCheckBox>("bootToApplication")->checkState(), Qt::PartiallyChecked);
}

TEST_F(FinderDialogTest, SearchAgainRefillsWithoutAccumulatingCopies)
{
    lan->AddUnit("10.77.0.21", {"--units", "3", "--unit-ip", "10.77.1.1"});
    Open();
    ASSERT_TRUE(WaitForEntries(3));
    boxes.answerYes = true;  // the edit below may go
    for (int round = 0; round < 3; ++round) {
        Find<QLineEdit>("tftpFile")->setText("kept");
        Click("searchAgain");
        EXPECT_EQ(List()->count(), 0);
        EXPECT_EQ(Find<QLineEdit>("tftpFile")->text(), "kept") << "the controls keep what they show";
        ASSERT_TRUE(WaitForEntries(3));
    }
    QTest::qWait(200);
    EXPECT_EQ(List()->count(), 3);
    EXPECT_EQ(dialog->RecordCopies(), 3);
}

TEST_F(FinderDialogTest, BootDelayIsCheckedWhenTheFieldsAreTaken)
{
    Open();
    Deliver(Reply({10, 0, 0, 2}, 0x02, "unit"), "10.0.0.2");
    Click("advancedButton");
    auto* delay = Find<QLineEdit>("bootDelay");
    for (const char* bad : {"300", "12a", "-1", ""}) {
        delay->setText(bad);
        Find<QLineEdit>("tftpFile")->setFocus();
        QTest::keyClick(Find<QLineEdit>("tftpFile"), Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible()) << bad;
        ASSERT_FALSE(boxes.texts.isEmpty()) << bad;
        EXPECT_EQ(boxes.texts.last(), "Please enter an integer between 0 and 255.");
        EXPECT_EQ(boxes.titles.last(), "finder_dialog_test") << "captioned with the program file's name";
        EXPECT_EQ(dialog->focusWidget(), delay) << bad;
        EXPECT_EQ(delay->selectedText(), QString(bad));
    }
    delay->setText(" 12 ");
    const qsizetype said = boxes.texts.size();
    QTest::keyClick(Find<QLineEdit>("tftpFile"), Qt::Key_Return);
    EXPECT_EQ(boxes.texts.size(), said) << "taken, and sent";
    EXPECT_FALSE(Find("setButton")->isEnabled()) << "the set is being checked";
    EXPECT_TRUE(dialog->isVisible()) << "Return is Set-->, never the end of the dialog";
}

TEST_F(FinderDialogTest, ViewsAndMessagesWithoutASelection)
{
    Open();
    EXPECT_FALSE(dialog->AdvancedShown());
    EXPECT_TRUE(Find("advancedButton")->isVisibleTo(dialog.get()));
    EXPECT_EQ(Find<QCheckBox>("bootToApplication")->checkState(), Qt::Checked);
    EXPECT_EQ(Find<QLineEdit>("bootDelay")->text(), "0");
    EXPECT_EQ(Find<QLineEdit>("tftpFile")->text(), "");
    EXPECT_EQ(Find<QComboBox>("baudrate")->currentText(), "");
    const QRect basic = dialog->geometry();
    Click("advancedButton");
    EXPECT_TRUE(dialog->AdvancedShown());
    EXPECT_GT(dialog->height(), basic.height());
    EXPECT_FALSE(Find("advancedButton")->isVisibleTo(dialog.get()));
    Click("basicButton");
    EXPECT_EQ(dialog->geometry(), basic) << "back to exactly its former height, same corner";

    Click("setButton");
    Click("launchWebpage");
    EXPECT_EQ(boxes.texts, (QStringList{FinderDialogModel::SelectUnitText, FinderDialogModel::SelectUnitText}));
    EXPECT_TRUE(opened.empty());

    // Enter on a push button clicks it rather than ending the dialog.
    Deliver(Reply({10, 0, 0, 2}, 0xB0, "x"), "10.0.0.2");
    Find("searchAgain")->setFocus();
    QTest::keyClick(Find("searchAgain"), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(List()->count(), 0) << "\"&Search Again\" ran";
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(FinderDialogTest, ASecondFinderCannotBindThePort)
{
    std::string reason;
    FinderDialog first;
    FinderDialog second(nullptr, [&](const std::string& why) { reason = why; });
    EXPECT_NE(reason.find("bind"), std::string::npos);
}

// Typed and pasted into an address field as a person does, and sent with
// "Set-->": the unit receives exactly what the field shows, and text that
// is no address is marked, refused with a message naming the field, and
// never sent.
TEST_F(FinderDialogTest, AnAddressTypedIsTheAddressSent)
{
    BackgroundProgram& unit = lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--trace"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    auto* gateway = Find<IpAddressEdit>("gateway");
    auto* mask = Find<IpAddressEdit>("networkMask");
    auto paste = [](const QString& text) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    };
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
    };
    // A click where a person clicks: just after the first part's digits.
    auto clickIn = [](IpAddressEdit* field) {
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(14, field->height() / 2));
    };
    const struct Row {
        const char* what;
        const char* before;
        std::function<void()> keys;
        QString shown;
        bool sent;  // false: refused as no address
        const char* maskSent = "255.255.0.0";
    } rows[] = {
        {"typed into 0.0.0.0", "0.0.0.0", [&] { clickIn(gateway); Type("192.168.50.254"); }, "192.168.50.254", true},
        {"typed after Home: all shown, and no address", "0.0.0.0",
         [&] { clickIn(gateway); key(Qt::Key_Home); Type("172.20.0.1"); }, "172.20.0.10.0.0.0", false},
        {"End and paste", "192.168.50.100", [&] { clickIn(gateway); key(Qt::Key_End); paste("10.1.2.3"); },
         "10.1.2.3", true},
        {"Home and paste a copied line", "10.77.0.21",
         [&] { clickIn(gateway); key(Qt::Key_Home); paste("10.1.2.3\n"); }, "10.1.2.3", true},
        {"paste over a part selected", "10.77.0.21",
         [&] {
             clickIn(gateway);
             key(Qt::Key_Home);
             for (int i = 0; i < 2; ++i)
                 key(Qt::Key_Right, Qt::ShiftModifier);
             paste("10.1.2.3");
         },
         "10.1.2.3", true},
        {"a pasted text that is no address", "10.77.0.1", [&] { clickIn(gateway); paste("a.b.c.d"); }, "a.b.c.d",
         false},
        {"a leading zero", "10.77.0.1", [&] { clickIn(gateway); Type("010.1.2.3"); }, "010.1.2.3", false},
        {"two parts", "10.77.0.1", [&] { clickIn(gateway); Type("10.1"); }, "10.1", false},
        {"a part above 255", "10.77.0.1", [&] { clickIn(gateway); Type("300.1.1.1"); }, "300.1.1.1", false},
        {"Shift+Tab to the mask", "10.77.0.1",
         [&] {
             clickIn(gateway);
             key(Qt::Key_Backtab, Qt::ShiftModifier);
             Type("255.255.255.0");
         },
         "10.77.0.1", true, "255.255.255.0"},
    };
    int sets = 0;
    for (const Row& row : rows) {
        gateway->setText(row.before);
        mask->setText("255.255.0.0");
        boxes.fields.clear();
        QTest::mouseClick(Find("macAddress"), Qt::LeftButton);  // the typing starts from elsewhere
        row.keys();
        EXPECT_EQ(gateway->text(), row.shown) << row.what;
        EXPECT_EQ(gateway->Marked(), !row.sent) << row.what << ": marked as typed";
        Click("setButton");
        if (!row.sent) {
            EXPECT_EQ(boxes.fields, QStringList{"In the field \"GateWay\"."}) << row.what;
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == gateway; }, 2000)) << row.what;
            EXPECT_EQ(SetsReceived(unit), sets) << row.what << ": nothing sent";
            continue;
        }
        const auto set = CapturedSet(unit, ++sets);
        ASSERT_GE(set.size(), 21u) << row.what;
        const QString sentGateway = QString("%1.%2.%3.%4").arg(set[17]).arg(set[18]).arg(set[19]).arg(set[20]);
        const QString sentMask = QString("%1.%2.%3.%4").arg(set[13]).arg(set[14]).arg(set[15]).arg(set[16]);
        EXPECT_EQ(sentGateway, row.shown) << row.what;
        EXPECT_EQ(sentMask, row.maskSent) << row.what;
        // The unit's reply ends the set's check; Set--> waits for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Find("setButton")->isEnabled(); }, SetCheckWaitMs + 3000)) << row.what;
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 2000)) << row.what;
    }
}

// Whatever control characters a description holds, every reply is one row,
// and the row under the mouse selects the unit that sent it.
TEST_F(FinderDialogTest, EveryReplyIsOneRow)
{
    // Through the real socket: a unit whose description forges another's entry.
    lan->AddUnit("10.77.0.30", {"--unit-ip", "10.77.0.30", "--mac", "02:00:5E:00:00:30", "--description",
                                "first\nMAC: [02-00-5E-00-00-99]    IP:10.77.0.99 forged"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    QTest::qWait(200);
    ASSERT_EQ(List()->count(), 1);
    EXPECT_EQ(Entries().first(), "MAC: [02-00-5E-00-00-30]    IP:10.77.0.30 first\\x0AMAC: [02-00-5E-00-00-99]    "
                                 "IP:10.77.0.99 forged")
        << "a byte any font draws";

    const char controls[] = {'\n', '\r', '\t', '\v', '\f', '\x01', '\x1B', '\x1F', '\x7F', '\x85', '\x9F'};
    std::uint8_t mac = 0x40;
    for (const char c : controls) {
        Deliver(Reply({10, 0, 0, mac}, mac, std::string("unit") + c + "MAC: [02-00-5E-00-00-99] forged"),
                QString("10.0.0.%1").arg(mac).toLatin1().constData());
        ++mac;
    }
    ASSERT_EQ(List()->count(), 1 + int(sizeof controls));
    const int rowHeight = List()->visualItemRect(List()->item(0)).height();
    for (int i = 0; i < List()->count(); ++i) {
        const QString text = List()->item(i)->text();
        for (const QChar ch : text)
            EXPECT_TRUE(ch.unicode() >= 0x20 && ch.unicode() != 0x7F && (ch.unicode() < 0x80 || ch.unicode() > 0x9F))
                << text.toStdString();
        if (i > 0) {
            EXPECT_TRUE(text.contains("\\x")) << text.toStdString();
        }
        EXPECT_EQ(List()->visualItemRect(List()->item(i)).height(), rowHeight) << "one line: " << text.toStdString();

        List()->scrollToItem(List()->item(i));
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          List()->visualItemRect(List()->item(i)).topLeft() + QPoint(4, rowHeight / 2));
        ASSERT_EQ(List()->currentRow(), i);
        // The MAC the row starts with is the MAC of the unit whose record is loaded.
        EXPECT_TRUE(text.contains("[" + Find<QLineEdit>("macAddress")->text() + "]", Qt::CaseInsensitive))
            << text.toStdString();
    }
}

// Text outside 8-bit characters is refused as it is typed, with a tip; what
// the fields then show is exactly what the unit receives.
TEST_F(FinderDialogTest, OnlyEightBitTextIsTakenAndSent)
{
    BackgroundProgram& unit = lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--trace"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    Click("advancedButton");
    auto typeInto = [&](QWidget* w, const QString& text) {
        QTest::mouseClick(w, Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        Type(text);
    };
    auto* file = Find<QLineEdit>("tftpFile");
    typeInto(file, QString::fromUtf8("fïlé€ł.bin"));
    EXPECT_EQ(file->text(), QString::fromUtf8("fïlé.bin"));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), Latin1Validator::RefusalText(QString::fromUtf8("ł")));

    typeInto(Find<QComboBox>("baudrate"), QString::fromUtf8("96€00"));
    typeInto(Find<QComboBox>("trapMode"), QString::fromUtf8("Ha€lt"));
    QApplication::clipboard()->setText(QString::fromUtf8("Uart 1 ✓"));
    typeInto(Find<QComboBox>("monitorPort"), "Uart 1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);  // refused whole
    EXPECT_EQ(Find<QComboBox>("baudrate")->currentText(), "9600");
    EXPECT_EQ(Find<QComboBox>("trapMode")->currentText(), "Halt");
    EXPECT_EQ(Find<QComboBox>("monitorPort")->currentText(), "Uart 1");

    Click("setButton");
    const auto set = CapturedSet(unit, 1);
    ASSERT_EQ(set.size(), 153u);
    EXPECT_EQ(std::string(set.begin() + 32, set.begin() + 40), "f\xEFl\xE9.bin");
    EXPECT_EQ(set[40], 0);
    EXPECT_EQ((set[25] << 24 | set[26] << 16 | set[27] << 8 | set[28]), 9600);
    EXPECT_EQ(set[31], 1) << "Halt";
    EXPECT_EQ(set[118], 1) << "Uart 1";
}

// Every text of the dialog is whole, in both views, here and with
// QT_SCALE_FACTOR=2 (see CMakeLists.txt), the note of a full list included.
// On a screen too small for the dialog its content scrolls: measured there,
// what is out of view is not cut.
TEST_F(FinderDialogTest, TextsFit)
{
    Open();
    QWidget* content = Find<QScrollArea>("contentScroller")->widget();
    Deliver(Reply({255, 255, 255, 255}, 0xFF, "x"), "10.0.0.2");  // the widest addresses
    EXPECT_EQ(CutTexts(content), QStringList()) << "basic view";
    Click("advancedButton");
    EXPECT_EQ(CutTexts(content), QStringList()) << "advanced view";
    FillTheList();
    EXPECT_EQ(CutTexts(content), QStringList()) << "with the list full";
}

// The dialog stays within the screen's available area, frame included, in
// both views: the advanced view moves it up where it would reach past the
// bottom, and scrolls what still does not fit; back in the basic view it is
// where it was. A dialog that must scroll one way takes the room its scroll
// bar needs the other way before that scrolls too; the basic view shows
// Close whole, and each view keeps the labels in view.
TEST_F(FinderDialogTest, WithinTheScreen)
{
    Open();
    const QRect available = dialog->screen()->availableGeometry();
    auto* scroller = Find<QScrollArea>("contentScroller");
    auto inView = [&](QWidget* w) {
        const QRect place(w->mapTo(scroller->viewport(), QPoint(0, 0)), w->size());
        return scroller->viewport()->rect().contains(place);
    };
    QLabel* maskLabel = nullptr;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text() == "Network Mask")
            maskLabel = label;
    ASSERT_NE(maskLabel, nullptr);
    auto within = [&](const char* view) {
        QCoreApplication::processEvents();  // the layout settles
        const QRect frame = dialog->frameGeometry();
        EXPECT_TRUE(available.contains(frame)) << view << ": " << frame.x() << "," << frame.y() << " "
                                               << frame.width() << "x" << frame.height() << " on "
                                               << available.width() << "x" << available.height();
        const QSize needed = scroller->widget()->size();
        const QSize room = scroller->maximumViewportSize();
        const int bar = dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, dialog.get());
        const bool wide = needed.width() > room.width();
        EXPECT_EQ(scroller->verticalScrollBar()->isVisible(), needed.height() + (wide ? bar : 0) > room.height())
            << view << ": content " << needed.width() << "x" << needed.height() << ", room " << room.width() << "x"
            << room.height() << ", dialog " << dialog->width() << "x" << dialog->height();
        if (scroller->verticalScrollBar()->isVisible()) {
            EXPECT_EQ(frame.height(), available.height()) << view << ": the free height is used before it scrolls";
        }
        EXPECT_GE(maskLabel->mapTo(scroller->viewport(), QPoint(0, 0)).x(), 0) << view << ": the labels in view";
    };
    within("basic view");
    EXPECT_TRUE(inView(Find("closeButton"))) << "Close in view";
    const QPoint basic = dialog->pos();
    dialog->move(basic.x(), available.bottom() - dialog->frameGeometry().height());  // as low as it fits
    const QPoint low = dialog->pos();
    Click("advancedButton");
    within("advanced view");
    EXPECT_EQ(QApplication::focusWidget(), Find("basicButton")) << "the focus stays on the button's place";
    Click("basicButton");
    within("basic view again");
    EXPECT_TRUE(inView(Find("closeButton"))) << "Close in view again";
    EXPECT_EQ(dialog->pos(), low) << "where it was before the advanced view";
}

// A flood of replies from distinct units fills the list to its limit and no
// further; the dialog says so, and a new search starts afresh.
TEST_F(FinderDialogTest, TheListHoldsTenThousandUnitsAndSaysWhenFull)
{
    Open();
    FillTheList();
    EXPECT_EQ(List()->count(), FinderDialogModel::MaxListedUnits);
    EXPECT_EQ(dialog->RecordCopies(), FinderDialogModel::MaxListedUnits);
    auto* note = Find<QLabel>("listFull");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), FinderDialogModel::ListFullText);
    Click("searchAgain");
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(List()->count(), 0);
}

// A computer on three networks, the default route on the first.
class ThreeNetworks : public FinderDialogTest {
protected:
    int Lans() const override { return 3; }
};

// Units on every network are listed after one search, each row with its
// network; a unit the computer reaches by two networks is a row for each;
// "Set-->" goes only where the selected unit answered.
TEST_F(ThreeNetworks, EveryNetworkIsSearchedAndASetGoesWhereTheUnitIs)
{
    BackgroundProgram& first = lan->AddUnit("10.77.0.2", {"--unit-ip", "10.77.0.2", "--mac", "02:00:5E:00:00:02",
                                                          "--trace"}, 0);
    BackgroundProgram& second = lan->AddUnit("10.78.0.2", {"--mac", "02:00:5E:00:00:03", "--trace"}, 1);
    BackgroundProgram& third = lan->AddUnit("10.79.0.2", {"--unit-ip", "10.79.0.2", "--mac", "02:00:5E:00:00:04",
                                                          "--trace"}, 2);
    lan->AddUnit("10.77.0.9", {"--unit-ip", "10.77.0.9", "--mac", "02:00:5E:00:00:09"}, 0, 1);  // on two networks
    Open();
    ASSERT_TRUE(WaitForEntries(5));
    QTest::qWait(300);
    EXPECT_EQ(Entries(), (QStringList{"MAC: [02-00-5E-00-00-02]    IP:10.77.0.2 KV19 unit",
                                      "MAC: [02-00-5E-00-00-04]    IP:10.79.0.2 KV19 unit",
                                      "MAC: [02-00-5E-00-00-09]    IP:10.77.0.9 KV19 unit",
                                      "MAC: [02-00-5E-00-00-09]    IP:10.77.0.9 KV19 unit",
                                      "MAC:[02-00-5E-00-00-03] IP:0.0.0.0 DHCP:10.78.0.2 KV19 unit"}))
        << "a unit reached by two networks is two rows";
    QStringList networks;
    for (int i = 0; i < List()->count(); ++i)
        networks << List()->item(i)->data(NetworkDelegate::NetworkRole).toString();
    EXPECT_EQ(networks[0], "lan0 10.77.0.1/16");
    EXPECT_EQ(networks[1], "lan2 10.79.0.1/16");
    EXPECT_EQ(QSet<QString>(networks.begin() + 2, networks.begin() + 4),
              (QSet<QString>{"lan0 10.77.0.1/16", "lan1 10.78.0.1/16"}));
    EXPECT_EQ(networks[4], "lan1 10.78.0.1/16");

    const int row = int(Entries().indexOf("MAC:[02-00-5E-00-00-03] IP:0.0.0.0 DHCP:10.78.0.2 KV19 unit"));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(List()->item(row)).center());
    ASSERT_EQ(Find<QLineEdit>("macAddress")->text(), "02-00-5E-00-00-03");
    Click("setButton");
    EXPECT_FALSE(CapturedSet(second, 1).empty()) << "the set reached the unit's network";
    QTest::qWait(300);
    for (BackgroundProgram* elsewhere : {&first, &third}) {
        elsewhere->ReadAvailable(100);
        EXPECT_EQ(elsewhere->Output().find("set request"), std::string::npos) << "nor any other network";
    }
}

// Two units alike (the same MAC, address and record, a factory default) on
// two networks: two rows, and a Set--> changes only the unit on the row's
// network.
TEST_F(ThreeNetworks, TwoUnitsAlikeOnTwoNetworksAreSetApart)
{
    const std::vector<std::string> alike = {"--mac", "02:00:5E:00:00:50", "--trace"};
    BackgroundProgram& onLan1 = lan->AddUnit("10.78.0.50", alike, 1);
    BackgroundProgram& onLan2 = lan->AddUnit("10.78.0.50", alike, 2);  // the same address, elsewhere
    Open();
    ASSERT_TRUE(WaitForEntries(2));
    EXPECT_EQ(Entries()[0], Entries()[1]) << "rows alike, told apart by their network";
    int row = -1;
    for (int i = 0; i < List()->count(); ++i)
        if (List()->item(i)->data(NetworkDelegate::NetworkRole).toString().startsWith("lan2 "))
            row = i;
    ASSERT_GE(row, 0);
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(List()->item(row)).center());
    Click("setButton");
    EXPECT_FALSE(CapturedSet(onLan2, 1).empty());
    ASSERT_TRUE(WaitForEntries(2)) << "both answer the search that follows";
    EXPECT_EQ(SetsReceived(onLan1), 0) << "the unit alike on the other network is left alone";
    EXPECT_TRUE(List()->currentItem()->data(NetworkDelegate::NetworkRole).toString().startsWith("lan2 "))
        << "the unit set is selected again, on its network";
}

TEST_F(FinderDialogTest, NoNetworkToSearchIsSaid)
{
    lan.reset();  // only loopback is left
    Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, 3000));
    EXPECT_EQ(boxes.texts, QStringList{FinderDialogModel::NoInterfaceText}) << "said once for the search";
    Click("searchAgain");
    EXPECT_EQ(boxes.texts.size(), 2) << "and again for the next";
}

// Every entry can be scrolled into view whole, the widest too, wherever it
// sorts and whenever it came.
TEST_F(FinderDialogTest, TheListScrollsToItsWidestEntry)
{
    const std::string wide(79, 'W');
    const struct {
        const char* what;
        std::vector<std::pair<std::string, const char*>> replies;  // description, sender
    } rows[] = {
        {"the widest sorts first, a narrow one last", {{wide, "10.0.0.1"}, {"a", "10.0.0.9"}}},
        {"the widest comes last and sorts first", {{"a", "10.0.0.9"}, {wide, "10.0.0.1"}}},
        {"the widest sorts between", {{"a", "10.0.0.9"}, {"b", "10.0.0.1"}, {wide, "10.0.0.1"}}},
    };
    Open();
    for (const auto& row : rows) {
        Click("searchAgain");
        std::uint8_t host = 1;
        for (const auto& [description, sender] : row.replies) {
            std::array<std::uint8_t, 4> ip{10, 0, 0, 1};  // the static form from 10.0.0.1, else DHCP
            Deliver(Reply(ip, host++, description), sender);
        }
        int widest = 0;
        for (const QString& entry : Entries())
            widest = std::max(widest, List()->fontMetrics().horizontalAdvance(entry));
        QScrollBar* across = List()->horizontalScrollBar();
        // The list lays its rows out on the event loop's next turns.
        EXPECT_TRUE(QTest::qWaitFor([&] { return across->maximum() + List()->viewport()->width() >= widest; }, 2000))
            << row.what;
    }

    // The network column stays at the list's left edge as the rows scroll
    // sideways under it.
    Click("searchAgain");
    const auto reply = Reply({10, 0, 0, 1}, 1, wide);
    dialog->OnUnitReplyBy(reply.data(), int(reply.size()), Sender("10.0.0.1"), PrivateLan::InterfaceIndex(0));
    ASSERT_EQ(List()->item(0)->data(NetworkDelegate::NetworkRole).toString().left(5), "lan0 ");
    const auto* column = static_cast<NetworkDelegate*>(List()->itemDelegate());
    const QRect network(0, 0, NetworkDelegate::Margin + column->ColumnWidth(), List()->visualItemRect(List()->item(0)).height());
    QScrollBar* across = List()->horizontalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return across->maximum() > 0; }, 2000));
    const QImage atLeft = List()->viewport()->grab(network).toImage();
    across->setValue(across->maximum());
    EXPECT_EQ(List()->viewport()->grab(network).toImage(), atLeft) << "scrolled to the right end";
}

// One row per unit and network: a reply by a second interface is the unit
// on another network, a row of its own; by the same interface again it is
// the unit answering twice.
TEST_F(FinderDialogTest, OneRowPerUnitAndNetwork)
{
    const auto reply = Reply({10, 0, 0, 2}, 2, "unit");
    auto other = reply;
    other[40] ^= 1;  // a byte of the file name differs
    const struct {
        const char* what;
        std::vector<std::pair<const std::vector<std::uint8_t>*, unsigned>> replies;  // datagram, interface
        int rows;
    } rows[] = {
        {"by two interfaces", {{&reply, 5}, {&reply, 6}}, 2},
        {"twice by one interface", {{&reply, 5}, {&reply, 5}}, 1},
        {"other bytes by the same interface", {{&reply, 5}, {&other, 5}}, 1},
        {"by an interface not known, then by one", {{&reply, 0}, {&reply, 6}}, 2},
    };
    Open();
    for (const auto& row : rows) {
        Click("searchAgain");
        for (const auto& [datagram, arrival] : row.replies)
            dialog->OnUnitReplyBy(datagram->data(), int(datagram->size()), Sender("10.0.0.2"), arrival);
        EXPECT_EQ(List()->count(), row.rows) << row.what;
        EXPECT_EQ(dialog->RecordCopies(), row.rows) << row.what;
    }
}

// After a Set--> the unit just set is selected again when it answers, even
// when another unit answers first; a search the user starts selects the first.
TEST_F(FinderDialogTest, TheUnitSetIsSelectedAgain)
{
    lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--mac", "02:00:5E:00:00:21"});
    lan->AddUnit("10.77.0.30", {"--unit-ip", "10.77.0.30", "--mac", "02:00:5E:00:00:30"});
    Open();
    ASSERT_TRUE(WaitForEntries(2));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(List()->item(1)).center());
    ASSERT_EQ(Find<QLineEdit>("macAddress")->text(), "02-00-5E-00-00-30");
    Click("setButton");
    Deliver(Reply({10, 0, 0, 7}, 0x07, "answers first"), "10.0.0.7");  // before the unit just set
    EXPECT_TRUE(Selected().contains("02-00-5E-00-00-30")) << "the first reply is not selected in its place";
    ASSERT_TRUE(WaitForEntries(3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Selected().contains("02-00-5E-00-00-30"); }, 3000)) << Selected().toStdString();
    EXPECT_EQ(Find<QLineEdit>("macAddress")->text(), "02-00-5E-00-00-30");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, 3000));
    EXPECT_EQ(boxes.texts, QStringList{"The unit 02-00-5E-00-00-30 took the settings."});

    Click("searchAgain");
    Deliver(Reply({10, 0, 0, 7}, 0x07, "answers first"), "10.0.0.7");
    EXPECT_TRUE(Selected().contains("answers first")) << "a search of the user's selects the first reply";
}

// A unit that does not answer the search after its Set--> is not replaced
// by another: the dialog says so.
TEST_F(FinderDialogTest, AUnitSilentAfterItsSetIsSaid)
{
    Open();
    Deliver(Reply({10, 0, 0, 2}, 0x02, "soon silent"), "10.0.0.2");  // no unit behind it answers again
    ASSERT_EQ(List()->count(), 1);
    Click("setButton");
    Deliver(Reply({10, 0, 0, 3}, 0x03, "another"), "10.0.0.3");
    EXPECT_TRUE(Selected().contains("soon silent")) << "no other unit in its place";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, SetCheckWaitMs + 3000));
    EXPECT_EQ(boxes.texts, QStringList{"The unit 02-00-5E-00-00-02 has not answered yet, 5 seconds after the set.\n"
                                       "It may be rebooting, or it may now be on another network; press \"Search "
                                       "Again\" in a moment."});
}

// A unit whose network went down between the search and Set-->: nothing is
// sent, on no other network, and the dialog says why.
TEST_F(ThreeNetworks, ANetworkGoneBeforeSetSendsNothing)
{
    BackgroundProgram& unit = lan->AddUnit("10.78.0.2", {"--unit-ip", "10.78.0.2", "--trace"}, 1);
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    lan->SetUp(1, false);
    Click("setButton");
    EXPECT_EQ(boxes.texts, QStringList{FinderDialogModel::NetworkGoneText});
    lan->SetUp(1, true);
    EXPECT_EQ(SetsReceived(unit), 0);
}

// The TFTP File field shows control bytes and backslashes in a form it can
// read back: a field left alone sends the bytes the unit gave.
TEST_F(FinderDialogTest, TheTftpFileKeepsItsBytes)
{
    BackgroundProgram& unit =
        lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--trace", "--tftp-file", "a\x0B" "b\x1B\r\n\\\x85.bin"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    Click("advancedButton");
    EXPECT_EQ(Find<QLineEdit>("tftpFile")->text(), "a\\x0Bb\\x1B\\x0D\\x0A\\\\\\x85.bin");
    Click("setButton");
    const auto set = CapturedSet(unit, 1);
    ASSERT_EQ(set.size(), 153u);
    EXPECT_EQ(std::string(set.begin() + 32, set.begin() + 44), "a\x0B" "b\x1B\r\n\\\x85.bin");
    EXPECT_EQ(set[44], 0);
}

// Shift+F10 opens the context menu with About, as the Menu key does.
TEST_F(FinderDialogTest, ShiftF10OpensTheContextMenu)
{
    Open();
    Find("searchAgain")->setFocus();
    QString shown;
    QTimer::singleShot(200, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                shown += action->text();
            menu->close();
        }
    });
    QTest::keyClick(Find("searchAgain"), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(shown, "&About Cavrel...");
}

// Each unit of the table, set as a person does: its row clicked, the DNS
// field typed into, Set--> clicked. The dialog says what became of the set,
// marks the fields that differ, and shows the unit set again.
TEST_F(ThreeNetworks, EverySetIsCheckedWhole)
{
    for (const SetCheckRow& row : SetCheckRows()) {
        dialog.reset();
        lan.reset();
        lan = std::make_unique<PrivateLan>(3);
        boxes.texts.clear();
        boxes.icons.clear();
        std::vector<BackgroundProgram*> units;
        for (const SetCheckUnit& u : row.units) {
            std::vector<std::string> args = u.args;
            args.insert(args.end(), {"--mac", SetMac, "--trace"});
            units.push_back(&lan->AddUnit(u.address, args, u.lan));
        }
        Open();
        ASSERT_TRUE(WaitForEntries(int(units.size()))) << row.unit;
        const int target = RowOn(SetMacShown, "lan0 ");
        ASSERT_GE(target, 0) << row.unit;
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(List()->item(target)).center());
        ASSERT_EQ(Find<QLineEdit>("macAddress")->text(), SetMacShown) << row.unit;
        QTest::mouseClick(Find("dns"), Qt::LeftButton);  // selects the whole address
        Type(SetDns);
        Click("setButton");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, SetCheckWaitMs + 3000)) << row.unit;
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 2000)) << row.unit;
        EXPECT_EQ(boxes.texts, QStringList{QString::fromStdString(row.windowSays)}) << row.unit;
        const bool taken = row.windowSays.find("took") != std::string::npos;
        EXPECT_EQ(boxes.icons.front(), taken ? QMessageBox::Information : QMessageBox::Warning) << row.unit;
        QStringList marked, expected;
        for (const char* name : {"ipAddress", "networkMask", "gateway", "dns", "baudrate", "tftpFile", "trapMode",
                                 "bootDelay", "bootToApplication", "monitorPort", "tftpServer"})
            if (Find(name)->property("differs").toBool())
                marked << name;
        for (const char* name : row.marked)
            expected << name;
        EXPECT_EQ(marked, expected) << row.unit;
        EXPECT_EQ(Find<QLineEdit>("macAddress")->text(), SetMacShown) << row.unit;
        EXPECT_TRUE(List()->currentItem() &&
                    List()->currentItem()->data(NetworkDelegate::NetworkRole).toString().startsWith("lan0 "))
            << row.unit << ": the unit set is selected, on its network";
        for (std::size_t i = 0; i < units.size(); ++i)
            EXPECT_EQ(SetsReceived(*units[i]), row.setsHeard[i]) << row.unit << ", unit " << i;
        if (!expected.isEmpty()) {
            QTest::mouseClick(Find("gateway"), Qt::LeftButton);
            Type("1");
            EXPECT_FALSE(Find(row.marked[0])->property("differs").toBool()) << row.unit << ": an edit clears the marks";
        }
    }
}

// With unsent edits, selecting another unit, Search Again, Close, Esc and
// the window's close button ask first, No the default; No keeps the edits,
// the selection and the dialog. Return in a field is Set-->.
TEST_F(FinderDialogTest, UnsentEditsAreNeverLostWithoutAsking)
{
    BackgroundProgram& unit = lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--mac", "02:00:5E:00:00:21", "--trace"});
    lan->AddUnit("10.77.0.30", {"--unit-ip", "10.77.0.30", "--mac", "02:00:5E:00:00:30"});
    Open();
    ASSERT_TRUE(WaitForEntries(2));
    // The first row, whichever unit answered first (and was shown).
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(List()->item(0)).center());
    ASSERT_EQ(Find<QLineEdit>("macAddress")->text(), "02-00-5E-00-00-21");
    QTest::mouseClick(Find("gateway"), Qt::LeftButton);
    Type("10.77.0.1");
    const QString question = "Discard the changes to 02-00-5E-00-00-21?";
    const struct {
        const char* action;
        std::function<void()> act;
    } rows[] = {
        {"another row clicked",
         [&] { QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(List()->item(1)).center()); }},
        {"Search Again", [&] { Click("searchAgain"); }},
        {"Close", [&] { Click("closeButton"); }},
        {"Esc", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"the window's close button", [&] { dialog->close(); }},
    };
    for (const auto& row : rows) {
        boxes.questions.clear();
        row.act();
        // The window is active again once the question has gone.
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 2000)) << row.action;
        EXPECT_EQ(boxes.questions, QStringList{question}) << row.action;
        EXPECT_EQ(boxes.defaults, QStringList(boxes.defaults.size(), "No")) << row.action;
        EXPECT_TRUE(dialog->isVisible()) << row.action;
        EXPECT_EQ(Find<QLineEdit>("gateway")->text(), "10.77.0.1") << row.action;
        EXPECT_EQ(Selected().left(24), "MAC: [02-00-5E-00-00-21]") << row.action;
        EXPECT_EQ(List()->count(), 2) << row.action;
    }

    QTest::mouseClick(Find("dns"), Qt::LeftButton);
    Type("10.77.0.53");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    const auto set = CapturedSet(unit, 1);
    ASSERT_FALSE(set.empty()) << "Return in a field is Set-->";
    EXPECT_EQ(std::vector<int>(set.begin() + 5 + 12, set.begin() + 5 + 16), (std::vector<int>{10, 77, 0, 1}));
    EXPECT_EQ(std::vector<int>(set.begin() + 5 + 114, set.begin() + 5 + 118), (std::vector<int>{10, 77, 0, 53}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, SetCheckWaitMs + 3000));
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 2000));

    boxes.questions.clear();
    boxes.answerYes = true;
    QTest::mouseClick(Find("gateway"), Qt::LeftButton);
    Type("10.77.0.2");
    Click("closeButton");
    EXPECT_EQ(boxes.questions, QStringList{question});
    EXPECT_FALSE(dialog->isVisible()) << "Yes discards them, and the dialog ends";
}

// A drop onto an address field replaces the whole field, as a paste does;
// blanks typed or pasted around an address go when the field is left.
TEST_F(FinderDialogTest, ADropReplacesTheWholeAddress)
{
    lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    auto* ip = Find<IpAddressEdit>("ipAddress");
    QMimeData data;
    data.setText(" 10.0.0.9\n");
    const QPoint middle = ip->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ip, &enter);
    QDropEvent drop(QPointF(middle), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ip, &drop);
    EXPECT_EQ(ip->text(), "10.0.0.9");
    EXPECT_FALSE(ip->Marked());

    QTest::mouseClick(Find("gateway"), Qt::LeftButton);
    Type(" 10.77.0.1  ");
    EXPECT_FALSE(Find<IpAddressEdit>("gateway")->Marked()) << "blanks around are no part of the address";
    EXPECT_EQ(Find("gateway")->font(), Find("dns")->font()) << "marked on the way, in the dialog's font still";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(Find<QLineEdit>("gateway")->text(), "10.77.0.1");
}

// The TFTP File field is marked as typed when a set would refuse it.
TEST_F(FinderDialogTest, TheTftpFileIsMarkedAsTyped)
{
    Open();
    Click("advancedButton");
    auto* file = Find<QLineEdit>("tftpFile");
    for (const char* text : {"ab\\xZZ", "ab\\", "a\\x00bc"}) {
        QTest::mouseClick(file, Qt::LeftButton);
        QTest::keyClick(file, Qt::Key_A, Qt::ControlModifier);
        Type(text);
        EXPECT_TRUE(file->property("invalid").toBool()) << text;
        EXPECT_FALSE(file->toolTip().isEmpty()) << text;
    }
    QTest::keyClick(file, Qt::Key_A, Qt::ControlModifier);
    Type("a\\x1Bb.bin");
    EXPECT_FALSE(file->property("invalid").toBool());
}

}  // namespace
