/*
 * Turns fault names into modes and lists those names, both from one table, so a listed name is one
 * that parses. A mode added to the enum can be chosen by name only once it has a row here.
 */
#include "unitsim/fault_plan.h"

#include <utility>

namespace {
const std::pair<const char*, FaultMode> FaultModeNamed[] = {
    {"none", FaultMode::None},           {"delay", FaultMode::Delay},   {"close", FaultMode::Close},
    {"reset", FaultMode::Reset},         {"silent", FaultMode::Silent}, {"exception", FaultMode::Exception},
    {"short", FaultMode::Short},         {"split", FaultMode::Split},   {"overlong", FaultMode::Overlong},
    {"garbage", FaultMode::Garbage},     {"one-per-receive", FaultMode::OnePerReceive},
    {"short-consistent", FaultMode::ShortConsistent},
    {"overlong-consistent", FaultMode::OverlongConsistent},
    {"out-of-order", FaultMode::OutOfOrder},
    {"duplicate", FaultMode::Duplicate},
    {"wrong-id", FaultMode::WrongId},
    {"trailing", FaultMode::Trailing},
};
}  // namespace

std::optional<FaultMode> ParseFaultMode(const std::string& name)
{
    // The match is exact, case included: "delay" finds its mode, "Delay" falls through to nullopt.
    for (const auto& [text, mode] : FaultModeNamed)
        if (name == text)
            return mode;
    return std::nullopt;
}

std::vector<std::string> FaultModeNames()
{
    std::vector<std::string> names;
    for (const auto& named : FaultModeNamed)
        names.push_back(named.first);
    return names;
}
