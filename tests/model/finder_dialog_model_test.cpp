// The finder dialog's behaviour through its model, with a face and a socket
// of the test's own: replies handed in as the socket would, the settings as
// the controls would hold them.

#include <gtest/gtest.h>

#include <algorithm>

#include "finder/core/settings_conversions.h"
#include "finder/core/unit_config.h"
#include "finder/model/finder_dialog_model.h"
#include "unitsim/discovery_responder.h"

namespace {

// Checks the finder dialog's model with no window and no network. The face records what the model
// asks for, the sender keeps what would go out, and the fixture wraps a built unit record in a
// reply datagram and hands it to the model. Time is a plain number moved by RunUntil, so a
// five-second check runs at once. A test replies, selects, calls SetClick with the field texts,
// runs the timers and then reads what was recorded. Tables reuse one model and reset the face and
// the sender by assignment, because the model keeps pointing at the same two objects.
class TestFace : public FinderFace {
public:
    void ShowFields() override {}
    void ShowAdvanced(bool shown) override { advanced = shown; }
    void RowAdded(std::size_t) override {}
    void RowRemoved(std::size_t) override {}
    void RowsCleared() override {}
    void ShowListFull(bool) override {}
    void SelectRow(std::size_t row) override { selected = row; }
    void Message(const std::string& text, FinderField field) override { messages.push_back({text, field}); }
    void Inform(const std::string& text) override { informed.push_back(text); }
    // Answers at once with the preset value. It starts as false, so a test that does not set it
    // answers No.
    bool Ask(const std::string& question) override
    {
        questions.push_back(question);
        return answer;
    }
    void ShowMarks() override {}
    void ShowSetChecking(bool on) override { checking = on; }
    void OpenPage(const std::string& url) override { pages.push_back(url); }
    // Only stores the call: nothing runs before RunUntil. A call asked for with 250 while now is 0
    // is due at 250.
    void After(int ms, std::function<void()> call) override { timers.push_back({now + ms, std::move(call)}); }
    void Close() override { closed = true; }
    void NetworksRead(const std::vector<std::string>&) override {}

    // The timers due by `ms` after the first, in their order.
    void RunUntil(int ms)
    {
        // Moved before the calls run, so a timer started from inside one counts from `ms`: with
        // RunUntil(300), a new 250 ms timer is due at 550 and waits for a later run. Due timers
        // run in the order they were asked for, not by their due time.
        now = ms;
        for (std::size_t i = 0; i < timers.size(); ++i)  // a timer may start others
            if (timers[i].at <= ms && timers[i].call) {
                // Taken out of the vector before it runs, since a call that starts another timer
                // can make the vector reallocate and move the function while it is executing.
                auto call = std::move(timers[i].call);
                // A moved-from std::function has no specified state, so the null is what surely
                // keeps a later RunUntil from running the timer again.
                timers[i].call = nullptr;
                call();
            }
    }

    struct Shown {
        std::string text;
        FinderField field;
        // Lets a test compare the whole message list at once, text and focused field together,
        // which also catches a message too many.
        bool operator==(const Shown&) const = default;
    };
    struct Timer {
        // A point in the face's time, not a delay.
        int at;
        std::function<void()> call;
    };
    std::vector<Shown> messages;
    std::vector<std::string> informed;
    std::vector<std::string> questions;
    bool answer = false;
    std::vector<std::string> pages;
    std::vector<Timer> timers;
    int now = 0;
    // Empty means that no selection was asked for since the last reset, which a plain index could
    // not tell from row 0.
    std::optional<std::size_t> selected;
    bool advanced = false;
    bool checking = false;
    bool closed = false;
};

// A socket that is always open and accepts every record, so what reaches `sent` depends on the
// model's decisions alone.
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
    // Put together in host order and then converted, so `last` ends up as the final octet whatever
    // the machine's byte order: 7 gives 0x0A000007, 10.0.0.7.
    a.sin_addr.s_addr = htonl(0x0A000000u | last);  // 10.0.0.last
    return a;
}

class FinderDialogModelTest : public ::testing::Test {
protected:
    // A unit at 10.0.0.`last` with MAC ...:`mac` (`last` unless given),
    // answering from its own address.
    static UnitConfig Unit(std::uint8_t last, int mac = -1)
    {
        UnitRecordSettings s;
        s.ip[0] = 10;
        s.ip[3] = last;
        s.mac[5] = std::uint8_t(mac < 0 ? last : mac);
        // Ties the file name to the address, so the fields shown reveal which unit's record they
        // came from, and two units never have equal settings by accident.
        s.tftpFile = "file-" + std::to_string(last);
        return UnitConfig(BuildUnitRecord(s));
    }
    void Reply(std::uint8_t last, int mac = -1) { Reply(Unit(last, mac), last); }
    // A reply with this record, from 10.0.0.`from`.
    void Reply(const UnitConfig& record, std::uint8_t from)
    {
        // Goes through the simulator's datagram builder instead of handing over the record, so the
        // model's own reading of a reply is exercised too.
        const auto datagram = DiscoveryResponder::ReplyDatagram({record.Bytes(), "KV19 unit"}, ReplyFault::None);
        model.UnitReplied(datagram.data(), int(datagram.size()), From(from), 0);
    }

    TestFace face;
    TestSender sender;
    // Declared after the face and the sender it refers to: members are built in this order and
    // destroyed in reverse, so both outlive the model.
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

    // Lets the check begun by the set run out before another unit is chosen.
    face.RunUntil(SetCheckWaitMs);
    model.UnitClicked(0, model.Fields());  // 10.0.0.3 sorts first
    EXPECT_EQ(model.Fields().ip, "10.0.0.3");
}

// Every field is checked, in the order of the dialog, before anything is
// sent; the field named gets the focus, in the advanced view where it sits.
TEST_F(FinderDialogModelTest, ASetSendsNothingUntilEveryFieldIsValid)
{
    // No unit has answered yet, so there is nothing to set. The empty `sent` further down covers
    // this click too.
    model.SetClick(model.Fields());
    Reply(5);
    // Each row spoils a fresh copy of these texts, so no bad value is carried into the next row.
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
        {"a mask whose ones do not come first", [](auto& f) { f.networkMask = "255.0.255.0"; }, {FinderDialogModel::MaskText, FinderField::NetworkMask}, false},
    };
    for (const auto& row : rows) {
        face.messages.clear();
        // Back to the basic view for each row. Otherwise the advanced view opened by the TFTP file
        // row would still be showing when the IP row expects false.
        model.BasicClick();
        FinderFieldTexts typed = good;
        row.spoil(typed);
        model.SetClick(typed);
        // Compares the full list, so exactly one message may appear. The row with both a bad IP
        // and a bad baud rate must name the baud rate only.
        EXPECT_EQ(face.messages, std::vector<TestFace::Shown>{row.said}) << row.what;
        EXPECT_EQ(face.advanced, row.advanced) << row.what;
    }
    EXPECT_TRUE(sender.sent.empty());
    EXPECT_EQ(FinderDialogModel::FieldNote(FinderField::Gateway), "In the field \"GateWay\".");
    EXPECT_FALSE(FinderDialogModel::TftpFileValid("ab\\"));
    EXPECT_FALSE(FinderDialogModel::TftpFileValid("a\\x00bc"));
    EXPECT_TRUE(FinderDialogModel::TftpFileValid("a\\x1Bb\\\\c"));

    // Blanks around a typed address are no part of it.
    FinderFieldTexts typed = good;
    typed.ip = "  10.0.0.9 ";
    typed.networkMask = " 255.255.0.0\t";
    model.SetClick(typed);
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(DottedAddress(sender.sent[0].IpAddress()), "10.0.0.9");
    EXPECT_EQ(DottedAddress(sender.sent[0].NetworkMask()), "255.255.0.0");
}

// A mask the user left alone goes back as the unit gave it, whatever it is.
TEST_F(FinderDialogModelTest, AMaskLeftAloneGoesBackAsItWas)
{
    UnitConfig odd = Unit(5);
    // The same mask is refused when typed over another one, as the table in the test above shows.
    odd.SetNetworkMask({255, 0, 255, 0});
    Reply(odd, 5);
    // Passing the model's own texts back unchanged is what makes the mask count as left alone.
    model.SetClick(model.Fields());
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_TRUE(face.messages.empty());
    EXPECT_EQ(DottedAddress(sender.sent[0].NetworkMask()), "255.0.255.0");
}

// After a set, searches repeat every 250 ms until the unit reports every
// field as sent, or five seconds have passed; the last reply decides. The
// list keeps its rows meanwhile, and the unit's row follows its reply.
TEST_F(FinderDialogModelTest, ASetIsCheckedAgainstWhatTheUnitThenReports)
{
    // A unit that settles on an address and a mask of its own. The MAC is untouched, so the reply
    // still belongs to the unit that was set.
    const auto moved = [](UnitConfig r) {
        r.SetIpAddress({10, 0, 0, 10});
        r.SetNetworkMask({255, 255, 0, 0});
        return r;
    };
    const struct {
        const char* unit;
        // Pairs of a time in ms after the set and a function that makes the unit's report from the
        // record sent and the record it had before. An empty list is a unit that stays silent.
        std::vector<std::pair<int, std::function<UnitConfig(const UnitConfig& sent, const UnitConfig& before)>>> replies;
        std::string outcome;  // the start of what the dialog says
        std::vector<FinderField> marked;
        // The reply that matches ends the check early. Without one it lasts the full
        // SetCheckWaitMs, even if other replies came.
        int endsAt;  // ms after the set
    } rows[] = {
        {"takes the set", {{300, [](auto& sent, auto&) { return sent; }}}, "The unit 02-00-5E-00-00-09 took the settings.", {}, 300},
        {"ignores it", {{300, [](auto&, auto& before) { return before; }}},
         "The unit 02-00-5E-00-00-09 reports other values than were set:\n\nDNS: 10.1.0.50 asked, the unit reports 0.0.0.0\n",
         {FinderField::Dns}, SetCheckWaitMs},
        {"takes other values", {{300, [&](auto& sent, auto&) { return moved(sent); }}},
         "The unit 02-00-5E-00-00-09 reports other values than were set:\n\n"
         "IP: 10.0.0.9 asked, the unit reports 10.0.0.10\n"
         "Network Mask: 255.255.255.0 asked, the unit reports 255.255.0.0\n",
         {FinderField::Ip, FinderField::NetworkMask}, SetCheckWaitMs},
        {"reboots for 4.5 s", {{4500, [](auto& sent, auto&) { return sent; }}}, "The unit 02-00-5E-00-00-09 took the settings.", {}, 4500},
        {"first ignores, then takes it", {{300, [](auto&, auto& before) { return before; }}, {2300, [](auto& sent, auto&) { return sent; }}},
         "The unit 02-00-5E-00-00-09 took the settings.", {}, 2300},
        {"silent", {}, "The unit 02-00-5E-00-00-09 has not answered yet, 5 seconds after the set.\n"
                       "It may be rebooting, or it may now be on another network", {}, SetCheckWaitMs},
    };
    for (const auto& row : rows) {
        // Also puts the time back to 0 and drops the timers of the previous row, so the times in a
        // row count from its own set.
        face = TestFace();
        sender = TestSender();
        // Empties the list the previous row left in the shared model. The search it sends is not
        // part of the check, hence the counter reset after it.
        model.SearchAgainClick(model.Fields());
        sender.searches = 0;
        Reply(5);
        Reply(9);
        const UnitConfig before = Unit(9);
        model.UnitClicked(1, model.Fields());
        FinderFieldTexts typed = model.Fields();
        typed.dns = "10.1.0.50";
        model.SetClick(typed);
        ASSERT_EQ(sender.sent.size(), 1u) << row.unit;
        const UnitConfig sent = sender.sent[0];
        EXPECT_TRUE(face.checking) << row.unit;
        // Cleared after the set, so anything found here later was selected while the check was
        // running.
        face.selected.reset();
        Reply(5);  // another unit answers first
        EXPECT_FALSE(face.selected) << row.unit << ": no other unit is selected in its place";
        for (const auto& [at, reported] : row.replies) {
            // The time moves first, so the searches due by then are out before the reply arrives:
            // at 300 ms the one due at 250 has been sent.
            face.RunUntil(at);
            Reply(reported(sent, before), 9);
        }
        face.RunUntil(SetCheckWaitMs);
        EXPECT_FALSE(face.checking) << row.unit;
        // Success comes through Inform and the other outcomes through Message, so the text is
        // taken from whichever was used. The sum below makes sure it was only one of them.
        const std::string said = face.informed.empty() ? face.messages.empty() ? "" : face.messages[0].text
                                                       : face.informed[0];
        EXPECT_EQ(said.substr(0, row.outcome.size()), row.outcome) << row.unit << ":\n" << said;
        EXPECT_EQ(face.informed.size() + face.messages.size(), 1u) << row.unit;
        EXPECT_EQ(model.Marked(), row.marked) << row.unit;
        // With a search every 250 ms, a check ending at 300 gives 1 + 300 / 250 = 2 searches and
        // one ending at 4500 gives 19. A full check is cut to 4999, giving 1 + 19 = 20, since none
        // is sent at the moment it ends.
        EXPECT_EQ(sender.searches, 1 + std::min(row.endsAt, SetCheckWaitMs - 1) / SetSearchEveryMs)
            << row.unit << ": a search at the set, and every SetSearchEveryMs until the check ends";
        EXPECT_EQ(model.List().Size(), 2u) << row.unit << ": the unit's row follows its reply, the others stay";
        // The silent unit sent no reply after the set, so there is no new selection to look for.
        if (!row.replies.empty()) {
            ASSERT_TRUE(face.selected) << row.unit;
            EXPECT_EQ(model.Fields().mac, "02-00-5E-00-00-09") << row.unit << ": selected again";
        }
        model.FieldEdited();
        EXPECT_TRUE(model.Marked().empty()) << row.unit << ": the next edit takes the marks away";
    }
}

// Two units of one MAC on one network with different settings: a set would
// reach them both, so the window refuses it in cavrel-cli's words.
TEST_F(FinderDialogModelTest, ASetToAMacSharedOnOneNetworkIsRefused)
{
    Reply(5);
    // Same MAC as the unit before but another address and file name, so the two stay separate rows
    // instead of one replacing the other.
    Reply(6, 5);
    ASSERT_EQ(model.List().Size(), 2u);
    model.SetClick(model.Fields());
    EXPECT_TRUE(sender.sent.empty());
    ASSERT_EQ(face.messages.size(), 1u);
    EXPECT_EQ(face.messages[0].text,
              "Units of one MAC 02:00:5E:00:00:05 answered with different settings on one network: a set would reach "
              "them all.");
}

// Unsent edits go only when the user says so: selecting another unit,
// searching again and closing ask first, No keeps everything as it was.
// Return in a field is Set-->.
TEST_F(FinderDialogModelTest, UnsentEditsAreNeverLostWithoutAsking)
{
    const struct {
        const char* action;
        std::function<void(FinderDialogModel&, const FinderFieldTexts&)> act;
        // Tells whether the action went through. It is compared with the answer, so one predicate
        // serves both: true after Yes, false after No.
        std::function<bool(const FinderDialogModel&, const TestFace&, const TestSender&)> done;
    } rows[] = {
        {"select another unit", [](auto& m, auto& typed) { m.UnitClicked(0, typed); },
         [](auto& m, auto&, auto&) { return m.Fields().mac == "02-00-5E-00-00-05"; }},
        {"search again", [](auto& m, auto& typed) { m.SearchAgainClick(typed); },
         [](auto& m, auto&, auto& s) { return s.searches == 1 && m.List().Size() == 0; }},
        {"close", [](auto& m, auto& typed) { m.CloseClick(typed); }, [](auto&, auto& f, auto&) { return f.closed; }},
    };
    for (const auto& row : rows) {
        for (const bool yes : {false, true}) {
            face = TestFace();
            sender = TestSender();
            model.ReleaseRecordCopies();
            Reply(5);
            Reply(9);
            model.UnitClicked(1, model.Fields());
            FinderFieldTexts typed = model.Fields();
            // Changed only in the texts handed over with the action. The model has to find the
            // edit by comparing them with the values it shows.
            typed.gateway = "10.0.0.1";
            face.answer = yes;
            // Forgets the selections made while setting up, so row 1 found after a No can only
            // come from the refusal.
            face.selected.reset();
            row.act(model, typed);
            EXPECT_EQ(face.questions, std::vector<std::string>{"Discard the changes to 02-00-5E-00-00-09?"})
                << row.action;
            EXPECT_EQ(row.done(model, face, sender), yes) << row.action << (yes ? ": Yes" : ": No");
            // Only this action can leave the list on a different row than the model's unit, so
            // only here must the face be told to go back.
            if (!yes && std::string(row.action) == "select another unit") {
                EXPECT_EQ(face.selected, std::optional<std::size_t>(1)) << "the selection goes back";
            }
        }
    }

    face = TestFace();
    FinderFieldTexts same = model.Fields();
    same.ip = " " + same.ip + " ";  // blanks around are no edit
    model.CloseClick(same);
    EXPECT_TRUE(face.questions.empty());
    EXPECT_TRUE(face.closed);

    sender = TestSender();
    using Place = FinderDialogModel::ReturnPlace;
    // The same key and the same texts as in the next call: the place alone decides whether a set
    // goes out.
    model.ReturnPressed(model.Fields(), Place::UnitList);
    EXPECT_TRUE(sender.sent.empty()) << "Return in the list sends nothing";
    model.ReturnPressed(model.Fields(), Place::SettingsField);
    EXPECT_EQ(sender.sent.size(), 1u) << "Return in a field is Set-->";
}

// A boot-to-application value neither on nor off shows as neither, and goes
// back as the unit gave it unless the box is clicked.
TEST_F(FinderDialogModelTest, BootToApplicationNeitherOnNorOffIsKept)
{
    UnitConfig unit = Unit(5);
    // The box has only on and off for 1 and 0, so 7 is shown as the third state, 2, and the tip
    // carries the real number.
    unit.SetBootToApplication(7);
    Reply(unit, 5);
    EXPECT_EQ(model.Fields().bootToApplication, 2);
    EXPECT_NE(model.Fields().bootToApplicationTip.find("reports 7"), std::string::npos);
    // The texts hold 2 here, yet the record must carry 7: the third state stands for the unit's
    // own value and is not itself sent.
    model.SetClick(model.Fields());
    // Ends the first set's check before the second set is made.
    face.RunUntil(SetCheckWaitMs);
    FinderFieldTexts typed = model.Fields();
    typed.bootToApplication = 1;
    model.SetClick(typed);
    ASSERT_EQ(sender.sent.size(), 2u);
    EXPECT_EQ(sender.sent[0].BootToApplication(), 7);
    EXPECT_EQ(sender.sent[1].BootToApplication(), 1);
}

}  // namespace
