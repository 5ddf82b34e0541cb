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
#include <QScrollBar>
#include <arpa/inet.h>
#include <chrono>
#include <sstream>
#include <thread>

#include "finder/dialog/ip_address_edit.h"
#include "finder/dialog/unit_finder_dlg.h"
#include "finder/dialog/latin1_validator.h"
#include "tests/support/cut_texts.h"
#include "tests/support/private_lan.h"
#include "tests/support/qt_print.h"
#include "tests/support/process.h"
#include "tests/support/udp_endpoint.h"
#include "finder/discovery/discovery_format.h"
#include "unitsim/discovery_responder.h"

namespace {

// Closes every message box as it opens and keeps what it said. With a
// condition set, a box stays open until it holds (or 5 s have passed).
class MessageBoxes {
public:
    MessageBoxes()
    {
        // A modal box runs its own event loop inside the call that opened it, and this timer keeps
        // firing there. That is how a box gets closed while the test is still waiting inside a
        // click. Modal dialogs that are not a QMessageBox are left alone.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // The clock starts at the first tick that finds the box and is invalidated when
                // the box closes, so the next box gets its own 5 s. The limit keeps a condition
                // that never holds from hanging the test.
                if (!openSince_.isValid())
                    openSince_.start();
                if (keepOpenUntil && !keepOpenUntil() && openSince_.elapsed() < 5000)
                    return;
                openSince_.invalidate();
                texts.push_back(box->text());
                titles.push_back(box->windowTitle());
                box->accept();
            }
        });
        timer_.start(10);
    }
    QStringList texts;
    QStringList titles;
    std::function<bool()> keepOpenUntil;

private:
    QTimer timer_;
    QElapsedTimer openSince_;
};

// Stands for the source address a socket would report. It shapes the entry: when it equals the
// record's IpAddress the static form is listed, otherwise the DHCP form, which shows this address
// after "DHCP:".
sockaddr_in Sender(const char* address)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(20034);
    inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

// A reply from a unit whose IpAddress is `ip` and whose last MAC byte is `mac`.
std::vector<std::uint8_t> Reply(const std::array<std::uint8_t, 4>& ip, std::uint8_t mac, const std::string& description)
{
    // The default settings supply the other five MAC bytes, which the entries show as
    // 02-00-5E-00-00. The file name carries the last byte in decimal, so 0xB0 gives "file-176" and
    // a test can tell from the controls whose record is loaded.
    UnitRecordSettings s;
    std::copy(ip.begin(), ip.end(), s.ip);
    s.mac[5] = mac;
    s.tftpFile = "file-" + std::to_string(mac);
    return DiscoveryResponder::ReplyDatagram({BuildUnitRecord(s), description}, ReplyFault::None);
}

class UnitFinderDlgTest : public ::testing::Test {
protected:
    // The LAN is made here and not in a constructor because Lans() is virtual: a call from the
    // base constructor would not reach the override of a derived fixture.
    void SetUp() override { lan = std::make_unique<PrivateLan>(Lans()); }
    virtual int Lans() const { return 1; }

    // The first search goes out as the dialog opens, so a test that wants its simulated units
    // found by that search adds them before calling this.
    void Open()
    {
        dialog = std::make_unique<CUnitFinderDlg>();
        // Replaces the opening of a browser: the address is only recorded, and the tests read it
        // from opened.
        dialog->OpenUrl = [this](const QUrl& url) { opened.push_back(url); };
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    // Hands the datagram straight to the dialog's handler, past the socket. The call is
    // synchronous, so a test can look at the list on the next line without waiting.
    void Deliver(const std::vector<std::uint8_t>& datagram, const char* sender)
    {
        dialog->OnUnitReply(datagram.data(), int(datagram.size()), Sender(sender));
    }

    template <typename T = QWidget>
    T* Find(const char* name)
    {
        // Widgets are found by object name and type, so renaming one in the dialog breaks the
        // tests that use it. The check is an EXPECT because an ASSERT cannot be used in a function
        // that returns a value.
        T* w = dialog->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The button's handler runs before this returns, including a message box it opens, which the
    // fixture's timer closes.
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
    // Returns as soon as the count is n, so it cannot show that no further entry follows. Tests
    // that need this wait a little longer and count again.
    bool WaitForEntries(int n) { return QTest::qWaitFor([&] { return List()->count() == n; }, 5000); }
    // One more distinct unit than the list holds.
    void FillTheList()
    {
        // The index is spread over the last two address bytes: 300 gives 10.1.1.44. The last MAC
        // byte repeats after 256 units, so it is the address that keeps the units distinct. The
        // bound is inclusive, which makes one reply more than the limit.
        for (int i = 0; i <= CUnitFinderDlg::MaxListedUnits; ++i)
            Deliver(Reply({10, 1, std::uint8_t(i >> 8), std::uint8_t(i)}, std::uint8_t(i), "unit"), "10.0.0.3");
    }

    // Members are destroyed in reverse order: the box closer first, then the dialog, and the
    // network last, so the dialog is gone before the LAN it searched.
    std::unique_ptr<PrivateLan> lan;
    std::unique_ptr<CUnitFinderDlg> dialog;
    std::vector<QUrl> opened;
    MessageBoxes boxes;
};

TEST_F(UnitFinderDlgTest, StartsInTheBasicViewAndListsTheUnitsThatAnswer)
{
    lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--mac", "00:50:C2:4A:10:21", "--description", "press"});
    lan->AddUnit("10.77.0.22", {"--mac", "00:50:C2:4A:10:22", "--description", "spare"});
    Open();
    ASSERT_TRUE(WaitForEntries(2)) << "the first search went out when the dialog opened";
    EXPECT_EQ(Entries(), (QStringList{"MAC: [00-50-C2-4A-10-21]    IP:10.77.0.21 press",
                                      "MAC:[00-50-C2-4A-10-22] IP:0.0.0.0 DHCP:10.77.0.22 spare"}));
    // Either unit may answer first, so the test does not name the selected one. It checks that the
    // MAC in the controls belongs to the selected entry; the file name and baud rate below are the
    // same for both units.
    EXPECT_FALSE(Selected().isEmpty());
    EXPECT_TRUE(Selected().contains(Find<QLineEdit>("macAddress")->text())) << "the selected unit fills the controls";
    EXPECT_EQ(Find<QLineEdit>("tftpFile")->text(), "kv19.bin");
    EXPECT_EQ(Find<QComboBox>("baudrate")->currentText(), "115200");
    EXPECT_EQ(dialog->RecordCopies(), 2);
}

TEST_F(UnitFinderDlgTest, OnlyTheFirstReplyIsSelectedAndTheListIsSorted)
{
    Open();
    Deliver(Reply({10, 0, 0, 2}, 0xB0, "second"), "10.0.0.2");
    const QString first = Selected();
    EXPECT_EQ(first, "MAC: [02-00-5E-00-00-B0]    IP:10.0.0.2 second");
    EXPECT_EQ(Find<QLineEdit>("tftpFile")->text(), "file-176");
    // A marker: if a later reply loaded its record into the controls, this text would be
    // overwritten.
    Find<QLineEdit>("tftpFile")->setText("edited");

    Deliver(Reply({10, 0, 0, 1}, 0xA0, "first"), "10.0.0.1");      // sorts before the selected one
    Deliver(Reply({0, 0, 0, 0}, 0xC0, "dhcp"), "10.0.0.3");
    Deliver(Reply({10, 0, 0, 1}, 0xA0, "first"), "10.0.0.1");      // the same unit twice: listed twice
    Deliver(SearchRequest(), "10.0.0.9");                          // a request: no entry
    // The record starts at byte 5 of the datagram, so byte 8 is byte 3 of the record. A record is
    // 148 bytes long, so a Length of 100 does not fit and no entry may appear.
    auto malformed = Reply({10, 0, 0, 4}, 0xD0, "bad");
    malformed[8] = 100;                                             // Length 100
    Deliver(malformed, "10.0.0.4");

    // The static form sorts before the DHCP form whatever the MAC, because after "MAC:" it has a
    // space, which comes before "[". Among static entries the MAC decides, A0 before B0.
    EXPECT_EQ(Entries(), (QStringList{"MAC: [02-00-5E-00-00-A0]    IP:10.0.0.1 first",
                                      "MAC: [02-00-5E-00-00-A0]    IP:10.0.0.1 first", first,
                                      "MAC:[02-00-5E-00-00-C0] IP:0.0.0.0 DHCP:10.0.0.3 dhcp"}));
    EXPECT_EQ(Selected(), first);
    EXPECT_EQ(Find<QLineEdit>("tftpFile")->text(), "edited") << "later replies leave the controls alone";

    List()->setCurrentRow(3);  // the user selects the DHCP-form unit
    EXPECT_EQ(Find<QLineEdit>("macAddress")->text(), "02-00-5E-00-00-C0");
    Click("launchWebpage");
    List()->setCurrentRow(0);
    Click("launchWebpage");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString(), "http://10.0.0.3");
    EXPECT_EQ(opened[1].toString(), "http://10.0.0.1");
}

TEST_F(UnitFinderDlgTest, TheListSortsWithoutRegardToCase)
{
    Open();
    // MAC and address are the same in the three replies, so the description alone decides the
    // order. By character code "Banana" would come first, since capitals precede small letters.
    Deliver(Reply({10, 0, 0, 2}, 0xB0, "Banana"), "10.0.0.2");
    Deliver(Reply({10, 0, 0, 2}, 0xB0, "apple"), "10.0.0.2");
    Deliver(Reply({10, 0, 0, 2}, 0xB0, "cherry"), "10.0.0.2");
    EXPECT_EQ(Entries(), (QStringList{"MAC: [02-00-5E-00-00-B0]    IP:10.0.0.2 apple",
                                      "MAC: [02-00-5E-00-00-B0]    IP:10.0.0.2 Banana",
                                      "MAC: [02-00-5E-00-00-B0]    IP:10.0.0.2 cherry"}));

    // The selection stays on a listed unit: a Ctrl+click cannot take it away.
    const QString selected = Selected();
    const int row = List()->currentRow();
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list widget around it.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      List()->visualItemRect(List()->item(row)).center());
    EXPECT_EQ(Selected(), selected);
}

TEST_F(UnitFinderDlgTest, CombosTakeWhatIsTyped)
{
    Open();
    auto* baud = Find<QComboBox>("baudrate");
    baud->clearEditText();
    // An editable QComboBox completes inline by default, so a single typed digit could turn into a
    // whole item from the list and be sent as such.
    QTest::keyClicks(baud, "1");
    EXPECT_EQ(baud->currentText(), "1") << "no item is completed from the typing";
}

TEST_F(UnitFinderDlgTest, AboutBox)
{
    Open();
    QString title, version;
    // OnAbout does not return until its dialog is closed, so reading and closing it must be
    // scheduled beforehand. The dialog must not be a QMessageBox: the fixture's 10 ms timer would
    // close it before these 50 ms are over, and both strings would stay empty.
    QTimer::singleShot(50, [&] {
        if (auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            title = about->windowTitle();
            for (auto* label : about->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    version = label->text();
            about->accept();
        }
    });
    dialog->OnAbout();
    EXPECT_EQ(title, "About Cavrel");
    EXPECT_EQ(version, "Cavrel Version 1.1");
}

TEST_F(UnitFinderDlgTest, AWebPageIsNeverOneTheDescriptionNames)
{
    Open();
    Deliver(Reply({10, 0, 0, 5}, 0x05, "x DHCP:attacker.example/phish"), "10.0.0.5");
    Click("launchWebpage");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), "http://10.0.0.5");
}

TEST_F(UnitFinderDlgTest, SetSendsTheEditedRecordAndSearchesAgain)
{
    BackgroundProgram& unit = lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--trace"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    Click("advancedButton");
    // The name field has 80 bytes and the last one is kept zero, so 79 of these 100 characters
    // arrive at the unit.
    Find<QLineEdit>("tftpFile")->setText(QString(100, 'n'));
    // The number at the front is taken and the rest ignored, so 9600 is sent.
    Find<QComboBox>("baudrate")->setEditText("9600 baud");
    Find<QComboBox>("monitorPort")->setEditText("uart 1");
    Find<QComboBox>("trapMode")->setEditText("Quiet Reboot");
    Find<QLineEdit>("bootDelay")->setText(" 12 ");
    Find<IpAddressEdit>("dns")->SetOctets({10, 77, 0, 1});
    Find<IpAddressEdit>("networkMask")->findChild<QLineEdit*>("octet1")->clear();  // a blank field is 0
    Click("setButton");
    // 153 bytes are the 5 leading bytes and the 148-byte record.
    EXPECT_NE(unit.WaitForLine("set request of 153 bytes, applied"), "");
    EXPECT_EQ(List()->count(), 0) << "the list is emptied at once";

    ASSERT_TRUE(WaitForEntries(1)) << "and refilled by the new search";
    // The list was emptied, so the next reply counts as the first again: it is selected and its
    // record fills the controls. The values checked from here on are those the unit stored, not
    // what was left standing in the fields.
    EXPECT_EQ(Find<QLineEdit>("tftpFile")->text(), QString(79, 'n'));
    EXPECT_EQ(Find<QComboBox>("baudrate")->currentText(), "9600");
    EXPECT_EQ(Find<QComboBox>("monitorPort")->currentText(), "Uart 0") << "\"uart 1\" in the wrong case sends 0";
    EXPECT_EQ(Find<QComboBox>("trapMode")->currentText(), "Quiet Reboot");
    EXPECT_EQ(Find<QLineEdit>("bootDelay")->text(), "12");
    EXPECT_EQ(Find<IpAddressEdit>("dns")->Octets(), (std::array<std::uint8_t, 4>{10, 77, 0, 1}));
    EXPECT_EQ(Find<IpAddressEdit>("networkMask")->Octets(), (std::array<std::uint8_t, 4>{0, 255, 255, 0}));
}

TEST_F(UnitFinderDlgTest, RepliesAreListedWhileAMessageBoxIsOpen)
{
    lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    Click("searchAgain");  // empties the list; the reply comes while the box below is open
    bool listedWhileOpen = false;
    // Assigns and returns in one expression: the box stays open until the reply is listed, and the
    // flag keeps the last result. Without the 5 s limit in MessageBoxes, a dialog that listed
    // nothing during the box would block here.
    boxes.keepOpenUntil = [&] { return listedWhileOpen = List()->count() == 1; };
    // The search just emptied the list, so nothing is selected and the handler opens the message
    // box instead of sending.
    Click("setButton");
    EXPECT_EQ(boxes.texts, QStringList{CUnitFinderDlg::SelectUnitText});
    EXPECT_TRUE(listedWhileOpen);
    EXPECT_FALSE(Selected().isEmpty()) << "the first reply is selected and loaded";
}

TEST_F(UnitFinderDlgTest, BootToApplicationOfTwoGoesBackUnchanged)
{
    BackgroundProgram& unit = lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--boot-to-app", "2", "--trace"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    // The record's 2 is shown as partly checked. Qt numbers its states differently, with
    // PartiallyChecked as 1 and Checked as 2, so the value must be mapped in both directions; a
    // plain cast would show this unit as checked.
    EXPECT_EQ(Find<QCheckBox>("bootToApplication")->checkState(), Qt::PartiallyChecked);
    Click("setButton");
    EXPECT_NE(unit.WaitForLine("applied"), "");
    ASSERT_TRUE(WaitForEntries(1));
    EXPECT_EQ(Find<QCheckBox>("bootToApplication")->checkState(), Qt::PartiallyChecked);
}

TEST_F(UnitFinderDlgTest, SetRequestCarriesTheWholeRecordWithByte106Cleared)
{
    // A file name filling all 80 bytes: selection clears the last one.
    lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--tftp-file", std::string(80, 'x')});
    // The relayed copies arrive at this loopback port, so the endpoint is bound before the dialog
    // opens and sends anything.
    UdpEndpoint relay("127.0.0.1", 20035);
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    EXPECT_EQ(Find<QLineEdit>("tftpFile")->text(), QString(79, 'x'));
    Click("setButton");
    std::vector<std::uint8_t> set;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Other datagrams may be relayed as well, so the set request is picked out by its first
        // five bytes. The size check comes first because the string is built from that many bytes.
        for (const auto& d : relay.Collect())
            if (d.size() > 5 && std::string(d.begin(), d.begin() + 5) == "ZEPHW")
                set = d;
        return !set.empty();
    }, 5000)) << "the finder's own broadcast comes back and is relayed";
    // The request is 5 leading bytes and the 148-byte record; the relayed copy has 4 more bytes at
    // the end, which the next line cuts off.
    ASSERT_EQ(set.size(), 5 + 148 + 4u);
    const std::vector<std::uint8_t> record(set.begin() + 5, set.end() - 4);
    EXPECT_EQ(record[106], 0);
    // The name field is bytes 27 to 106 of the record: 79 characters up to byte 105, then the
    // cleared byte 106. The MAC follows at 0x6B, which is 107.
    EXPECT_EQ(std::string(record.begin() + 27, record.begin() + 106), std::string(79, 'x'));
    EXPECT_EQ(record[0x6B], 0x02) << "the unit's own MAC";
    // The simulated unit fills its last 30 bytes with a rising pattern, 0xA0 at byte 118 up to
    // 0xBD at byte 147. A dialog that rebuilt the record from its controls alone would lose it.
    for (std::size_t i = 118; i < 148; ++i)
        EXPECT_EQ(record[i], std::uint8_t(0xA0 + i - 118)) << "the tail goes back as it came";
}

TEST_F(UnitFinderDlgTest, AFailedTakeKeepsTheFieldsAfterTheBadOneAndStillSends)
{
    BackgroundProgram& unit = lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--trace"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    // The fields are taken in a fixed order and the taking stops at the first refused one. So 9600
    // is already in the record, the boot delay keeps the unit's 3, and "Uart 1" is not read,
    // although the request is still sent.
    Find<QComboBox>("baudrate")->setEditText("9600");      // taken before the boot delay
    Find<QLineEdit>("bootDelay")->setText("300");          // refused
    Find<QComboBox>("monitorPort")->setEditText("Uart 1"); // after it: keeps its old value
    Click("setButton");
    EXPECT_EQ(boxes.texts, QStringList{"Please enter an integer between 0 and 255."});
    EXPECT_NE(unit.WaitForLine("applied"), "") << "the handler goes on and sends";
    ASSERT_TRUE(WaitForEntries(1));
    EXPECT_EQ(Find<QComboBox>("baudrate")->currentText(), "9600");
    EXPECT_EQ(Find<QLineEdit>("bootDelay")->text(), "3");
    EXPECT_EQ(Find<QComboBox>("monitorPort")->currentText(), "Uart 0");
}

TEST_F(UnitFinderDlgTest, BootToApplicationOutOfRangeLoadsAndGoesBackAsZero)
{
    BackgroundProgram& unit = lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--boot-to-app", "7", "--trace"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    // 7 has no check state of its own and is shown as unchecked; it must not end up in the partly
    // checked state that stands for 2.
    EXPECT_EQ(Find<QCheckBox>("bootToApplication")->checkState(), Qt::Unchecked);
    Click("setButton");
    EXPECT_NE(unit.WaitForLine("applied"), "");
    ASSERT_TRUE(WaitForEntries(1));
    EXPECT_EQ(Find<QCheckBox>("bootToApplication")->checkState(), Qt::Unchecked);
}

TEST_F(UnitFinderDlgTest, SearchAgainRefillsWithoutAccumulatingCopies)
{
    // One program plays three units here, so three replies come to each search.
    lan->AddUnit("10.77.0.21", {"--units", "3", "--unit-ip", "10.77.1.1"});
    Open();
    ASSERT_TRUE(WaitForEntries(3));
    for (int round = 0; round < 3; ++round) {
        QTest::qWait(100);  // every reply in: the controls are the user's again
        Find<QLineEdit>("tftpFile")->setText("kept");
        Click("searchAgain");
        EXPECT_EQ(List()->count(), 0);
        // This has to be checked before waiting for the entries: the first reply to the new search
        // is selected and loads its own file name over "kept".
        EXPECT_EQ(Find<QLineEdit>("tftpFile")->text(), "kept") << "the controls keep what they show";
        ASSERT_TRUE(WaitForEntries(3));
    }
    QTest::qWait(200);
    EXPECT_EQ(List()->count(), 3);
    // Opening and three rounds make four searches with three replies each. If the copies of
    // earlier searches were kept, this would be 12.
    EXPECT_EQ(dialog->RecordCopies(), 3);
}

TEST_F(UnitFinderDlgTest, BootDelayIsCheckedWhenTheFieldsAreTaken)
{
    Open();
    Click("advancedButton");
    auto* delay = Find<QLineEdit>("bootDelay");
    for (const char* bad : {"300", "12a", "-1", ""}) {
        delay->setText(bad);
        // The focus starts in another field, so the check below shows that the refusal moved it to
        // the boot delay. Return in a line edit passes on to the dialog, which then takes the
        // fields.
        Find<QLineEdit>("tftpFile")->setFocus();
        QTest::keyClick(Find<QLineEdit>("tftpFile"), Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible()) << bad;
        ASSERT_FALSE(boxes.texts.isEmpty()) << bad;
        EXPECT_EQ(boxes.texts.last(), "Please enter an integer between 0 and 255.");
        EXPECT_EQ(boxes.titles.last(), "unit_finder_dlg_test") << "captioned with the program file's name";
        EXPECT_EQ(dialog->focusWidget(), delay) << bad;
        EXPECT_EQ(delay->selectedText(), QString(bad));
    }
    // Spaces around the number are accepted, so this time the fields are taken and the dialog
    // closes.
    delay->setText(" 12 ");
    QTest::keyClick(Find<QLineEdit>("tftpFile"), Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(UnitFinderDlgTest, ViewsAndMessagesWithoutASelection)
{
    Open();
    EXPECT_FALSE(dialog->AdvancedShown());
    EXPECT_TRUE(Find("advancedButton")->isVisibleTo(dialog.get()));
    EXPECT_EQ(Find<QCheckBox>("bootToApplication")->checkState(), Qt::Checked);
    EXPECT_EQ(Find<QLineEdit>("bootDelay")->text(), "0");
    EXPECT_EQ(Find<QLineEdit>("tftpFile")->text(), "");
    EXPECT_EQ(Find<QComboBox>("baudrate")->currentText(), "");
    // The geometry holds position and size, so comparing it later catches a window that moved as
    // well as one with the wrong height.
    const QRect basic = dialog->geometry();
    Click("advancedButton");
    EXPECT_TRUE(dialog->AdvancedShown());
    EXPECT_GT(dialog->height(), basic.height());
    EXPECT_FALSE(Find("advancedButton")->isVisibleTo(dialog.get()));
    Click("basicButton");
    EXPECT_EQ(dialog->geometry(), basic) << "back to exactly its former height, same corner";

    Click("setButton");
    Click("launchWebpage");
    EXPECT_EQ(boxes.texts, (QStringList{CUnitFinderDlg::SelectUnitText, CUnitFinderDlg::SelectUnitText}));
    EXPECT_TRUE(opened.empty());

    // Enter on a push button clicks it rather than ending the dialog.
    Deliver(Reply({10, 0, 0, 2}, 0xB0, "x"), "10.0.0.2");
    // With the focus on a push button, Return must run that button's search. The unit delivered
    // just before makes this visible, since a search empties the list.
    Find("searchAgain")->setFocus();
    QTest::keyClick(Find("searchAgain"), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(List()->count(), 0) << "\"&Search Again\" ran";
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(UnitFinderDlgTest, ASecondFinderCannotBindThePort)
{
    std::string reason;
    // The first finder must still be alive when the second is made, because it holds the port. The
    // second reports the failure through the callback it was given.
    CUnitFinderDlg first;
    CUnitFinderDlg second(nullptr, [&](const std::string& why) { reason = why; });
    EXPECT_NE(reason.find("bind"), std::string::npos);
}

// The n-th set request (counted from 1) that a unit started with --trace
// captured, as the bytes that arrived; empty when none came within 5 s.
std::vector<std::uint8_t> CapturedSet(BackgroundProgram& unit, int n)
{
    // Fifty rounds that read for up to 100 ms each make the 5 s. The output keeps growing over the
    // unit's life and is split afresh in each round, which is why requests are counted from its
    // start and callers raise n with each set.
    for (int wait = 0; wait < 50; ++wait) {
        std::vector<std::string> sets;
        for (const std::string& line : SplitLines(unit.Output()))
            if (line.rfind("set request of", 0) == 0)
                sets.push_back(line);
        if (int(sets.size()) >= n) {
            std::vector<std::uint8_t> bytes;
            // The bytes stand after the line's first colon. Without a colon, npos + 1 wraps to 0
            // and parsing starts at the line's beginning, where "set" is no hex number, so the
            // result is empty.
            std::istringstream hex(sets[std::size_t(n) - 1].substr(sets[std::size_t(n) - 1].find(':') + 1));
            // Reads into an unsigned because extracting into an 8-bit type would take a single
            // character instead of a hex number.
            for (unsigned byte; hex >> std::hex >> byte;)
                bytes.push_back(std::uint8_t(byte));
            return bytes;
        }
        unit.ReadAvailable(100);
    }
    return {};
}

// Types as a person does: each key goes to whichever field has the focus;
// a character with no key of its own comes as the text of an unknown key, as
// from a compose key or an input method.
void Type(const QString& keys)
{
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // A character beyond U+FFFF takes two QChars and must go out as one key event. The index
        // then skips the second half, so the loop does not send it again by itself.
        const QString key = keys.mid(i, keys[i].isHighSurrogate() ? 2 : 1);
        i += key.size() - 1;
        // The focus widget is asked for anew at each key, since an address field may pass the
        // focus on after a dot or a third digit.
        if (key[0].unicode() < 0x80)
            QTest::keyClick(QApplication::focusWidget(), key[0].toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, key, Qt::NoModifier);
    }
}

QStringList Shown(IpAddressEdit* address)
{
    QStringList fields;
    // Collects the texts and not the numbers, so a blank field would differ from one that shows 0.
    for (int i = 1; i <= 4; ++i)
        fields << address->findChild<QLineEdit*>(QString("octet%1").arg(i))->text();
    return fields;
}

// Typed into the GateWay control and sent with "Set-->": what the fields
// show is what the unit receives.
TEST_F(UnitFinderDlgTest, AnAddressTypedIsTheAddressSent)
{
    BackgroundProgram& unit = lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--trace"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    auto* gateway = Find<IpAddressEdit>("gateway");
    auto field = [&](int i) { return gateway->findChild<QLineEdit*>(QString("octet%1").arg(i)); };
    auto startIn = [&](int i) {  // click into a field and select what it holds
        QTest::mouseClick(field(i), Qt::LeftButton);
        QTest::keyClick(field(i), Qt::Key_A, Qt::ControlModifier);
    };
    using Octets = std::array<std::uint8_t, 4>;
    const struct Row {
        const char* what;
        Octets before;
        std::function<void()> keys;
        QStringList shown;
    } rows[] = {
        {"a mask", {0, 0, 0, 0}, [&] { startIn(1); Type("255.255.255.0"); }, {"255", "255", "255", "0"}},
        {"over old values", {9, 9, 9, 9}, [&] { startIn(1); Type("192.168.100.254"); },
         {"192", "168", "100", "254"}},
        {"short fields", {0, 0, 0, 0}, [&] { startIn(1); Type("10.0.0.1"); }, {"10", "0", "0", "1"}},
        {"two dots", {0, 0, 0, 0}, [&] { startIn(1); Type("1..2"); }, {"1", "0", "2", "0"}},
        {"above 255", {0, 0, 0, 0}, [&] { startIn(1); Type("300"); }, {"255", "0", "0", "0"}},
        {"backspace across fields", {0, 0, 0, 0},
         [&] {
             // After "12.3" the three backspaces leave 1 in the first field and nothing in the
             // second. The dot then moves on again and the 7 lands in the second field: 1.7.0.0.
             startIn(1);
             Type("12.3");
             for (int i = 0; i < 3; ++i)  // the 3, back into the first field, the 2
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
             Type(".7");
         },
         {"1", "7", "0", "0"}},
        {"arrows across fields", {0, 0, 0, 0},
         [&] {
             // The 4 replaces the second field's 0. The cursor then crosses into the first field,
             // where 0 becomes 8, and comes back in front of the 4, so the typed 2 makes 24.
             startIn(2);
             Type("4");
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);  // over the edge into the first field
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
             Type("8");
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);  // over the edge into the second
             Type("2");
         },
         {"8", "24", "0", "0"}},
        {"a pasted address", {0, 0, 0, 0},
         [&] {
             // The paste goes into the third field, yet a whole address fills the four fields from
             // the first one on.
             QApplication::clipboard()->setText("172.16.5.9");
             startIn(3);
             QTest::keyClick(field(3), Qt::Key_V, Qt::ControlModifier);
         },
         {"172", "16", "5", "9"}},
    };
    int sets = 0;
    for (const Row& row : rows) {
        // Set directly and not typed, so each row starts from known values in place of those the
        // last reply loaded.
        gateway->SetOctets(row.before);
        row.keys();
        EXPECT_EQ(Shown(gateway), row.shown) << row.what;
        Click("setButton");
        const auto set = CapturedSet(unit, ++sets);
        // The gateway is read from bytes 17 to 20, so at least 21 must be there. Byte 17 of the
        // request is byte 12 of the record.
        ASSERT_GE(set.size(), 21u) << row.what;
        const QStringList sent = {QString::number(set[17]), QString::number(set[18]), QString::number(set[19]),
                                  QString::number(set[20])};
        EXPECT_EQ(sent, row.shown) << row.what;
        // The set emptied the list and started a search. The next row must wait for the reply:
        // without a selected unit nothing is sent, and a reply arriving later would load its
        // gateway over the keys just typed.
        ASSERT_TRUE(WaitForEntries(1)) << row.what;
    }
}

TEST_F(UnitFinderDlgTest, AValueAbove255IsCorrectedWithATip)
{
    Open();
    auto* mask = Find<IpAddressEdit>("networkMask");
    auto* second = mask->findChild<QLineEdit*>("octet2");
    QTest::mouseClick(second, Qt::LeftButton);
    // Two digits cannot exceed 255, so no tip is due yet. The third makes 999, which is replaced
    // by 255, while the tip names the value as typed.
    Type("99");
    EXPECT_FALSE(QToolTip::isVisible());
    Type("9");
    EXPECT_EQ(Shown(mask)[1], "255");
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), IpAddressEdit::CorrectionText("999"));
    EXPECT_EQ(QApplication::focusWidget(), mask->findChild<QLineEdit*>("octet3")) << "three digits move on";
}

// Whatever control characters a description holds, every reply is one row,
// and the row under the mouse selects the unit that sent it.
TEST_F(UnitFinderDlgTest, EveryReplyIsOneRow)
{
    // Through the real socket: a unit whose description forges another's entry.
    lan->AddUnit("10.77.0.30", {"--unit-ip", "10.77.0.30", "--mac", "02:00:5E:00:00:30", "--description",
                                "first\nMAC: [02-00-5E-00-00-99]    IP:10.77.0.99 forged"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    // Leaves time for a second row to show up, in case the line feed split the entry. It is shown
    // as the visible symbol U+240A instead.
    QTest::qWait(200);
    ASSERT_EQ(List()->count(), 1);
    EXPECT_EQ(Entries().first(),
              QString::fromUtf8("MAC: [02-00-5E-00-00-30]    IP:10.77.0.30 first\u240AMAC: [02-00-5E-00-00-99]    "
                                "IP:10.77.0.99 forged"));

    const char controls[] = {'\n', '\r', '\t', '\v', '\f', '\x01', '\x1B', '\x1F', '\x7F'};
    std::uint8_t mac = 0x40;
    for (const char c : controls) {
        Deliver(Reply({10, 0, 0, mac}, mac, std::string("unit") + c + "MAC: [02-00-5E-00-00-99] forged"),
                QString("10.0.0.%1").arg(mac).toLatin1().constData());
        ++mac;
    }
    // One row from the real unit and nine from the loop. sizeof counts the characters because each
    // is one byte.
    ASSERT_EQ(List()->count(), 1 + int(sizeof controls));
    const int rowHeight = List()->visualItemRect(List()->item(0)).height();
    for (int i = 0; i < List()->count(); ++i) {
        const QString text = List()->item(i)->text();
        for (const QChar ch : text)
            EXPECT_TRUE(ch.unicode() >= 0x20 && ch.unicode() != 0x7F) << text.toStdString();
        EXPECT_EQ(List()->visualItemRect(List()->item(i)).height(), rowHeight) << "one line: " << text.toStdString();

        // An item outside the visible part has a rectangle outside the viewport, and a click there
        // would hit no row.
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
TEST_F(UnitFinderDlgTest, OnlyEightBitTextIsTakenAndSent)
{
    BackgroundProgram& unit = lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--trace"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
    Click("advancedButton");
    // Selecting the old text first makes the typing replace it, so the checks below see what was
    // typed and nothing left over.
    auto typeInto = [&](QWidget* w, const QString& text) {
        QTest::mouseClick(w, Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        Type(text);
    };
    auto* file = Find<QLineEdit>("tftpFile");
    typeInto(file, QString::fromUtf8("fïlé€ł.bin"));
    EXPECT_EQ(file->text(), QString::fromUtf8("fïlé.bin"));
    EXPECT_TRUE(QToolTip::isVisible());
    // Both the euro sign and the crossed l were refused, one key at a time; the tip shown is the
    // one for the last.
    EXPECT_EQ(QToolTip::text(), Latin1Validator::RefusalText(QString::fromUtf8("ł")));

    typeInto(Find<QComboBox>("baudrate"), QString::fromUtf8("96€00"));
    typeInto(Find<QComboBox>("trapMode"), QString::fromUtf8("Ha€lt"));
    QApplication::clipboard()->setText(QString::fromUtf8("Uart 1 ✓"));
    // The text typed here is the same as the start of the clipboard's. If the paste were trimmed
    // to its 8-bit part instead of refused, the control would hold more than "Uart 1".
    typeInto(Find<QComboBox>("monitorPort"), "Uart 1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);  // refused whole
    EXPECT_EQ(Find<QComboBox>("baudrate")->currentText(), "9600");
    EXPECT_EQ(Find<QComboBox>("trapMode")->currentText(), "Halt");
    EXPECT_EQ(Find<QComboBox>("monitorPort")->currentText(), "Uart 1");

    Click("setButton");
    const auto set = CapturedSet(unit, 1);
    ASSERT_EQ(set.size(), 153u);
    // The name starts at byte 32, which is byte 27 of the record, and each character is one byte,
    // so the eight of them end at byte 39 and the zero follows at 40.
    EXPECT_EQ(std::string(set.begin() + 32, set.begin() + 40), "f\xEFl\xE9.bin");
    EXPECT_EQ(set[40], 0);
    // The baud rate is four bytes with the highest first: 9600 is 0x2580 and arrives as 00 00 25
    // 80.
    EXPECT_EQ((set[25] << 24 | set[26] << 16 | set[27] << 8 | set[28]), 9600);
    EXPECT_EQ(set[31], 1) << "Halt";
    EXPECT_EQ(set[118], 1) << "Uart 1";
}

// Every text of the dialog is whole, in both views, here and with
// QT_SCALE_FACTOR=2 (see CMakeLists.txt), the note of a full list included.
TEST_F(UnitFinderDlgTest, TextsFit)
{
    Open();
    // The record's address differs from the sender's, so the entry takes the form that shows both.
    Deliver(Reply({255, 255, 255, 255}, 0xFF, "x"), "10.0.0.2");  // the widest addresses
    // Compared with an empty list and not by its count, so a failure prints the texts that are
    // cut.
    EXPECT_EQ(CutTexts(dialog.get()), QStringList()) << "basic view";
    Click("advancedButton");
    EXPECT_EQ(CutTexts(dialog.get()), QStringList()) << "advanced view";
    // The note of a full list appears only now, so the view is checked again with it in place.
    FillTheList();
    EXPECT_EQ(CutTexts(dialog.get()), QStringList()) << "with the list full";
}

// A flood of replies from distinct units fills the list to its limit and no
// further; the dialog says so, and a new search starts afresh.
TEST_F(UnitFinderDlgTest, TheListHoldsTenThousandUnitsAndSaysWhenFull)
{
    Open();
    FillTheList();
    // One unit more than this was delivered; the last is dropped and keeps no record copy either.
    EXPECT_EQ(List()->count(), CUnitFinderDlg::MaxListedUnits);
    EXPECT_EQ(dialog->RecordCopies(), CUnitFinderDlg::MaxListedUnits);
    auto* note = Find<QLabel>("listFull");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), CUnitFinderDlg::ListFullText);
    Click("searchAgain");
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(List()->count(), 0);
}

// A computer on three networks, the default route on the first.
class ThreeNetworks : public UnitFinderDlgTest {
protected:
    // The base fixture's SetUp reads this when it builds the LAN.
    int Lans() const override { return 3; }
};

// Units on every network are listed after one search; a unit the computer
// reaches by two networks is listed once; "Set-->" goes only where the
// selected unit answered.
TEST_F(ThreeNetworks, EveryNetworkIsSearchedAndASetGoesWhereTheUnitIs)
{
    BackgroundProgram& first = lan->AddUnit("10.77.0.2", {"--unit-ip", "10.77.0.2", "--mac", "02:00:5E:00:00:02",
                                                          "--trace"}, 0);
    BackgroundProgram& second = lan->AddUnit("10.78.0.2", {"--mac", "02:00:5E:00:00:03", "--trace"}, 1);
    BackgroundProgram& third = lan->AddUnit("10.79.0.2", {"--unit-ip", "10.79.0.2", "--mac", "02:00:5E:00:00:04",
                                                          "--trace"}, 2);
    lan->AddUnit("10.77.0.9", {"--unit-ip", "10.77.0.9", "--mac", "02:00:5E:00:00:09"}, 0, 1);  // on two networks
    Open();
    ASSERT_TRUE(WaitForEntries(4));
    // The unit on two networks may answer by both. The wait gives a second copy of it time to
    // appear before the entries are compared.
    QTest::qWait(300);
    EXPECT_EQ(Entries(), (QStringList{"MAC: [02-00-5E-00-00-02]    IP:10.77.0.2 KV19 unit",
                                      "MAC: [02-00-5E-00-00-04]    IP:10.79.0.2 KV19 unit",
                                      "MAC: [02-00-5E-00-00-09]    IP:10.77.0.9 KV19 unit",
                                      "MAC:[02-00-5E-00-00-03] IP:0.0.0.0 DHCP:10.78.0.2 KV19 unit"}));

    // The row is looked up by its text. This unit sorts last, as its DHCP form comes after the
    // static ones, though its MAC is the second lowest.
    const int row = int(Entries().indexOf("MAC:[02-00-5E-00-00-03] IP:0.0.0.0 DHCP:10.78.0.2 KV19 unit"));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(List()->item(row)).center());
    ASSERT_EQ(Find<QLineEdit>("macAddress")->text(), "02-00-5E-00-00-03");
    Click("setButton");
    EXPECT_FALSE(CapturedSet(second, 1).empty()) << "the set reached the unit's network";
    QTest::qWait(300);
    for (BackgroundProgram* elsewhere : {&first, &third}) {
        // Reads what the unit has printed in the meantime, so that a set request that went astray
        // would be in the output searched below.
        elsewhere->ReadAvailable(100);
        EXPECT_EQ(elsewhere->Output().find("set request"), std::string::npos) << "nor any other network";
    }
}

TEST_F(UnitFinderDlgTest, NoNetworkToSearchIsSaid)
{
    // The network goes before the dialog opens, so already the first search finds nothing to send
    // on.
    lan.reset();  // only loopback is left
    Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, 3000));
    EXPECT_EQ(boxes.texts, QStringList{CUnitFinderDlg::NoInterfaceText}) << "said once for the search";
    Click("searchAgain");
    // Counted without waiting, so the message must open and be closed within the click itself.
    EXPECT_EQ(boxes.texts.size(), 2) << "and again for the next";
}

// Every entry can be scrolled into view whole, the widest too, wherever it
// sorts and whenever it came.
TEST_F(UnitFinderDlgTest, TheListScrollsToItsWidestEntry)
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
            // The records carry the same address, so the sender alone picks the form and with it
            // the place in the list. The rising MAC byte orders entries of the same form.
            std::array<std::uint8_t, 4> ip{10, 0, 0, 1};  // the static form from 10.0.0.1, else DHCP
            Deliver(Reply(ip, host++, description), sender);
        }
        // A list view lays out its items and adjusts its scroll bars from the event loop, so it
        // needs a moment before the range is read.
        QTest::qWait(50);
        int widest = 0;
        for (const QString& entry : Entries())
            widest = std::max(widest, List()->fontMetrics().horizontalAdvance(entry));
        QScrollBar* across = List()->horizontalScrollBar();
        // What can be reached is the furthest scroll position plus the visible width: a 600-pixel
        // entry in a 400-pixel viewport needs a maximum of at least 200.
        EXPECT_GE(across->maximum() + List()->viewport()->width(), widest) << row.what;
    }
}

// One reply by two interfaces is one unit reached two ways; by the same
// interface twice it is a unit that answered twice.
TEST_F(UnitFinderDlgTest, AReplyByASecondInterfaceIsListedOnce)
{
    const auto reply = Reply({10, 0, 0, 2}, 2, "unit");
    auto other = reply;
    // Byte 40 is the ninth byte of the name field and lies behind the text "file-2", so both
    // replies look the same in the dialog and differ only when their bytes are compared.
    other[40] ^= 1;  // a byte of the file name differs
    auto lastFileByte = reply;
    // The first copy is selected and has this byte cleared, while the second still arrives with
    // 'x' in it. Compared with the cleared copy as it stands, the same reply would look like
    // another one and be listed twice.
    lastFileByte[5 + 106] = 'x';  // cleared in the listed copy once the unit is selected
    const struct {
        const char* what;
        std::vector<std::pair<const std::vector<std::uint8_t>*, unsigned>> replies;  // datagram, interface
        int rows;
    } rows[] = {
        {"by two interfaces", {{&reply, 5}, {&reply, 6}}, 1},
        {"twice by one interface", {{&reply, 5}, {&reply, 5}}, 2},
        {"other bytes by a second interface", {{&reply, 5}, {&other, 6}}, 2},
        {"by an interface not known", {{&reply, 0}, {&reply, 6}}, 2},
        {"the selected unit's copy by a second interface", {{&lastFileByte, 5}, {&lastFileByte, 6}}, 1},
    };
    Open();
    for (const auto& row : rows) {
        // Empties the list so that replies of the row before cannot count as first copies for this
        // one.
        Click("searchAgain");
        // Interface 0 stands for one that is not known. A reply with it cannot be recognised as
        // the same unit reached another way, so both replies are listed.
        for (const auto& [datagram, arrival] : row.replies)
            dialog->OnUnitReplyBy(datagram->data(), int(datagram->size()), Sender("10.0.0.2"), arrival);
        EXPECT_EQ(List()->count(), row.rows) << row.what;
    }
}

}  // namespace
