#pragma once
// The link to one unit: a TCP connection carrying one command and its reply at
// a time. Its calls return a non-negative value on success and one of the
// result codes below on failure.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

constexpr int LinkErrConnect = -1;     // library did not start or the connection failed
constexpr int LinkErrSendWait = -3;    // socket not writable within 1 s, or the wait failed
constexpr int LinkErrSend = -4;        // the request did not go out whole
constexpr int LinkErrReplyWait = -5;   // nothing of the reply arrived within 1 s
constexpr int LinkErrClosed = -6;      // the unit closed the connection
constexpr int LinkErrShortReply = -7;  // the receive failed, or the reply stayed incomplete
constexpr int LinkErrException = -8;   // the unit answered with a Modbus exception
constexpr int LinkErrNotAReply = -9;   // the reply's function code is neither the request's nor its exception's
// A reply too short for the layout its command expects (the command set
// checks these; the failure detail is the reply's length).
constexpr int LinkErrShortStatus = -10;  // under a status block's 29 bytes
constexpr int LinkErrShortRecord = -11;  // 2 to 9 bytes: more than the end of records, less than a record's head
constexpr int LinkErrShortIndex = -12;   // under a record index's 4 bytes
constexpr int LinkErrOutOfOrder = -13;   // a reply with another request's transaction identifier
constexpr int LinkErrMisframed = -14;    // a pipelined reply not followed by the start of the next one
constexpr int LinkErrBusy = -15;         // a command while pipelined replies are still to be taken: nothing sent

constexpr int DefaultUnitPort = 502;
#ifndef LINK_WAIT_LIMIT_MS
#define LINK_WAIT_LIMIT_MS 1000  // shorter in the fuzz build, where silent units are many
#endif
constexpr int WaitLimitMs = LINK_WAIT_LIMIT_MS;  // each of the two waits of a command
constexpr int ConnectLimitMs = 21'000;   // bound on a connection attempt

// The failure detail of a connection that could not be made (Connect's
// LinkErrConnect, and a command's LinkErrSendWait when the new connection it
// needed could not be made): why, as far as a person acts on it.
enum ConnectDetail : std::uint8_t {
    ConnectNoDetail = 0,  // the sockets library or a socket failed, or no address
    ConnectRefused = 1,   // the unit answered with a reset: nothing listens on the port
    ConnectNoAnswer = 2,  // no answer within the limit, or the host did not answer on its network
    ConnectNoRoute = 3,   // this PC has no route to the unit's network
    ConnectGivenUp = 4,   // the caller gave the attempt up
};
// The failure detail of a send or receive that failed (LinkErrSend,
// LinkErrShortReply) because the unit reset the connection.
constexpr std::uint8_t ResetByUnit = 1;

// The unit a link connects to, for the words of a connection that failed
// ("no answer from 10.0.0.5"); port 0 while none is known.
struct LinkPeer {
    std::array<std::uint8_t, 4> address{};
    int port = 0;
};

// A command's result (a length, or one of the codes above) with what its
// failure leaves to tell: an exception code, a function code, a reply's
// length, why a connection failed (see UnitLink::LastFailureDetail), and
// the unit it was sent to.
struct LinkResult {
    int code = 0;
    std::uint8_t detail = 0;
    LinkPeer peer{};

    bool Failed() const { return code < 0; }
};

// The link to one unit: one TCP connection at a time, and what is known of
// it between commands. Each session owns one; nothing of it is shared, so
// one process can talk to many units at once (one thread per link at most).
class UnitLink {
public:
    UnitLink();
    ~UnitLink();
    // A link taken over closes the one it replaces.
    UnitLink(UnitLink&& other) noexcept;
    UnitLink& operator=(UnitLink&& other) noexcept;

    // Connects to `address` (dotted-decimal IPv4 only, no name lookup) on
    // `port`, after closing any connection open; a port of 0 or less means
    // 502. Returns 0 or LinkErrConnect, with why in LastFailureDetail (a
    // ConnectDetail). With `keepWaiting`, it is asked every few milliseconds
    // while the attempt waits; false gives the attempt up.
    int Connect(const char* address, int port, const std::function<bool()>& keepWaiting = {});
    // Closes the connection and releases the sockets library.
    void Disconnect();
    bool Connected() const;
    // The socket the connection runs on now, -1 when none: for a test that
    // breaks the connection on purpose. It changes with every new connection.
    int Socket() const;

    // Sends `length` payload bytes from `buffer` as `command` to `unitId`
    // and waits for the reply. On success returns the reply payload length m
    // and the first m bytes of `buffer` (256 bytes) hold the payload; the
    // rest is left alone. On failure returns a negative code and leaves
    // `buffer` unchanged. A reply split over several segments is completed
    // within the wait. Bytes that wait on the connection before a request
    // goes out answer no request and are thrown away, for as long as they
    // keep coming within the wait to send. A command that fails in a way
    // that leaves the connection unusable (no reply in time, the unit closed
    // or reset it, a send that failed) ends the connection; the next command
    // opens a new one to the same unit within its wait to send
    // (LinkErrSendWait when it cannot, with a ConnectDetail). So a late reply, however late, never
    // passes for another command's, and a unit that dropped the connection is
    // reached again. On a unit that proved it echoes transaction identifiers
    // (see ProbePipelining), every command carries a fresh one and a reply
    // with another is no reply to it (LinkErrOutOfOrder).
    int Command(std::uint8_t unitId, std::uint8_t command, int length, std::uint8_t* buffer);

    // Ends the connection for one made anew, for a read that must not lose
    // its place: the replies still owed on the old connection are taken in,
    // unread, for at most one wait, so the unit has run the requests behind
    // them; then the old connection is closed with a reset, so the unit's
    // stack drops what it has not read, and a new one is made within the
    // wait to send. 0, or LinkErrSendWait when no new connection could be made.
    int RenewConnection();

    // Pipelined requests: several sent before their replies come, for reads
    // over links with long round trips. Each carries its own transaction
    // identifier, and each reply must echo the one expected next; a unit's
    // replies are taken strictly in the order of the stream. The link first
    // proves the unit copes (ProbePipelining) and the caller pipelines only
    // then. A command is refused (LinkErrBusy, nothing sent) while replies to
    // pipelined requests are still to be taken: it would read one of them
    // as its own. The session lets commands run between records only once
    // a read has taken every reply in.

    // Sends `payload` twice in one write with two transaction identifiers
    // and takes both replies; true when both come whole, in order, each
    // echoing its identifier and with at least `minimumReply` payload bytes;
    // every later command on the link is then numbered too. Asked once per
    // connection made by Connect: the answer is remembered, and a failed
    // probe (the second reply missing for the usual wait) ends the
    // connection, which the next command makes anew.
    bool ProbePipelining(std::uint8_t unitId, std::uint8_t command, int length, const std::uint8_t* payload,
                         int minimumReply);
    // Sends one request without waiting for its reply. Fails (and sends
    // nothing) when the connection ended while requests were in flight.
    int SendPipelined(std::uint8_t unitId, std::uint8_t command, int length, const std::uint8_t* payload);
    // Takes the reply to the oldest pipelined request not yet taken, as
    // Command would return it, within the usual wait. While further replies
    // are owed, a reply counts only once the bytes after it begin the next
    // one (its transaction identifier, protocol identifier 0): a reply cut
    // short or overlong, whatever its header claims, is never taken for a
    // whole one. A reply that is missing, cut short, misframed or out of
    // order ends the connection: the replies still in flight are lost and
    // fail alike.
    int TakePipelined(std::uint8_t* buffer);
    // Pipelined requests whose replies have not been taken.
    int PipelinedInFlight() const;
    // Connections given up on this link so far, by any command: a read that
    // sees it change knows its next request would go out on another one.
    int ConnectionsEnded() const;
    // No pipelining on this link from now on (a pipelined sequence failed).
    void StopPipelining();

    // What the last failed command leaves to tell about its failure: the
    // exception code of a Modbus exception response (LinkErrException, byte
    // 8 of the response), the function code of a reply that is none
    // (LinkErrNotAReply), the length of a reply too short for its layout,
    // why a connection could not be made (ConnectDetail), or ResetByUnit.
    // Each command starts with none (0).
    std::uint8_t LastFailureDetail() const;
    // The unit last asked for by Connect, kept after a disconnect.
    LinkPeer Peer() const;
    // `code` with the last failure's detail and the peer.
    LinkResult Result(int code) const;
    // Records a failure found after the link's own checks; returns `result`.
    int FailedWithDetail(int result, std::uint8_t detail);

    struct State;  // what the link remembers, defined with the link's code

private:
    std::unique_ptr<State> state_;
};
