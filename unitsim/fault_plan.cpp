#include "unitsim/fault_plan.h"

#include <utility>

std::optional<FaultMode> ParseFaultMode(const std::string& name)
{
    static const std::pair<const char*, FaultMode> modes[] = {
        {"none", FaultMode::None},           {"delay", FaultMode::Delay},   {"close", FaultMode::Close},
        {"reset", FaultMode::Reset},         {"silent", FaultMode::Silent}, {"exception", FaultMode::Exception},
        {"short", FaultMode::Short},         {"split", FaultMode::Split},   {"overlong", FaultMode::Overlong},
        {"garbage", FaultMode::Garbage},     {"one-per-receive", FaultMode::OnePerReceive},
    };
    for (const auto& [text, mode] : modes)
        if (name == text)
            return mode;
    return std::nullopt;
}
