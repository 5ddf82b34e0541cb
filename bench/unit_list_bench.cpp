// The finder's list under replies from many units of one text (units alike:
// same address, same description): what one more datagram costs with 10 rows
// and with 10,000, for a unit answering again and for a new one. Each reply
// goes through the reader and the row text as in the dialog.
//   build/bench/unit_list_bench

#include <chrono>
#include <cstdio>
#include <vector>

#include "finder/core/discovery_format.h"
#include "finder/core/settings_conversions.h"
#include "finder/core/unit_list.h"
#include "unitsim/discovery_responder.h"

namespace {

std::vector<std::uint8_t> Reply(int unit)
{
    UnitRecordSettings s;
    s.mac[3] = std::uint8_t(unit >> 16);
    s.mac[4] = std::uint8_t(unit >> 8);
    s.mac[5] = std::uint8_t(unit);
    return DiscoveryResponder::ReplyDatagram({BuildUnitRecord(s), "flood"}, ReplyFault::None);
}

UnitList::Outcome Take(UnitList& list, const std::vector<std::uint8_t>& datagram)
{
    const Ipv4Octets from{10, 0, 0, 9};
    auto reply = ReadUnitReply(datagram.data(), datagram.size(), from);
    std::string text = FormatUnitEntry(reply->record, from, reply->description);
    return list.Add({std::move(text), std::move(reply->record), from, 1, reply->description}).outcome;
}

// Microseconds per datagram, over `count` datagrams made by `reply`.
template <typename Make>
double PerDatagramUs(UnitList& list, int count, Make reply)
{
    std::vector<std::vector<std::uint8_t>> datagrams;
    for (int i = 0; i < count; ++i)
        datagrams.push_back(reply(i));
    const auto start = std::chrono::steady_clock::now();
    for (const auto& d : datagrams)
        Take(list, d);
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    return took.count() / count;
}

}  // namespace

int main()
{
    constexpr int Datagrams = 20'000;
    double again[2], fresh[2];
    const int sizes[2] = {10, int(UnitList::MaxUnits)};
    for (int k = 0; k < 2; ++k) {
        UnitList list;
        for (int i = 0; i < sizes[k]; ++i)
            Take(list, Reply(i));
        again[k] = PerDatagramUs(list, Datagrams, [&](int i) { return Reply(i % sizes[k]); });
        // With 10 rows a new unit is listed (the list is refilled to 10
        // first); with 10,000 it is told the list is full.
        fresh[k] = 0;
        for (int round = 0; round < Datagrams / 100; ++round) {
            UnitList small;
            if (k == 0)
                for (int i = 0; i < sizes[k] - 1; ++i)
                    Take(small, Reply(i));
            UnitList& into = k == 0 ? small : list;
            fresh[k] += PerDatagramUs(into, 1, [&](int) { return Reply(1'000'000 + round); });
        }
        fresh[k] /= Datagrams / 100;
    }
    std::printf("%-34s %12s %12s %8s\n", "datagram", "10 rows", "10,000 rows", "ratio");
    std::printf("%-34s %9.2f us %9.2f us %8.2f\n", "a unit answering again", again[0], again[1], again[1] / again[0]);
    std::printf("%-34s %9.2f us %9.2f us %8.2f\n", "a new unit (listed / list full)", fresh[0], fresh[1],
                fresh[1] / fresh[0]);
    return 0;
}
