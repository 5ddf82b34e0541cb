/*
 * Turns a spin edit's free text into a signed 32-bit number and steps such numbers without
 * overflow.
 */
#include "logger/model/spin_value.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

std::optional<std::int32_t> ParseSpinText(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = text.find_last_not_of(" \t");
    const std::string trimmed = text.substr(first, last - first + 1);
    // strtoll leaves errno alone on success, so an old ERANGE would otherwise reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(trimmed.c_str(), &end, 10);
    // Parsing must consume the whole trimmed text, so "12a" and "1 2" give nullopt.
    if (end != trimmed.c_str() + trimmed.size() || errno == ERANGE ||
        value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(value);
}

std::int32_t SpinValue(const std::string& text)
{
    return ParseSpinText(text).value_or(0);
}

std::int32_t SpinStep(std::int32_t value, int steps)
{
    // The sum is taken in 64 bits, so 2147483647 plus 1 clamps back to 2147483647.
    const long long next = (long long)value + steps;
    return std::int32_t(std::clamp<long long>(next, std::numeric_limits<std::int32_t>::min(),
                                              std::numeric_limits<std::int32_t>::max()));
}
