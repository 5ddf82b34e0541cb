// The simulated unit's TCP side, as the link sees it.

#include <gtest/gtest.h>

#include "tests/support/unit_fixture.h"

namespace {

class TunnelServerTest : public UnitFixture {};

TEST_F(TunnelServerTest, KeepsOnlyTheNewestRequests)
{
    StartUnit();
    Connect();
    const std::size_t sent = TunnelServer::RequestHistory + 10;
    for (std::size_t i = 0; i < sent; ++i)
        ASSERT_GE(SendSetReadPointer(UnitSocket, CommandBuffer, std::uint32_t(i)), 0) << i;
    const std::vector<ReceivedRequest> kept = unit->Requests();
    ASSERT_EQ(kept.size(), TunnelServer::RequestHistory);
    auto index = [](const ReceivedRequest& r) {
        return std::uint32_t(r.payload.at(1) | r.payload.at(2) << 8 | r.payload.at(3) << 16 | r.payload.at(4) << 24);
    };
    EXPECT_EQ(index(kept.front()), 10u) << "the oldest ten are gone";
    EXPECT_EQ(index(kept.back()), sent - 1) << "the newest is last";
}

}  // namespace
