// Any bytes as a client's stream to the simulated unit: cut into Modbus/TCP
// frames as the unit cuts them, each answered and taking effect on its log.

#include <cstdint>
#include <vector>

#include "unitsim/tunnel_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    UnitLogSettings settings;
    settings.rate = 0;
    TunnelServer unit(settings, "FUZZ");  // never started: no socket; a new unit for every input

    std::vector<std::uint8_t> stream(data, data + size);
    std::vector<std::uint8_t> frame;
    while (TakeRequestFrame(stream, frame) == RequestStream::Frame) {
        const std::vector<std::uint8_t> reply = unit.ReplyTo(frame.data(), frame.size());
        if (reply.size() < 9 || reply.size() > 9 + 2 + 255)
            __builtin_trap();
    }
    return 0;
}
