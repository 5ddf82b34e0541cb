#pragma once
// A set checked whole, by the window and cavrel-cli alike: every field of
// the record sent against the record the unit then reports, compared as the
// window shows them (RecordAsShown: decoded values, the file name up to its
// end, the boxes' choices), so padding and what the set itself normalises
// do not count. A unit answering in the DHCP form is judged on its
// configured IP field.
//
// After the set, searches repeat every SetSearchEveryMs until the unit
// reports every field as sent, or SetCheckWaitMs have passed: a unit may
// reboot to take its settings, and one that is up again just before the
// wait ends is still heard. The last reply decides.

#include <optional>
#include <string>
#include <vector>

#include "finder/core/unit_config.h"
#include "finder/core/unit_list.h"

constexpr int SetCheckWaitMs = 5000;
constexpr int SetSearchEveryMs = 250;

struct FieldDifference {
    std::string name;      // as cavrel-cli names the field: "ip", "mask", "tftp_file", ...
    std::string label;     // as the window labels it: "IP", "Network Mask", "TFTP File", ...
    std::string sent;      // as the tables show it
    std::string reported;
};

// The fields whose value the unit reports otherwise than `sent` has it, in
// the order the tables list them.
std::vector<FieldDifference> DifferingFields(const UnitConfig& sent, const UnitConfig& reported);

// "mask: 255.255.255.0 asked, the unit reports 255.255.0.0"
std::string DifferenceText(const FieldDifference& difference);

// One set being checked: the record sent, and what the unit last reported
// on the network the set went out on.
class SetCheck {
public:
    enum class Verdict {
        NotAnswered,  // no reply from the unit since the set
        OtherValues,  // it reports other values than sent
        Taken,        // it reports every field as sent
    };

    SetCheck(const UnitConfig& sent, unsigned network);

    // A reply read after the set: the unit's own (its MAC, on the network
    // the set went out on) is taken as its latest report; true if it was.
    bool Reply(const UnitConfig& record, unsigned network);

    Verdict Result() const;
    const UnitConfig& Sent() const { return sent_; }
    unsigned Network() const { return network_; }
    const std::optional<UnitConfig>& Reported() const { return reported_; }
    // Every field reported otherwise than sent, as of the latest reply.
    const std::vector<FieldDifference>& Differences() const { return differences_; }

private:
    UnitConfig sent_;
    unsigned network_;
    std::optional<UnitConfig> reported_;
    std::vector<FieldDifference> differences_;
};

// Whether units of one MAC answered on one network with different settings
// (more than one row): a set would reach them all, so none is sent.
bool MacSharedOnNetwork(const UnitList& list, const MacOctets& mac, unsigned network);
// "units of one MAC 00:50:C2:00:00:03 answered with different settings on
// lan1 10.1.0.1/24: a set would reach them all"
std::string SharedMacText(const std::string& mac, const std::string& network);
