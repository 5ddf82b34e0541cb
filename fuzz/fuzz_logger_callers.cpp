// The logger's own callers against a scripted unit on loopback: connecting
// (identify and status), a status refresh with the live monitor, a run of
// records read (pipelined when the unit passes the probe, with status
// refreshes between records if the input says so), and a time search, each
// through the real link. The unit answers each request as the input says: a
// well-formed reply around given payload bytes (echoing the request's
// transaction identifier, or another one), raw bytes, an exception, nothing
// at all (the link's wait runs out; the fuzz build shortens it), a close or a
// reset, after which the link connects again.
//
// Input: byte 0 picks the caller, bytes 1-4 its parameters, then answers of
// [kind][length][length bytes] until the input ends; a request with no
// answer left finds the connection closed.
//
// Checked: the logging sources are only ever switched off (0) or set to a
// byte the unit sent where a status block's first byte lies, and a read adds
// at most its header, its count of records and one closing line.

#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "logger/session/command_set.h"
#include "logger/session/link_result_text.h"
#include "logger/session/unit_link.h"
#include "logger/session/live_monitor.h"
#include "logger/session/record_read.h"
#include "logger/session/status_panel.h"
#include "logger/session/time_search.h"
#include "logger/session/unit_connection.h"
#include "logger/session/unit_session.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Kind { Reply, Raw, Exception, Silent, Close, Reset, WrongId };
constexpr int Kinds = 7;

struct Answer {
    Kind kind = Kind::Silent;
    Bytes bytes;
};

// The listener every input's unit answers on, made once.
int Listener(int* port)
{
    static int listener = -1;
    static int listenPort = 0;
    if (listener < 0) {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listener, 8) != 0)
            __builtin_trap();  // the target runs in a network namespace with loopback up
        socklen_t size = sizeof at;
        getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size);
        listenPort = ntohs(at.sin_port);
    }
    *port = listenPort;
    return listener;
}

void SendAll(int fd, const Bytes& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += std::size_t(n);
    }
}

// The unit: accepts connections one after the other and answers each whole
// request with the next answer of the script.
class ScriptedUnit {
public:
    ScriptedUnit(int listener, std::vector<Answer> script) : listener_(listener), script_(std::move(script))
    {
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedUnit() { Stop(); }
    void Stop()
    {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    // Sources bytes the unit received in Set logging sources requests.
    std::vector<std::uint8_t> sourcesSet;
    // First bytes of the payloads the unit sent that could be read as status blocks.
    std::set<std::uint8_t> statusFirstBytes{0};

private:
    void Serve()
    {
        int connection = -1;
        Bytes stream;
        while (!done_) {
            pollfd p{connection >= 0 ? connection : listener_, POLLIN, 0};
            if (poll(&p, 1, 1) <= 0)
                continue;
            if (connection < 0) {
                connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                stream.clear();
                continue;
            }
            std::uint8_t chunk[512];
            const ssize_t n = recv(connection, chunk, sizeof chunk, 0);
            if (n <= 0) {
                close(connection);
                connection = -1;
                continue;
            }
            stream.insert(stream.end(), chunk, chunk + n);
            while (stream.size() >= 6 && stream.size() >= 6u + (stream[4] << 8 | stream[5])) {
                const std::size_t length = 6u + (stream[4] << 8 | stream[5]);
                const Bytes request(stream.begin(), stream.begin() + long(length));
                stream.erase(stream.begin(), stream.begin() + long(length));
                Note(request);
                if (!AnswerNext(connection, std::uint8_t(request[0]), request[1])) {
                    connection = -1;
                    break;
                }
            }
        }
        if (connection >= 0)
            close(connection);
    }

    void Note(const Bytes& request)
    {
        if (request.size() >= 21 && request[17] == LogControlCommand && request[19] == ControlSetSources)
            sourcesSet.push_back(request[20]);
    }

    // False when the answer ended the connection.
    bool AnswerNext(int connection, std::uint8_t idHigh, std::uint8_t idLow)
    {
        if (next_ >= script_.size()) {
            close(connection);  // a script that ran out ends at once, not after the wait
            return false;
        }
        const Answer& a = script_[next_++];
        switch (a.kind) {
        case Kind::Reply:
        case Kind::WrongId: {
            if (a.kind == Kind::WrongId)
                ++idLow;
            Bytes reply{idHigh, idLow, 0, 0, 0, std::uint8_t(5 + a.bytes.size()), LogUnitId, 0x17,
                        std::uint8_t(a.bytes.size() + 2), LogQueryCommand, std::uint8_t(a.bytes.size())};
            reply.insert(reply.end(), a.bytes.begin(), a.bytes.end());
            if (!a.bytes.empty())
                statusFirstBytes.insert(a.bytes[0]);
            SendAll(connection, reply);
            return true;
        }
        case Kind::Raw:
            statusFirstBytes.insert(a.bytes.begin(), a.bytes.end());  // any of them may be read as one
            SendAll(connection, a.bytes);
            return true;
        case Kind::Exception:
            SendAll(connection,
                    {idHigh, idLow, 0, 0, 0, 3, LogUnitId, 0x97, a.bytes.empty() ? std::uint8_t(4) : a.bytes[0]});
            return true;
        case Kind::Silent:
            return true;
        case Kind::Close:
            close(connection);
            return false;
        case Kind::Reset: {
            const linger reset{1, 0};
            setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            close(connection);
            return false;
        }
        }
        return true;
    }

    int listener_;
    std::vector<Answer> script_;
    std::size_t next_ = 0;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

class CountingHooks : public ReadHooks {
public:
    CountingHooks(UnitSession& session, int stopAfter, bool withDate, int refreshEvery)
        : session_(session), stopAfter_(stopAfter), withDate_(withDate), refreshEvery_(refreshEvery)
    {
    }
    void AppendLine(const std::string&) override { ++lines; }
    // As the window's timer does between records: a status refresh, which
    // waits until the replies in flight are in.
    bool CommandsWaiting() override
    {
        ++turns_;
        refreshWaits_ = refreshWaits_ || (refreshEvery_ > 0 && turns_ % refreshEvery_ == 0);
        return refreshWaits_;
    }
    void RunWaitingCommands() override
    {
        if (session_.link.PipelinedInFlight() != 0)
            __builtin_trap();  // a command among the read's requests
        refreshWaits_ = false;
        (void)ReadUnitStatus(session_);
    }
    bool StillReading() override { return stopAfter_ == 0 || turns_ < stopAfter_; }
    bool WithDate() override { return withDate_; }
    int lines = 0;

private:
    UnitSession& session_;
    int stopAfter_;
    bool withDate_;
    int refreshEvery_;
    int turns_ = 0;
    bool refreshWaits_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    const std::uint8_t caller = data[0] % 4;
    const std::uint8_t p1 = data[1], p2 = data[2], p3 = data[3], p4 = data[4];
    std::vector<Answer> script;
    for (std::size_t at = 5; at + 2 <= size && script.size() < 64;) {
        Answer a;
        a.kind = Kind(data[at] % Kinds);
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        a.bytes.assign(data + at + 2, data + at + 2 + length);
        script.push_back(std::move(a));
        at += 2 + length;
    }

    UnitSession session;
    int port = 0;
    const int listener = Listener(&port);
    std::vector<std::uint8_t> sourcesSet;
    std::set<std::uint8_t> statusFirstBytes;
    {
        ScriptedUnit unit(listener, std::move(script));
        const ConnectOutcome connected = session.Connect("127.0.0.1", port);
        if (connected.end == ConnectEnd::Connected) {
            switch (caller) {
            case 0:  // a refresh of the window's timer, with the live monitor
                (void)session.Tick(p1 & 1, p1 & 2, [](const std::string&) {});
                (void)PollLastCommands(session, p1 & 2, [](const std::string&) {});
                break;
            case 1: {  // a read of up to 32 records
                CountingHooks hooks(session, p3 % 8, p4 & 1, (p4 >> 1) % 4);
                const std::int32_t count = p2 % 33;
                const ReadOutcome outcome = session.Read(hooks, std::int8_t(p1), count);
                (void)ReadProblemText(outcome);
                if (hooks.lines > count + 2)
                    __builtin_trap();
                break;
            }
            case 2: {  // a search for a moment around the snapshot
                const std::int64_t chosen = InstantNow() - std::int64_t(p1 << 16 | p2 << 8 | p3) * 1000 + p4 * 7;
                const SearchOutcome outcome = session.Find(chosen);
                if (outcome.end == SearchEnd::FindFailed)
                    (void)StepFailedText("find", outcome.result);
                break;
            }
            case 3:  // the status panel alone
                (void)RefreshStatusPanel(session);
                break;
            }
        }
        session.Disconnect();
        unit.Stop();
        sourcesSet = unit.sourcesSet;
        statusFirstBytes = unit.statusFirstBytes;
    }
    for (std::uint8_t sources : sourcesSet)
        if (!statusFirstBytes.count(sources))
            __builtin_trap();  // a sources byte no status block reported
    return 0;
}
