// Any bytes as a reply from a unit: the frame judgement, then the payload,
// in a heap block of exactly its own size, read as every reply layout the
// logger decodes and formatted as a record line. A read past the payload is
// a read past the block, which the sanitizer reports.

#include <cstdint>
#include <cstring>
#include <memory>

#include "logger/link/command_set.h"
#include "logger/link/reply_frame.h"
#include "logger/window/logic/record_format.h"
#include "logger/window/logic/status_panel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ReplyFrame frame = ExamineReply(data, size);
    if (frame.shape != ReplyShape::Payload)
        return 0;
    const int r = frame.payloadLength;
    const auto payload = std::make_unique<std::uint8_t[]>(std::size_t(r));
    std::memcpy(payload.get(), data + ReplyPayloadOffset, std::size_t(r));

    (void)IdentificationText(payload.get(), r);
    (void)RecordIndex(payload.get(), r);
    if (r >= StatusBlockLength)
        (void)StatusPanelTexts(DecodeStatus(payload.get()));
    (void)LogRecordView(payload.get(), r).shown();
    for (const bool withDate : {false, true}) {
        const std::uint32_t tickPeriod = r > 0 ? payload[0] : 0;
        (void)FormatRecord(payload.get(), r, withDate, tickPeriod, 0x12345678u, 45000.25);
    }
    return 0;
}
