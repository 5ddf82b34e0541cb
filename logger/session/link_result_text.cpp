/*
 * Puts a link result into words and sorts it into a FailureKind. A result is a code plus one
 * detail byte whose meaning depends on the code: why a connection failed, an exception code, a
 * function code or a reply's length. The detail must therefore come from the same failure as the
 * code. LinkResultText and FailureKindOf each switch over the codes and split some of them by
 * detail, so a new code or detail has to be considered in both.
 */
#include "logger/session/link_result_text.h"

#include <cstdio>

#include "logger/session/unit_link.h"

namespace {

// The link's wait as the texts name it: "1 s" (a build may wait less).
std::string WaitText()
{
    // Only whole seconds are written as seconds: 2000 gives "2 s", 1500 gives "1500 ms".
    if (WaitLimitMs % 1000 == 0)
        return std::to_string(WaitLimitMs / 1000) + " s";
    return std::to_string(WaitLimitMs) + " ms";
}

std::string Bytes(std::uint8_t count)
{
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string AddressText(const LinkPeer& peer)
{
    // Port 0 stands for a peer that is not known; its address is then left out of the text.
    if (peer.port == 0)
        return "the unit";
    const auto& a = peer.address;
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

std::string RefusedText(const LinkPeer& peer)
{
    // The same port 0 test drops the port, and the sentence still reads whole without it.
    const std::string where = peer.port == 0 ? "" : " on port " + std::to_string(peer.port);
    return "the unit refused the connection" + where + ": is the log server running, is the port right?";
}

std::string NoAnswerText(const LinkPeer& peer)
{
    return "no answer from " + AddressText(peer) + ": check the address, cable and route";
}

std::string NoRouteText(const LinkPeer& peer)
{
    return "no route from this PC to " + AddressText(peer) + ": check the address and the PC's network settings";
}

// A connection that could not be made, by why.
std::string ConnectFailedText(std::uint8_t detail, const LinkPeer& peer)
{
    switch (detail) {
    case ConnectRefused: return RefusedText(peer);
    case ConnectNoAnswer: return NoAnswerText(peer);
    case ConnectNoRoute: return NoRouteText(peer);
    case ConnectGivenUp: return "the connection attempt was given up";
    // Any other detail gets a general text that claims no cause.
    default: return "the unit cannot be reached";
    }
}

}  // namespace

std::string ModbusExceptionName(std::uint8_t code)
{
    switch (code) {
    case 0x01: return "illegal function";
    case 0x02: return "illegal data address";
    case 0x03: return "illegal data value";
    case 0x04: return "server device failure";
    case 0x05: return "acknowledge";
    case 0x06: return "server device busy";
    case 0x08: return "memory parity error";
    case 0x0A: return "gateway path unavailable";
    case 0x0B: return "gateway target device failed to respond";
    // LinkResultText prints the number beside the name, so an unlisted code can still be looked
    // up.
    default: return "unknown exception";
    }
}

std::string LinkResultText(int result, std::uint8_t code, const LinkPeer& peer)
{
    switch (result) {
    case LinkErrConnect: return ConnectFailedText(code, peer);
    case LinkErrSendWait:
        // A new connection the command needed: refused or unroutable says
        // so; otherwise the unit stayed silent for the wait.
        if (code == ConnectRefused || code == ConnectNoRoute)
            return ConnectFailedText(code, peer);
        return "the unit could not be reached within " + WaitText();
    case LinkErrSend:
        // The detail tells a reset by the unit from a request that failed to go out for another
        // reason.
        return code == ResetByUnit ? "the unit reset the connection" : "the request could not be sent";
    case LinkErrReplyWait: return "the unit did not answer within " + WaitText();
    case LinkErrClosed: return "the unit closed the connection";
    case LinkErrShortReply:
        return code == ResetByUnit ? "the unit reset the connection mid-command" : "the reply was cut short";
    case LinkErrException:
        return "the unit answers but refuses: exception " + std::to_string(code) + " (" + ModbusExceptionName(code) +
               ")";
    case LinkErrNotAReply: {
        char hex[8];
        // Two hex digits at least, as function codes are usually written: 43 gives "0x2B". With
        // its ending zero that takes 5 of the 8 characters.
        std::snprintf(hex, sizeof hex, "0x%02X", code);
        return std::string("the answer is not a reply to the command (function code ") + hex + ")";
    }
    // For the short replies the detail is the length AtLeast kept: 12 gives "reply of 12 bytes
    // where a status block has 29".
    case LinkErrShortStatus: return "reply of " + Bytes(code) + " where a status block has 29";
    case LinkErrShortRecord: return "reply of " + Bytes(code) + " where a record has at least its 10-byte head";
    case LinkErrShortIndex: return "reply of " + Bytes(code) + " where a record index has 4";
    case LinkErrOutOfOrder: return "the unit's replies came out of order";
    case LinkErrMisframed: return "a reply did not end where the next one began";
    case LinkErrBusy: return "replies to earlier requests were still to come; nothing was sent";
    // A code without a text of its own, or a result that is no failure, still shows its number.
    default: return "result " + std::to_string(result);
    }
}

std::string LinkResultText(const LinkResult& result)
{
    return LinkResultText(result.code, result.detail, result.peer);
}

std::string StepFailedText(const std::string& step, const LinkResult& result)
{
    return StepFailedText(step, result.code, result.detail, result.peer);
}

std::string StepFailedText(const std::string& step, int result, std::uint8_t failureDetail, const LinkPeer& peer)
{
    return step + " failed: " + LinkResultText(result, failureDetail, peer);
}

FailureKind FailureKindOf(const LinkResult& result)
{
    switch (result.code) {
    case LinkErrConnect: return FailureKind::Unreachable;
    case LinkErrSendWait:
        // The same split as in LinkResultText: a refused or unroutable new connection never
        // reached the unit, while any other detail counts as silence.
        return result.detail == ConnectRefused || result.detail == ConnectNoRoute ? FailureKind::Unreachable
                                                                                  : FailureKind::Silent;
    case LinkErrReplyWait: return FailureKind::Silent;
    case LinkErrException: return FailureKind::Refusing;
    case LinkErrSend:
    case LinkErrClosed: return FailureKind::Dropped;
    // A reply cut off by a reset is a lost connection; one that is merely too short is bad data.
    case LinkErrShortReply: return result.detail == ResetByUnit ? FailureKind::Dropped : FailureKind::Garbled;
    // Takes in every code not named above, LinkErrBusy and results that are no failure included,
    // so ask only about a failed result.
    default: return FailureKind::Garbled;
    }
}
