#pragma once
// A UDP socket for tests: bound to an address, sends datagrams and collects
// what arrives without blocking.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// A UDP socket bound to an address; reads what arrives without blocking.
class UdpEndpoint {
public:
    UdpEndpoint(const char* address, int port)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(std::uint16_t(port));
        inet_pton(AF_INET, address, &local.sin_addr);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0) << address << ":" << port;
    }
    ~UdpEndpoint() { close(fd_); }

    void SendTo(const char* address, int port, const std::vector<std::uint8_t>& bytes)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(std::uint16_t(port));
        inet_pton(AF_INET, address, &to.sin_addr);
        EXPECT_EQ(sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  ssize_t(bytes.size()));
    }

    std::vector<std::vector<std::uint8_t>>& Collect()
    {
        std::uint8_t buffer[4096];
        for (ssize_t n; (n = recv(fd_, buffer, sizeof buffer, 0)) >= 0;)
            got_.emplace_back(buffer, buffer + n);
        return got_;
    }

private:
    int fd_ = -1;
    std::vector<std::vector<std::uint8_t>> got_;
};

