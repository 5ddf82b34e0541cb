/*
 * Finds one unit by MAC, sends it a changed record and searches repeatedly until it reports those
 * values or time runs out. Each way of stopping is a SetEnd, which SetProblemText later puts into
 * words and the caller maps to an exit status. The same UnitSearch serves the first lookup and the
 * later checks, and each run empties its list, so whatever is needed afterwards is copied out
 * first.
 */
#include "finder/cli/unit_set.h"

#include <algorithm>
#include <chrono>

#include "finder/cli/unit_changes.h"
#include "finder/cli/unit_search.h"
#include "finder/cli/unit_table.h"
#include "finder/core/set_check.h"
#include "finder/core/settings_conversions.h"

namespace {

// The rows of the unit with this MAC, on the network named (any, when none is).
std::vector<const ListedUnit*> RowsOf(const UnitSearch& search, const MacOctets& mac, const std::string& network)
{
    // Pointers into the search's list, valid until its next Run.
    std::vector<const ListedUnit*> rows;
    for (std::size_t i = 0; i < search.Units().Size(); ++i) {
        const ListedUnit& unit = search.Units().At(i);
        if (unit.record.MacAddress() == mac && (network.empty() || search.InterfaceName(unit.network) == network))
            rows.push_back(&unit);
    }
    return rows;
}

std::string NetworksOf(const UnitSearch& search, const std::vector<const ListedUnit*>& rows)
{
    std::string names;
    for (const ListedUnit* row : rows)
        names += (names.empty() ? "" : ", ") + search.NetworkText(row->network);
    return names;
}

SetOutcome Ended(SetEnd end, std::string networks = {})
{
    // `before` and `after` stay empty here, which tells the caller that no request went out.
    SetOutcome outcome;
    outcome.end = end;
    outcome.networks = std::move(networks);
    return outcome;
}

}  // namespace

SetOutcome SetAndVerify(DiscoveryEndpoint& endpoint, const CavrelCliOptions& o)
{
    UnitSearch search(endpoint);
    if (!search.Run(o.waitMs))
        return Ended(SetEnd::NoNetwork);
    // Looked up twice, with and without the named network, to tell a unit that is silent from one
    // that answered elsewhere.
    const std::vector<const ListedUnit*> anywhere = RowsOf(search, o.mac, "");
    const std::vector<const ListedUnit*> rows = RowsOf(search, o.mac, o.interfaceName);
    if (anywhere.empty())
        return Ended(SetEnd::NoUnit);
    if (rows.empty())
        return Ended(SetEnd::OtherNetwork, NetworksOf(search, anywhere));
    // Nothing is sent while the target is ambiguous. Two rows both on network 2 mean two units
    // share the MAC, which naming a network cannot separate; rows on networks 2 and 3 can be told
    // apart by naming one.
    if (rows.size() > 1) {
        const bool oneNetwork = std::all_of(rows.begin(), rows.end(),
                                            [&](const ListedUnit* row) { return row->network == rows.front()->network; });
        return oneNetwork ? Ended(SetEnd::SharedMac, search.NetworkText(rows.front()->network))
                          : Ended(SetEnd::SeveralNetworks, NetworksOf(search, rows));
    }

    const ListedUnit& unit = *rows.front();
    // Copied, because `unit` refers into the list that the searches below empty.
    const unsigned network = unit.network;
    SetOutcome outcome = Ended(SetEnd::NotAnswered, search.NetworkText(network));
    const UnitConfig wanted = ChangedRecord(unit.record, o.changes);
    // Out of the network the unit answered on only; one whose interface
    // is not known goes where the routing table sends a broadcast.
    const std::vector<unsigned> where = network != 0 ? std::vector<unsigned>{network} : std::vector<unsigned>{};
    // Returns a fresh outcome without `before`, so no settings table is shown for a request that
    // was not sent.
    if (!endpoint.SendConfig(wanted, where))
        return Ended(SetEnd::NetworkGone, outcome.networks);
    // Copied before the first search below clears the list that holds the unit.
    outcome.before = unit.record;

    // The unit may take a while (a reboot) to answer with its new settings.
    SetCheck check(wanted, network);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(o.verifyWaitMs);
    // The body runs before the clock is tested, so even a verify wait of 0 makes one search.
    do {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        // Each search is cut to the time left: with 300 ms to go and a longer interval it lasts
        // 300 ms. A negative remainder becomes 0.
        if (!search.Run(int(std::max<long long>(0, std::min<long long>(SetSearchEveryMs, left)))))
            break;  // the network went away: reported as no answer
        // Rows from every network are handed over with their network's index; the check was given
        // the one the request went out on.
        for (const ListedUnit* row : RowsOf(search, o.mac, ""))
            check.Reply(row->record, row->network);
    } while (check.Result() != SetCheck::Verdict::Taken && Clock::now() < end);
    outcome.after = check.Reported();
    for (const FieldDifference& field : check.Differences())
        outcome.notTaken.push_back(DifferenceText(field));
    // A verdict other than Taken or OtherValues counts as no answer.
    outcome.end = check.Result() == SetCheck::Verdict::Taken         ? SetEnd::Taken
                  : check.Result() == SetCheck::Verdict::OtherValues ? SetEnd::NotTaken
                                                                     : SetEnd::NotAnswered;
    return outcome;
}

std::string SetProblemText(const SetOutcome& outcome, const CavrelCliOptions& o)
{
    // The two waits differ: NoUnit quotes the first search's wait, while NotAnswered and NotTaken
    // quote the verify wait.
    const std::string mac = MacWithColons(o.mac);
    switch (outcome.end) {
    case SetEnd::NoNetwork: return NoNetworkText;
    case SetEnd::NoUnit: return "no unit with MAC " + mac + " answered within " + std::to_string(o.waitMs) + " ms";
    case SetEnd::OtherNetwork:
        return "the unit with MAC " + mac + " answered on " + outcome.networks + ", not on " + o.interfaceName;
    case SetEnd::SeveralNetworks:
        return "the unit with MAC " + mac + " answered on " + outcome.networks + ": name one with --interface";
    case SetEnd::SharedMac: return SharedMacText(mac, outcome.networks);
    case SetEnd::NetworkGone: return "the network " + outcome.networks + " is gone: nothing was sent";
    case SetEnd::NotAnswered:
        return "the unit with MAC " + mac + " did not answer on " + outcome.networks + " within " +
               std::to_string(o.verifyWaitMs) + " ms of the set";
    case SetEnd::NotTaken:
        return "the unit with MAC " + mac + " did not take the settings within " + std::to_string(o.verifyWaitMs) +
               " ms";
    case SetEnd::Taken: break;
    }
    return "";
}
