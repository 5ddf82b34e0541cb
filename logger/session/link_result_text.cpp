#include "logger/session/link_result_text.h"

#include <cstdio>

#include "logger/session/unit_link.h"

namespace {

// The link's wait as the texts name it: "1 s" (a build may wait less).
std::string WaitText()
{
    if (WaitLimitMs % 1000 == 0)
        return std::to_string(WaitLimitMs / 1000) + " s";
    return std::to_string(WaitLimitMs) + " ms";
}

std::string Bytes(std::uint8_t count)
{
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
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
    default: return "unknown exception";
    }
}

std::string LinkResultText(int result, std::uint8_t code)
{
    switch (result) {
    case LinkErrConnect: return "the unit cannot be reached";
    case LinkErrSendWait: return "the unit could not be reached within " + WaitText();
    case LinkErrSend: return "the request could not be sent";
    case LinkErrReplyWait: return "the unit did not answer within " + WaitText();
    case LinkErrClosed: return "the unit closed the connection";
    case LinkErrShortReply: return "the connection was reset or the reply was cut short";
    case LinkErrException:
        return "the unit refused the command (exception " + std::to_string(code) + ": " + ModbusExceptionName(code) +
               ")";
    case LinkErrNotAReply: {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", code);
        return std::string("the answer is not a reply to the command (function code ") + hex + ")";
    }
    case LinkErrShortStatus: return "reply of " + Bytes(code) + " where a status block has 29";
    case LinkErrShortRecord: return "reply of " + Bytes(code) + " where a record has at least its 10-byte head";
    case LinkErrShortIndex: return "reply of " + Bytes(code) + " where a record index has 4";
    case LinkErrOutOfOrder: return "the unit's replies came out of order";
    case LinkErrMisframed: return "a reply did not end where the next one began";
    case LinkErrBusy: return "replies to earlier requests were still to come; nothing was sent";
    default: return "result " + std::to_string(result);
    }
}

std::string LinkResultText(const LinkResult& result)
{
    return LinkResultText(result.code, result.detail);
}

std::string StepFailedText(const std::string& step, const LinkResult& result)
{
    return StepFailedText(step, result.code, result.detail);
}

std::string StepFailedText(const std::string& step, int result, std::uint8_t failureDetail)
{
    return step + " failed: " + LinkResultText(result, failureDetail);
}
