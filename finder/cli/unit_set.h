#pragma once
// A set as cavrel-cli makes it: the unit found by its MAC on one network,
// the request sent out of that network only, then searches until the unit
// reports the settings asked for or the wait ends.

#include <optional>
#include <string>
#include <vector>

#include "finder/cli/cavrel_cli_options.h"
#include "finder/core/discovery_endpoint.h"
#include "finder/core/unit_config.h"

enum class SetEnd {
    NoNetwork,        // no interface could carry a search
    NoUnit,           // no unit of the MAC answered
    OtherNetwork,     // it answered, but not on the network named
    SeveralNetworks,  // it answered on several networks: one must be named
    SharedMac,        // units of one MAC answered on one network: a set would reach them all
    NetworkGone,      // the unit's network went away before the send
    Taken,            // the unit reports every setting asked for
    NotAnswered,      // the unit did not answer after the set
    NotTaken,         // it answered with other settings than asked for
};

struct SetOutcome {
    SetEnd end = SetEnd::NoUnit;
    std::string networks;  // where the unit answered (or was set), as a person names them
    std::optional<UnitConfig> before;  // once the set went out
    std::optional<UnitConfig> after;   // as the unit last reported itself
    std::vector<std::string> notTaken;  // every field it reports otherwise than sent, named or not, in words
};

SetOutcome SetAndVerify(DiscoveryEndpoint& endpoint, const CavrelCliOptions& options);

// Why a set did not end in Taken, in words ("no unit with MAC ... answered
// within 2000 ms"); empty for Taken.
std::string SetProblemText(const SetOutcome& outcome, const CavrelCliOptions& options);
