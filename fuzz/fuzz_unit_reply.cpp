// Any bytes as a reply from a unit: the frame judgement, then the payload read
// as every reply layout the logger decodes, and formatted as a record line.

#include <cstdint>
#include <cstring>

#include "logger/link/command_set.h"
#include "logger/link/reply_frame.h"
#include "logger/window/logic/record_format.h"
#include "logger/window/logic/status_panel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ReplyFrame frame = ExamineReply(data, size);
    if (frame.shape != ReplyShape::Payload)
        return 0;
    // As in the link: the payload lands at the start of a 256-byte buffer
    // that still holds older bytes behind it.
    std::uint8_t buffer[CommandBufferSize];
    std::memset(buffer, 0xA5, sizeof buffer);
    std::memcpy(buffer, data + ReplyPayloadOffset, frame.payloadLength);
    const int r = frame.payloadLength;

    (void)IdentificationText(buffer, r);
    (void)RecordIndex(buffer, r);
    if (r >= StatusBlockLength)
        (void)StatusPanelTexts(DecodeStatus(buffer));
    for (const bool withDate : {false, true}) {
        const std::uint32_t tickPeriod = r > 0 ? buffer[0] : 0;
        (void)FormatRecord(buffer, r, withDate, tickPeriod, 0x12345678u, 45000.25);
    }
    return 0;
}
