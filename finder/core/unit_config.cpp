/*
 * Reads and writes a record's fields in place at fixed offsets in its bytes. The accessors check
 * no bounds themselves and rely on the minimum length the constructor asks for.
 */
#include "finder/core/unit_config.h"

#include <algorithm>
#include <cassert>

#include "common/byte_order.h"

UnitConfig::UnitConfig(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes))
{
    // Has no effect in a build with NDEBUG, so the caller must have checked the length.
    assert(bytes_.size() >= MinConfigLength);
}

std::uint32_t UnitConfig::Length() const
{
    return GetBe32(bytes_.data());
}

std::int32_t UnitConfig::Baudrate() const
{
    return std::int32_t(GetBe32(bytes_.data() + 20));
}

void UnitConfig::SetBaudrate(std::int32_t baud)
{
    PutBe32(bytes_.data() + 20, std::uint32_t(baud));
}

std::string UnitConfig::TftpFile() const
{
    std::string name;
    // A name may fill all 79 bytes with no zero among them, so the count has to end the loop too.
    for (std::size_t i = 0; i < MaxTftpFileLength && bytes_[TftpFileOffset + i] != 0; ++i)
        name += char(bytes_[TftpFileOffset + i]);
    return name;
}

void UnitConfig::SetTftpFile(const std::string& name)
{
    const std::size_t n = std::min(name.size(), MaxTftpFileLength);
    // Cleared first, so a shorter name leaves no end of a longer one behind it.
    std::fill_n(bytes_.begin() + long(TftpFileOffset), MaxTftpFileLength, 0);
    std::copy_n(name.begin(), n, bytes_.begin() + long(TftpFileOffset));
}

MacOctets UnitConfig::MacAddress() const
{
    MacOctets mac;
    std::copy_n(bytes_.begin() + 107, 6, mac.begin());
    return mac;
}

Ipv4Octets UnitConfig::Address(std::size_t offset) const
{
    return {bytes_[offset], bytes_[offset + 1], bytes_[offset + 2], bytes_[offset + 3]};
}

void UnitConfig::SetAddress(std::size_t offset, const Ipv4Octets& a)
{
    std::copy(a.begin(), a.end(), bytes_.begin() + long(offset));
}
