// The finder dialog's behaviour through its model, with a face and a socket
// of the test's own: replies handed in as the socket would, the settings as
// the controls would hold them.

#include <gtest/gtest.h>

#include "finder/core/settings_conversions.h"
#include "finder/core/unit_config.h"
#include "finder/model/finder_dialog_model.h"
#include "unitsim/discovery_responder.h"

namespace {

class TestFace : public FinderFace {
public:
    void ShowFields() override {}
    void ShowAdvanced(bool shown) override { advanced = shown; }
    void RowAdded(std::size_t) override {}
    void RowsCleared() override {}
    void ShowListFull(bool) override {}
    void SelectRow(std::size_t row) override { selected = row; }
    void Message(const std::string& text, FinderField field) override { messages.push_back({text, field}); }
    void OpenPage(const std::string& url) override { pages.push_back(url); }
    void After(int ms, std::function<void()> call) override
    {
        waits.push_back(ms);
        later = std::move(call);
    }
    void Accept() override { accepted = true; }
    void NetworksRead(const std::vector<std::string>&) override {}

    struct Shown {
        std::string text;
        FinderField field;
        bool operator==(const Shown&) const = default;
    };
    std::vector<Shown> messages;
    std::vector<std::string> pages;
    std::vector<int> waits;
    std::function<void()> later;
    std::optional<std::size_t> selected;
    bool advanced = false;
    bool accepted = false;
};

class TestSender : public DiscoverySender {
public:
    bool IsOpen() const override { return true; }
    void SendSearch() override { ++searches; }
    bool SendConfig(const UnitConfig& record, const std::vector<unsigned>& interfaces) override
    {
        sent.push_back(record);
        networks.push_back(interfaces);
        return true;
    }
    int searches = 0;
    std::vector<UnitConfig> sent;
    std::vector<std::vector<unsigned>> networks;
};

sockaddr_in From(std::uint8_t last)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(20034);
    a.sin_addr.s_addr = htonl(0x0A000000u | last);  // 10.0.0.last
    return a;
}

class FinderDialogModelTest : public ::testing::Test {
protected:
    // A unit at 10.0.0.`last` with MAC ...:`mac` (`last` unless given),
    // answering from its own address.
    void Reply(std::uint8_t last, int mac = -1)
    {
        UnitRecordSettings s;
        s.ip[0] = 10;
        s.ip[3] = last;
        s.mac[5] = std::uint8_t(mac < 0 ? last : mac);
        s.tftpFile = "file-" + std::to_string(last);
        const auto datagram = DiscoveryResponder::ReplyDatagram({BuildUnitRecord(s), "KV19 unit"}, ReplyFault::None);
        model.UnitReplied(datagram.data(), int(datagram.size()), From(last), 0);
    }

    TestFace face;
    TestSender sender;
    FinderDialogModel model{face, sender};
};

TEST_F(FinderDialogModelTest, TheFirstUnitToAnswerIsSelectedAndShown)
{
    model.FirstSearch();
    model.FirstSearch();
    EXPECT_EQ(sender.searches, 1) << "the first search goes out once";
    Reply(7);
    Reply(3);
    Reply(7);  // the same unit again
    ASSERT_EQ(model.List().Size(), 2u);
    EXPECT_EQ(face.selected, std::optional<std::size_t>(0));
    EXPECT_EQ(model.Fields().ip, "10.0.0.7");
    EXPECT_EQ(model.Fields().tftpFile, "file-7");
    EXPECT_EQ(model.Fields().baudrate.text, "115200");

    model.LaunchWebpageClick(model.Fields());
    model.SetClick(model.Fields());
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].MacAddress()[5], 7) << "the row selected moved down when 10.0.0.3 sorted before it";
    EXPECT_EQ(face.pages, std::vector<std::string>{"http://10.0.0.7"});

    Reply(3);
    model.RowSelected(0);  // 10.0.0.3 sorts first
    EXPECT_EQ(model.Fields().ip, "10.0.0.3");
}

// Every field is checked, in the order of the dialog, before anything is
// sent; the field named gets the focus, in the advanced view where it sits.
TEST_F(FinderDialogModelTest, ASetSendsNothingUntilEveryFieldIsValid)
{
    model.SetClick(model.Fields());
    Reply(5);
    const FinderFieldTexts good = model.Fields();
    const struct {
        const char* what;
        std::function<void(FinderFieldTexts&)> spoil;
        TestFace::Shown said;
        bool advanced;
    } rows[] = {
        {"baud rate", [](auto& f) { f.baudrate = {-1, "fast"}; }, {FinderDialogModel::BaudrateText, FinderField::Baudrate}, false},
        {"TFTP file", [](auto& f) { f.tftpFile = "ab\\xZZ"; }, {FinderDialogModel::TftpFileText(), FinderField::TftpFile}, true},
        {"boot delay", [](auto& f) { f.bootDelay = "256"; }, {FinderDialogModel::BootDelayText, FinderField::BootDelay}, true},
        {"IP", [](auto& f) { f.ip = "10.0.0.256"; }, {FinderDialogModel::AddressText, FinderField::Ip}, false},
        {"TFTP server", [](auto& f) { f.tftpServer = "1.2.3"; }, {FinderDialogModel::AddressText, FinderField::TftpServer}, true},
        {"baud rate before IP", [](auto& f) { f.ip = "x"; f.baudrate = {-1, ""}; }, {FinderDialogModel::BaudrateText, FinderField::Baudrate}, false},
    };
    for (const auto& row : rows) {
        face.messages.clear();
        model.BasicClick();
        FinderFieldTexts typed = good;
        row.spoil(typed);
        model.SetClick(typed);
        EXPECT_EQ(face.messages, std::vector<TestFace::Shown>{row.said}) << row.what;
        EXPECT_EQ(face.advanced, row.advanced) << row.what;
    }
    EXPECT_TRUE(sender.sent.empty());
    EXPECT_EQ(FinderDialogModel::FieldNote(FinderField::Gateway), "In the field \"GateWay\".");
}

// A set goes out with the fields as typed, a search follows, and the unit
// set is selected again when it answers; one that does not answer in time
// is said to be silent.
TEST_F(FinderDialogModelTest, TheUnitSetIsAwaitedInTheSearchThatFollows)
{
    Reply(5);
    Reply(9);
    model.RowSelected(1);
    FinderFieldTexts typed = model.Fields();
    typed.dns = "10.1.0.50";
    typed.bootDelay = "7";
    model.SetClick(typed);
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(DottedAddress(sender.sent[0].Dns()), "10.1.0.50");
    EXPECT_EQ(sender.sent[0].BootDelay(), 7);
    EXPECT_EQ(sender.sent[0].MacAddress()[5], 9);
    EXPECT_EQ(sender.searches, 1);
    EXPECT_EQ(face.waits, std::vector<int>{FinderDialogModel::SetAnswerLimitMs});

    face.selected.reset();
    Reply(5);
    EXPECT_FALSE(face.selected) << "not the unit set";
    Reply(9);
    EXPECT_EQ(face.selected, std::optional<std::size_t>(1));
    face.later();
    EXPECT_TRUE(face.messages.empty()) << "it answered in time";

    model.SetClick(model.Fields());
    face.later();
    EXPECT_EQ(face.messages.back().text, FinderDialogModel::SetUnitSilentText);
}

// Two units of one MAC on one network with different settings: a set would
// reach them both, so the window refuses it in cavrel-cli's words.
TEST_F(FinderDialogModelTest, ASetToAMacSharedOnOneNetworkIsRefused)
{
    Reply(5);
    Reply(6, 5);
    ASSERT_EQ(model.List().Size(), 2u);
    model.SetClick(model.Fields());
    EXPECT_TRUE(sender.sent.empty());
    ASSERT_EQ(face.messages.size(), 1u);
    EXPECT_EQ(face.messages[0].text,
              "Units of one MAC 02:00:5E:00:00:05 answered with different settings on one network: a set would reach "
              "them all.");
}

TEST_F(FinderDialogModelTest, ReturnEndsTheDialogOnlyWithValidFields)
{
    FinderFieldTexts typed = model.Fields();
    typed.bootDelay = "-1";
    model.ReturnPressed(typed);
    EXPECT_FALSE(face.accepted);
    EXPECT_EQ(face.messages.size(), 1u);
    model.ReturnPressed(model.Fields());
    EXPECT_TRUE(face.accepted) << "an empty baud rate is taken when nothing is sent";
}

}  // namespace
