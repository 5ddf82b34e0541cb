// Datagrams as unitsim's discovery responder receives them: searches, set
// requests for its units or others, anything else. After each, a search is
// answered, and with no fault chosen every reply reads back in the finder
// as the unit's record: a set request never leaves a unit unreadable.
//
// Input: byte 0 picks the reply fault, then datagrams of [length high]
// [length low][bytes].

#include <algorithm>
#include <cstdint>
#include <vector>

#include "finder/core/discovery_format.h"
#include "unitsim/discovery_responder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const ReplyFault fault = ReplyFault(data[0] % 7);
    std::vector<SimulatedUnit> units;
    for (std::uint8_t i = 1; i <= 2; ++i) {
        UnitRecordSettings s;
        s.mac[5] = i;
        s.tailLength = i * 20;
        units.push_back({BuildUnitRecord(s), "unit " + std::to_string(i)});
    }
    DiscoveryResponder responder(units, fault);  // never started: no socket
    const Datagram search = SearchRequest();
    for (std::size_t at = 1; at + 2 <= size;) {
        // At most what the responder takes off its socket in one receive.
        const std::size_t length =
            std::min<std::size_t>({std::size_t(data[at] << 8 | data[at + 1]), size - at - 2, 2048});
        (void)responder.Respond(data + at + 2, length);
        at += 2 + length;
        for (const auto& reply : responder.Respond(search.data(), search.size())) {
            if (fault == ReplyFault::None && !ReadUnitReply(reply.data(), reply.size(), {10, 0, 0, 1}))
                __builtin_trap();  // a unit the finder can no longer read
        }
    }
    return 0;
}
