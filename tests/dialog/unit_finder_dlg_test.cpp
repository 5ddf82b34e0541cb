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
#include <arpa/inet.h>
#include <chrono>
#include <thread>

#include "finder/dialog/ip_address_edit.h"
#include "finder/dialog/unit_finder_dlg.h"
#include "tests/support/private_lan.h"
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
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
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
    UnitRecordSettings s;
    std::copy(ip.begin(), ip.end(), s.ip);
    s.mac[5] = mac;
    s.tftpFile = "file-" + std::to_string(mac);
    return DiscoveryResponder::ReplyDatagram({BuildUnitRecord(s), description}, ReplyFault::None);
}

class UnitFinderDlgTest : public ::testing::Test {
protected:
    void SetUp() override { lan = std::make_unique<PrivateLan>(); }

    void Open()
    {
        dialog = std::make_unique<CUnitFinderDlg>();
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
    Find<QLineEdit>("tftpFile")->setText("edited");

    Deliver(Reply({10, 0, 0, 1}, 0xA0, "first"), "10.0.0.1");      // sorts before the selected one
    Deliver(Reply({0, 0, 0, 0}, 0xC0, "dhcp"), "10.0.0.3");
    Deliver(Reply({10, 0, 0, 1}, 0xA0, "first"), "10.0.0.1");      // the same unit twice: listed twice
    Deliver(SearchRequest(), "10.0.0.9");                          // a request: no entry
    auto malformed = Reply({10, 0, 0, 4}, 0xD0, "bad");
    malformed[8] = 100;                                             // Length 100
    Deliver(malformed, "10.0.0.4");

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

TEST_F(UnitFinderDlgTest, CombosTakeWhatIsTyped)
{
    Open();
    auto* baud = Find<QComboBox>("baudrate");
    baud->clearEditText();
    QTest::keyClicks(baud, "1");
    EXPECT_EQ(baud->currentText(), "1") << "no item is completed from the typing";
}

TEST_F(UnitFinderDlgTest, AboutBox)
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
    Find<QLineEdit>("tftpFile")->setText(QString(100, 'n'));
    Find<QComboBox>("baudrate")->setEditText("9600 baud");
    Find<QComboBox>("monitorPort")->setEditText("uart 1");
    Find<QComboBox>("trapMode")->setEditText("Quiet Reboot");
    Find<QLineEdit>("bootDelay")->setText(" 12 ");
    Find<IpAddressEdit>("dns")->SetOctets({10, 77, 0, 1});
    Find<IpAddressEdit>("networkMask")->findChild<QLineEdit*>("octet1")->clear();  // a blank field is 0
    Click("setButton");
    EXPECT_NE(unit.WaitForLine("set request of 153 bytes, applied"), "");
    EXPECT_EQ(List()->count(), 0) << "the list is emptied at once";

    ASSERT_TRUE(WaitForEntries(1)) << "and refilled by the new search";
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
    boxes.keepOpenUntil = [&] { return listedWhileOpen = List()->count() == 1; };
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

TEST_F(UnitFinderDlgTest, AFailedTakeKeepsTheFieldsAfterTheBadOneAndStillSends)
{
    BackgroundProgram& unit = lan->AddUnit("10.77.0.21", {"--unit-ip", "10.77.0.21", "--trace"});
    Open();
    ASSERT_TRUE(WaitForEntries(1));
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
    EXPECT_EQ(Find<QCheckBox>("bootToApplication")->checkState(), Qt::Unchecked);
    Click("setButton");
    EXPECT_NE(unit.WaitForLine("applied"), "");
    ASSERT_TRUE(WaitForEntries(1));
    EXPECT_EQ(Find<QCheckBox>("bootToApplication")->checkState(), Qt::Unchecked);
}

TEST_F(UnitFinderDlgTest, SearchAgainRefillsWithoutAccumulatingCopies)
{
    lan->AddUnit("10.77.0.21", {"--units", "3", "--unit-ip", "10.77.1.1"});
    Open();
    ASSERT_TRUE(WaitForEntries(3));
    for (int round = 0; round < 3; ++round) {
        QTest::qWait(100);  // every reply in: the controls are the user's again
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

TEST_F(UnitFinderDlgTest, BootDelayIsCheckedWhenTheFieldsAreTaken)
{
    Open();
    Click("advancedButton");
    auto* delay = Find<QLineEdit>("bootDelay");
    for (const char* bad : {"300", "12a", "-1", ""}) {
        delay->setText(bad);
        Find<QLineEdit>("tftpFile")->setFocus();
        QTest::keyClick(Find<QLineEdit>("tftpFile"), Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible()) << bad;
        ASSERT_FALSE(boxes.texts.isEmpty()) << bad;
        EXPECT_EQ(boxes.texts.last(), "Please enter an integer between 0 and 255.");
        EXPECT_EQ(boxes.titles.last(), "unit_finder_dlg_test") << "captioned with the program file's name";
        EXPECT_EQ(dialog->focusWidget(), delay) << bad;
        EXPECT_EQ(delay->selectedText(), QString(bad));
    }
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
    CUnitFinderDlg first;
    CUnitFinderDlg second(nullptr, [&](const std::string& why) { reason = why; });
    EXPECT_NE(reason.find("bind"), std::string::npos);
}

}  // namespace
