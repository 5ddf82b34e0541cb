#pragma once
// The number in a spin edit (Start, How many, Read counter): any text may be
// typed; it is read when the value is needed, as a signed 32-bit number, and
// anything else reads as 0. The arrows step within that range.

#include <cstdint>
#include <optional>
#include <string>

// The number typed, blanks around it allowed; nullopt when it is none.
std::optional<std::int32_t> ParseSpinText(const std::string& text);
std::int32_t SpinValue(const std::string& text);
std::int32_t SpinStep(std::int32_t value, int steps);
