// tessard as a person runs it: the real program on a virtual X display, in a
// network namespace of the test's own, typed into with xdotool, against
// unitsim on 127.0.0.1 port 502 (the window's port).

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <thread>

#include "tests/support/private_lan.h"
#include "tests/support/process.h"
#include "tests/support/virtual_display.h"

namespace {

class TessardOnADisplay : public OnAVirtualDisplay {
protected:
    // unitsim on port 502, printing every request it receives.
    std::unique_ptr<BackgroundProgram> StartUnit(const std::vector<std::string>& options)
    {
        std::vector<std::string> argv{ProgramPath("unitsim"), "--port", "502", "--trace", "--exit-after", "120"};
        argv.insert(argv.end(), options.begin(), options.end());
        auto unit = std::make_unique<BackgroundProgram>(argv);
        EXPECT_NE(unit->WaitForLine("listening on"), "") << "unitsim did not start";
        return unit;
    }

    // tessard started and connected to 127.0.0.1 as a person does it: the
    // address typed into the address box, then Return.
    std::string StartConnectedWindow(BackgroundProgram& window, BackgroundProgram& unit)
    {
        const std::string id = FindWindow(window.Pid(), "Orvek Logger");
        if (id.empty())
            return "";
        PressKey(id, "ctrl+a");
        TypeText(id, "127.0.0.1");
        PressKey(id, "Return");
        // identify (unit 0, command 128), then the status
        EXPECT_NE(unit.WaitForLine("command=128"), "") << "the window connected";
        return id;
    }
};

// An X client of the test's own that pings a window as a window manager
// does (_NET_WM_PING) and times the answer, which the window sends to the
// root window.
class Pinger {
public:
    Pinger() : connection_(xcb_connect(nullptr, nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        protocols_ = Atom("WM_PROTOCOLS");
        ping_ = Atom("_NET_WM_PING");
        // The window sends its answer to the root window for the clients
        // that watch its structure (and for the window manager).
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~Pinger() { xcb_disconnect(connection_); }

    // Milliseconds until the window answered ping `stamp`; -1 when it did
    // not within `limitMs`.
    long Ping(xcb_window_t window, std::uint32_t stamp, int limitMs)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols_;
        message.data.data32[0] = ping_;
        message.data.data32[1] = stamp;
        message.data.data32[2] = window;
        const auto sent = std::chrono::steady_clock::now();
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
        const auto deadline = sent + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const bool answer = (event->response_type & 0x7F) == int(XCB_CLIENT_MESSAGE) &&
                                    reinterpret_cast<xcb_client_message_event_t*>(event)->data.data32[0] == ping_ &&
                                    reinterpret_cast<xcb_client_message_event_t*>(event)->data.data32[1] == stamp;
                free(event);
                if (answer)
                    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                 sent)
                        .count();
            }
            pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&readable, 1, 10);
        }
        return -1;
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::uint16_t(strlen(name)), name),
                                  nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return atom;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_atom_t protocols_ = 0;
    xcb_atom_t ping_ = 0;
};

// Connected to a unit that has fallen silent, whose every refresh waits its
// second in vain, the window still answers the window manager at once.
TEST_F(TessardOnADisplay, AnswersPingsWhileTheUnitIsSilent)
{
    auto unit = StartUnit({"--fault", "silent", "--fault-first", "3"});  // answers identify and status only
    BackgroundProgram window({ProgramPath("tessard")});
    const std::string id = StartConnectedWindow(window, *unit);
    ASSERT_NE(id, "");
    ASSERT_NE(unit->WaitForLine("payload=00"), "") << "the unit has its first status request";
    ASSERT_NE(unit->WaitForLine("payload=00"), "") << "and a refresh waits on it now";

    Pinger pinger;
    long slowest = 0;
    for (std::uint32_t stamp = 1; stamp <= 20; ++stamp) {
        const long answered = pinger.Ping(xcb_window_t(std::stoul(id)), stamp, 3000);
        ASSERT_GE(answered, 0) << "ping " << stamp << " unanswered";
        slowest = std::max(slowest, answered);
        // The pings are spread over two seconds of the unit's waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::printf("slowest answer to a ping: %ld ms\n", slowest);
    EXPECT_LT(slowest, 100) << "the window answered within 100 ms while the unit was silent";
    EXPECT_EQ(window.Wait(0), -1) << "still running";
}

// SIGTERM (logout), SIGHUP (its terminal closed) and SIGINT during a read:
// the read stops, the unit gets its logging back, and the program ends as
// the signal ends it.
TEST_F(TessardOnADisplay, AStopRequestDuringAReadRestoresTheLoggingFirst)
{
    std::string script;
    for (int i = 0; i < 3000; ++i)
        script += "2,7,1," + std::to_string(i * 10) + ",1,0\n";
    const std::string scriptFile = WriteBuildFile("tessard_stop_script.csv", script);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        // Every reply 30 ms late: the read of 1000 records takes a while.
        auto unit = StartUnit({"--rate", "0", "--script", scriptFile, "--fault", "delay", "--delay-ms", "30"});
        BackgroundProgram window({ProgramPath("tessard")});
        const std::string id = StartConnectedWindow(window, *unit);
        ASSERT_NE(id, "") << signal;
        // A click into the log view (the window's right half), then
        // Shift+Tab to Read last N records (1000 by default), pressed with
        // Space.
        RunProgram({"/usr/bin/xdotool", "mousemove", "--window", id, "700", "300", "click", "1"});
        PressKey(id, "shift+Tab");
        PressKey(id, "space");
        ASSERT_NE(unit->WaitForLine("payload=03"), "") << "the read asks for its first record";
        window.Signal(signal);
        EXPECT_EQ(window.Wait(30'000), 128 + signal) << "ended as the signal ends a program";
        EXPECT_NE(unit->Output().find("command=99 payload=0100"), std::string::npos) << "logging was off";
        unit->ReadAvailable(500);
        const std::string output = unit->Output();
        const std::size_t off = output.find("command=99 payload=0100");
        EXPECT_NE(output.find("command=99 payload=0103", off), std::string::npos)
            << signal << ": the sources restored before the end";
        std::size_t records = 0;
        for (std::size_t at = output.find("payload=03"); at != std::string::npos; at = output.find("payload=03", at + 1))
            ++records;
        EXPECT_LT(records, 1000u) << signal << ": the read was cut short";
        const ProcessResult status = RunTessardCli(502, {"status"});
        EXPECT_NE(status.out.find("Log serial: 1\nLog TCP: 1"), std::string::npos) << signal << status.out;
    }
}

}  // namespace
