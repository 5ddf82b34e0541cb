#pragma once
// The sockets the link, the finder and the simulated unit use, on POSIX and
// on Windows Sockets 2. Everything that differs between the two sits behind
// these functions; the callers see one set of names and error kinds.
//
// A socket is an int on both. A Windows SOCKET is a kernel handle, and
// handles keep 32 significant bits also in 64-bit processes, so the value
// survives the round trip; the invalid socket becomes -1.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#endif

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The sockets library. Windows needs it started before any socket and
// released after the last; POSIX needs nothing.
bool SocketsLibraryStart();
void SocketsLibraryStop();

// Makes any write on a connection the peer closed come back as an error
// instead of ending the process (SIGPIPE on POSIX; Windows has no such
// signal). Sends through this layer never raise it; this covers the rest of
// the process as well.
void IgnoreBrokenPipes();

// A new IPv4 socket of `type` (SOCK_STREAM or SOCK_DGRAM), -1 on failure.
int OpenSocket(int type);
void CloseSocket(int socket);
// Closes a connection with a reset instead of an orderly close: the peer's
// next receive or send fails, and the peer's system drops what it has not
// yet handed to the program.
void ResetConnection(int socket);
// Makes the coming close of the connection, however it comes, a reset.
void ResetOnClose(int socket);

// What went wrong in the last failed call on this thread, as far as callers
// act on it.
enum class SocketError {
    None,
    Interrupted,    // a signal came first; try again
    WouldBlock,     // nothing to take or no room, on a non-blocking socket
    AddressInUse,   // a bind to a port another socket holds
    Reset,          // the peer reset or aborted the connection
    Other,
};
SocketError LastSocketError();
std::string LastSocketErrorText();

bool SetBlocking(int socket, bool blocking);
bool SetSocketOption(int socket, int level, int name, int value);

// A datagram socket bound to one address hears no broadcasts on POSIX, so
// there a second socket bound to the broadcast address on the same port
// (shared with others bound the same way) hears them for it. On Windows the
// bound socket hears them itself and `hearing` stays -1. False, with the
// reason in `error`, when the socket is needed and cannot be made.
bool OpenBroadcastHearing(const sockaddr_in& bound, int* hearing, std::string* error);

// Lets a listener bind its port again at once after a restart, while the
// old connections linger. Never lets two listeners share the port.
void AllowQuickRebind(int listener);

// Why a connection could not be made, as far as a person acts on it.
enum class ConnectFailure : std::uint8_t {
    None,
    Refused,      // the peer answered with a reset: nothing listens on the port
    NoAnswer,     // no answer within the limit, or the host did not answer on its network
    NoRoute,      // this machine has no route to the network
    GivenUp,      // the caller gave the attempt up
    Other,
};

// Connects within `limitMs`; the socket is blocking again afterwards. With
// `keepWaiting`, the wait goes in slices of ConnectSliceMs and asks it
// between two: a caller keeps its window alive there, and gives up the
// attempt by returning false. On failure, `why` (when given) says why.
bool ConnectWithin(int socket, const sockaddr_in& address, int limitMs,
                   const std::function<bool()>& keepWaiting = {}, ConnectFailure* why = nullptr);
constexpr int ConnectSliceMs = 30;

// An accepted connection, -1 when none could be taken.
int AcceptConnection(int listener);

// Readiness of several sockets at once: poll() here, WSAPoll() there, with
// the same event bits (POLLIN, POLLOUT; POLLHUP, POLLERR, POLLNVAL reported).
struct SocketWait {
    int socket = -1;  // -1: skipped
    short events = 0;
    short revents = 0;
};
// Returns how many are ready, 0 on time-out, -1 on failure (LastSocketError).
int WaitOnSockets(SocketWait* waits, std::size_t count, int timeoutMs);

// Sends what it can of `bytes`, never raising a signal; a send interrupted
// before anything went out is tried again. Returns the count sent or -1.
long SendOnSocket(int socket, const void* bytes, std::size_t length);
// Takes up to `capacity` bytes; without `wait`, returns -1 with WouldBlock
// at once when nothing is there. 0 when the peer closed.
long ReceiveFromSocket(int socket, void* bytes, std::size_t capacity, bool wait);

// One datagram and its sender, without waiting. A datagram larger than
// `capacity` is taken off the socket whole and reported by `tooBig` (its
// bytes are not usable).
struct DatagramTaken {
    long size = -1;  // -1 on failure (LastSocketError)
    bool tooBig = false;
    sockaddr_in sender{};
};
DatagramTaken ReceiveDatagram(int socket, void* bytes, std::size_t capacity);
bool SendDatagram(int socket, const void* bytes, std::size_t length, const sockaddr_in& to);

enum class ShutdownSide { Send, Both };
void ShutdownSocket(int socket, ShutdownSide side);

// After a receive that left a reply incomplete: asks the system to
// acknowledge what came at once, so a peer holding the next piece back for
// that acknowledgement (Nagle's algorithm) sends it without the delayed-ack
// wait. Windows has no per-receive switch: there a connection is set once,
// when made, to acknowledge every segment (SetImmediateAcks).
void AcknowledgeAtOnce(int socket);
void SetImmediateAcks(int socket);

// The local port of a bound socket, 0 when unknown.
int LocalPort(int socket);

// A way to wake a thread waiting in WaitOnSockets from another thread:
// `readEnd` goes into the wait and turns readable after Wake.
struct WakeSignal {
    int readEnd = -1;
    int writeEnd = -1;
};
bool OpenWakeSignal(WakeSignal& wake);
void Wake(const WakeSignal& wake);
void CloseWakeSignal(WakeSignal& wake);
