#pragma once
// UnitConfig: a unit's configuration record, kept as the byte block the unit
// sent. Fields are read and written in place at their offsets; integers are
// big-endian and addresses travel first octet first. Bytes the finder does not
// interpret (the Tail) are never touched, so they go back to the unit as sent.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using Ipv4Octets = std::array<std::uint8_t, 4>;
using MacOctets = std::array<std::uint8_t, 6>;

constexpr std::size_t MinConfigLength = 118;  // every field below lies inside the record
constexpr std::size_t TftpFileOffset = 27;
constexpr std::size_t TftpFileSize = 80;
constexpr std::size_t TftpFileLastByte = 106;
constexpr std::size_t MaxTftpFileLength = 79;

enum TrapModes : std::uint8_t { TrapReboot = 0, TrapHalt = 1, TrapQuietReboot = 2 };

class UnitConfig {
public:
    // `bytes` must hold at least MinConfigLength bytes.
    explicit UnitConfig(std::vector<std::uint8_t> bytes);

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::uint8_t* Data() { return bytes_.data(); }

    std::uint32_t Length() const;
    Ipv4Octets IpAddress() const { return Address(4); }
    Ipv4Octets NetworkMask() const { return Address(8); }
    Ipv4Octets Gateway() const { return Address(12); }
    Ipv4Octets TftpServer() const { return Address(16); }
    Ipv4Octets Dns() const { return Address(114); }
    std::int32_t Baudrate() const;
    std::uint8_t BootDelay() const { return bytes_[24]; }
    std::uint8_t BootToApplication() const { return bytes_[25]; }
    std::uint8_t TrapMode() const { return bytes_[26]; }
    // The file name up to its first zero byte, at most 79 characters.
    std::string TftpFile() const;
    MacOctets MacAddress() const;
    std::uint8_t MonitorPort() const { return bytes_[113]; }
    std::vector<std::uint8_t> Tail() const { return {bytes_.begin() + long(MinConfigLength), bytes_.end()}; }

    void SetIpAddress(const Ipv4Octets& a) { SetAddress(4, a); }
    void SetNetworkMask(const Ipv4Octets& a) { SetAddress(8, a); }
    void SetGateway(const Ipv4Octets& a) { SetAddress(12, a); }
    void SetTftpServer(const Ipv4Octets& a) { SetAddress(16, a); }
    void SetDns(const Ipv4Octets& a) { SetAddress(114, a); }
    void SetBaudrate(std::int32_t baud);
    void SetBootDelay(std::uint8_t seconds) { bytes_[24] = seconds; }
    void SetBootToApplication(std::uint8_t on) { bytes_[25] = on; }
    void SetTrapMode(std::uint8_t mode) { bytes_[26] = mode; }
    // The first 79 characters at offsets 27..105, zero bytes after them;
    // offset 106 is left as it is.
    void SetTftpFile(const std::string& name);
    void SetMonitorPort(std::uint8_t port) { bytes_[113] = port; }
    // Offset 106, the last byte of the file name field.
    void ClearTftpFileEnd() { bytes_[TftpFileLastByte] = 0; }

private:
    Ipv4Octets Address(std::size_t offset) const;
    void SetAddress(std::size_t offset, const Ipv4Octets& a);

    std::vector<std::uint8_t> bytes_;
};
