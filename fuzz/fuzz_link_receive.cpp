// The link's receive path: any bytes as the unit's answer to a status
// command, arriving in up to eight pieces through a real socket pair, then
// the unit closing its end (so an answer that never completes ends at once
// instead of after the 1 s wait). The first input byte chooses the pieces.

#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "logger/link/command_set.h"
#include "logger/link/reply_frame.h"
#include "logger/link/unit_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t pieces = (data[0] & 7) + 1;
    const std::vector<std::uint8_t> answer(data + 1, data + size);
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return 0;
    // The unit: takes the request, answers in pieces, hangs up.
    std::thread unit([&] {
        std::uint8_t request[RequestFrameSize];
        if (recv(ends[1], request, sizeof request, 0) <= 0) {
            close(ends[1]);
            return;
        }
        const std::size_t step = (answer.size() + pieces - 1) / pieces;
        for (std::size_t at = 0; step > 0 && at < answer.size(); at += step) {
            const std::size_t n = std::min(step, answer.size() - at);
            if (send(ends[1], answer.data() + at, n, MSG_NOSIGNAL) != ssize_t(n))
                break;
            std::this_thread::yield();
        }
        shutdown(ends[1], SHUT_WR);
        std::uint8_t rest[64];
        while (recv(ends[1], rest, sizeof rest, 0) > 0) {
        }
        close(ends[1]);
    });
    std::uint8_t buffer[CommandBufferSize];
    std::memset(buffer, 0, sizeof buffer);
    const int r = SendStatus(ends[0], buffer);
    if (r > CommandBufferSize - 1)
        __builtin_trap();  // a payload is at most 255 bytes
    shutdown(ends[0], SHUT_RDWR);
    unit.join();
    close(ends[0]);
    return 0;
}
