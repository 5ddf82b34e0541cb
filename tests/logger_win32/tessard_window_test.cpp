// tessard.exe's window, the real one, under wine on a virtual display:
// driven by keys and clicks against simulated units on loopback, checked by
// what it shows, what the unit heard and what tessard-cli.exe prints.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/win32/wide_text.h"
#include "logger/win32/logger_window_win32.h"
#include "tests/support/failure_kinds.h"
#include "tests/support/unit_fixture.h"
#include "tests/win32_support/window_driver.h"

namespace {

using W = LoggerWindowWin32;

UnitLogSettings QuietUnit()
{
    UnitLogSettings s;
    s.rate = 0;
    s.tickPeriod = 1;  // a tick is a millisecond
    return s;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class TessardWindow : public ::testing::Test {
protected:
    void TearDown() override
    {
        window.reset();
        for (auto& unit : units)
            unit->Stop();
    }

    TunnelServer& StartUnit(UnitLogSettings settings, const std::vector<SimRecord>& script, FaultPlan faults = {},
                            int port = 0)
    {
        units.push_back(std::make_unique<TunnelServer>(settings, "SIM-UNIT", faults));
        TunnelServer& unit = *units.back();
        unit.WithLog([&](UnitLog& log, std::uint64_t) {
            for (const SimRecord& r : script)
                log.Append(r);
        });
        std::string error;
        EXPECT_TRUE(unit.Start("127.0.0.1", port, &error)) << error;
        return unit;
    }

    // The window on the unit's port, shown as the program shows it.
    void OpenWindow(int port)
    {
        window = std::make_unique<W>(port);
        ShowWindow(window->Window(), SW_SHOW);
        driver = std::make_unique<WindowDriver>([this](MSG& m) { return window && window->TakeMessage(m); });
        driver->Settle();
    }

    HWND Item(W::Control id) { return window->Item(id); }
    std::string Text(W::Control id) { return WindowText(Item(id)); }
    bool Settled() { return window->Model().Idle(); }
    void WaitSettled() { ASSERT_TRUE(driver->RunUntil([&] { return Settled(); }, 30'000)) << "the window settles"; }

    // The address typed into the box and Return pressed there.
    void ConnectByTyping()
    {
        driver->TypeOver(window->AddressEdit(), "127.0.0.1");
        driver->Key(VK_RETURN);
        ASSERT_TRUE(driver->RunUntil([&] { return window->StatusText() == "Connected to SIM-UNIT"; }))
            << window->StatusText();
    }

    std::vector<std::unique_ptr<TunnelServer>> units;
    std::unique_ptr<W> window;
    std::unique_ptr<WindowDriver> driver;
};

// The main path: connect, the status panel, the last records (the lines
// tessard-cli prints), a search by a typed time, and the view saved.
TEST_F(TessardWindow, ConnectsReadsFindsAndSaves)
{
    // Ten records 9.5 to 5 s before the unit's clock started, its counters
    // reset 15 s before that.
    UnitLogSettings settings = QuietUnit();
    settings.startTicks = 1'000'000;
    settings.markTicks = 985'000;
    std::vector<SimRecord> script;
    for (int i = 1; i <= 10; ++i)
        script.push_back(Record(2, std::uint8_t(i), std::uint32_t(990'000 + i * 500), {std::uint8_t(i)}));
    TunnelServer& unit = StartUnit(settings, script);
    OpenWindow(unit.Port());

    ConnectByTyping();
    EXPECT_TRUE(driver->RunUntil([&] { return Text(W::Counter) == "10"; })) << Text(W::Counter);
    EXPECT_EQ(Text(W::BufferSize), "500001");
    EXPECT_TRUE(IsChecked(Item(W::Connect)));

    driver->TypeOver(Item(W::Count), "4");
    driver->Click(Item(W::ReadLast));
    WaitSettled();
    const std::string cli = RunProgram(PROJECT_BIN_DIR "/tessard-cli.exe",
                                       "--port " + std::to_string(unit.Port()) + " 127.0.0.1 last 4");
    const std::vector<std::string> expected = SplitLines(cli);
    ASSERT_EQ(expected.size(), 5u) << cli;
    EXPECT_EQ(window->LogLines(), expected);

    // Three seconds ago, typed field by field: the newest record is the one
    // before it. A day's first seconds would make it yesterday's.
    ASSERT_TRUE(driver->RunUntil([] { return LocalFromInstant(InstantNow(), LocalZone()).hour * 3600 +
                                                 LocalFromInstant(InstantNow(), LocalZone()).minute * 60 +
                                                 LocalFromInstant(InstantNow(), LocalZone()).second >= 10; },
                                 15'000));
    const CivilDateTime before = LocalFromInstant(InstantNow() - 3000, LocalZone());
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d%02d%02d", before.hour, before.minute, before.second);
    SetFocus(Item(W::Picker));
    driver->Key(VK_HOME);
    driver->Type(Item(W::Picker), digits);
    char shown[16];
    std::snprintf(shown, sizeof shown, "%02d:%02d:%02d", before.hour, before.minute, before.second);
    EXPECT_EQ(Text(W::Picker), shown);
    driver->Click(Item(W::Find));
    WaitSettled();
    EXPECT_EQ(Text(W::SearchLabel), "Found 1");
    EXPECT_EQ(Text(W::Start), "1");

    // The date of the same value, chosen in the mode box by the keyboard.
    SetFocus(Item(W::PickerMode));
    driver->Key(VK_DOWN);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", before.year, before.month, before.day);
    EXPECT_EQ(Text(W::Picker), date);
    driver->Key(VK_UP);
    EXPECT_EQ(Text(W::Picker), shown) << "the time kept";

    // The view saved, as the Linux window saves it: its lines with CR LF.
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::string path = Utf8(std::wstring(folder) + L"tessard-window-test.csv");
    window->ChooseSaveFile = [&] { return path; };
    driver->Click(Item(W::Save));
    std::ifstream file(path, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string lines;
    for (const std::string& line : expected)
        lines += line + "\r\n";
    EXPECT_EQ(saved, lines);
    file.close();
    DeleteFileW(Wide(path).c_str());

    EXPECT_TRUE(driver->RunUntil([&] { return unit.Requests().size() > 10; })) << "status asked twice a second";
    driver->Click(Item(W::Connect));
    WaitSettled();
    EXPECT_EQ(window->StatusText(), "Disconnected");
}

// The keyboard as on Windows: Tab passes the unit's values by, Return on a
// focused button clicks it, an access key clicks its button, Esc stops a
// read and the unit gets its logging back.
TEST_F(TessardWindow, KeysAsAWindowsUserPressesThem)
{
    std::vector<SimRecord> script;
    for (int i = 1; i <= 200; ++i)
        script.push_back(Record(2, std::uint8_t(i), std::uint32_t(i * 10), {1}));
    TunnelServer& unit = StartUnit(QuietUnit(), script, Fault(FaultMode::Delay, 6, 0, 20));
    OpenWindow(unit.Port());

    const W::Control order[] = {W::Connect, W::WithDate, W::Save, W::LogSerial, W::LogTcp, W::Reset,
                                W::Monitor, W::Find,     W::Picker, W::PickerMode, W::Start, W::Count,
                                W::ReadFromStart, W::ReadLast, W::Log, W::Address};
    SetFocus(window->AddressEdit());
    for (W::Control next : order) {
        driver->Key(VK_TAB);
        HWND focus = GetFocus();
        if (GetParent(focus) == Item(W::Address))
            focus = Item(W::Address);
        EXPECT_EQ(GetDlgCtrlID(focus), next) << "Tab after " << int(next) - 1;
    }

    ConnectByTyping();
    driver->TypeOver(Item(W::Count), "2");
    SetFocus(Item(W::ReadLast));
    driver->Key(VK_RETURN);
    WaitSettled();
    EXPECT_EQ(window->LogLines().size(), 3u) << "the header and two records";

    driver->TypeOver(Item(W::Count), "3");
    driver->AltKey('a');  // Read l&ast N records
    WaitSettled();
    EXPECT_EQ(window->LogLines().size(), 4u) << "the header and three records";

    driver->TypeOver(Item(W::Start), "200");
    driver->TypeOver(Item(W::Count), "200");
    driver->Click(Item(W::ReadFromStart));
    ASSERT_TRUE(driver->RunUntil([&] { return window->LogLines().size() > 3; })) << "the read runs";
    SetFocus(Item(W::Log));
    driver->Key(VK_ESCAPE);
    WaitSettled();
    EXPECT_EQ(window->LogLines().back(), "Was interrupted");
    EXPECT_LT(window->LogLines().size(), 200u);
    EXPECT_FALSE(IsChecked(Item(W::ReadFromStart)));
    EXPECT_TRUE(driver->RunUntil([&] { return IsChecked(Item(W::LogSerial)) && IsChecked(Item(W::LogTcp)); }))
        << "the unit's logging given back";
}

// The window going away in the middle of a read, as Windows ends the
// session or as the user closes it: once the window has let go, the read
// has stopped and the unit logs again.
TEST_F(TessardWindow, EndingMidReadGivesTheUnitItsLoggingBack)
{
    const struct {
        const char* what;
        std::function<void(HWND)> end;
    } ways[] = {
        {"the session ends",
         [](HWND w) {
             SendMessageW(w, WM_QUERYENDSESSION, 0, 0);
             SendMessageW(w, WM_ENDSESSION, TRUE, 0);
         }},
        {"the window is closed", [this](HWND w) {
             PostMessageW(w, WM_CLOSE, 0, 0);
             driver->Settle();
             window.reset();  // the program's end
         }},
    };
    for (const auto& way : ways) {
        std::vector<SimRecord> script;
        for (int i = 1; i <= 400; ++i)
            script.push_back(Record(2, std::uint8_t(i), std::uint32_t(i * 10), {1}));
        TunnelServer& unit = StartUnit(QuietUnit(), script, Fault(FaultMode::Delay, 6, 0, 20));
        OpenWindow(unit.Port());
        ConnectByTyping();
        driver->TypeOver(Item(W::Count), "400");
        driver->Click(Item(W::ReadLast));
        ASSERT_TRUE(driver->RunUntil([&] { return window->LogLines().size() > 3; })) << way.what << ": the read runs";
        auto sources = [&] {
            std::uint8_t value = 0;
            unit.WithLog([&](UnitLog& log, std::uint64_t) { value = log.Sources(); });
            return value;
        };
        ASSERT_EQ(sources(), 0) << way.what << ": the read turned the logging off";
        way.end(window->Window());
        EXPECT_EQ(sources(), 3) << way.what << ": serial and TCP logging again";
        window.reset();
    }
}

// A failure of each kind in its words on the status line, as the Linux
// window and tessard-cli give them; a silent unit shows its values as old.
TEST_F(TessardWindow, FailuresNamedByTheirCause)
{
    // Nothing listens on a port a unit just gave up.
    int closedPort = 0;
    {
        TunnelServer gone(QuietUnit(), "GONE", {});
        std::string error;
        ASSERT_TRUE(gone.Start("127.0.0.1", 0, &error)) << error;
        closedPort = gone.Port();
        gone.Stop();
    }
    OpenWindow(closedPort);
    driver->TypeOver(window->AddressEdit(), "127.0.0.1");
    driver->Key(VK_RETURN);
    const std::string refused = WindowFailureLine(FailureMade::Refused, "127.0.0.1", closedPort);
    EXPECT_TRUE(driver->RunUntil([&] { return window->StatusText() == refused; })) << window->StatusText();
    window.reset();

    const std::pair<FailureMade, FaultMode> answering[] = {
        {FailureMade::Exceptions, FaultMode::Exception},
        {FailureMade::ResetMidCommand, FaultMode::Reset},
        {FailureMade::Silent, FaultMode::Silent},
    };
    for (const auto& [made, fault] : answering) {
        TunnelServer& unit = StartUnit(QuietUnit(), {}, Fault(fault, 3));  // after identify and a status
        OpenWindow(unit.Port());
        ConnectByTyping();
        // A reset reaches a program under wine as a close: the same kind,
        // with Windows's words or wine's.
        std::vector<std::string> lines{WindowFailureLine(made, "127.0.0.1", unit.Port())};
        if (made == FailureMade::ResetMidCommand)
            lines.push_back("SIM-UNIT dropped the connection: status failed: the unit closed the connection");
        auto shown = [&] { return std::find(lines.begin(), lines.end(), window->StatusText()) != lines.end(); };
        EXPECT_TRUE(driver->RunUntil(shown)) << window->StatusText();
        EXPECT_FALSE(IsWindowEnabled(Item(W::Counter))) << "the panel's values are old";
        window.reset();
    }
}

}  // namespace
