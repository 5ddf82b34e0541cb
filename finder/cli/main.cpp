// cavrel-cli: the unit finder for scripts, headless servers and Windows.
// It searches every network as the cavrel window does, lists the units that
// answer, and sets a unit's settings with the same request the window
// sends, then searches again until the unit reports them.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "common/platform/console.h"
#include "common/platform/sockets.h"
#include "finder/cli/cavrel_cli_options.h"
#include "finder/cli/unit_changes.h"
#include "finder/cli/unit_search.h"
#include "finder/cli/unit_table.h"
#include "finder/core/settings_conversions.h"
#include "finder/core/discovery_endpoint.h"

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int ExitNoUnit = 3;

int Failed(const std::string& message, int status = ExitFailed)
{
    std::fprintf(stderr, "cavrel-cli: %s\n", message.c_str());
    return status;
}

// Writes the whole text; a failed write is never a success.
int Print(const std::string& text, int status)
{
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
        return Failed(std::string("writing the output failed: ") + std::strerror(errno));
    return status;
}

const char* const NoNetworkText = "no network to search: no interface is up with an IPv4 address and able to broadcast";

std::vector<UnitRow> Rows(const UnitSearch& search)
{
    std::vector<UnitRow> rows;
    for (std::size_t i = 0; i < search.Units().Size(); ++i) {
        const ListedUnit& unit = search.Units().At(i);
        rows.push_back({&unit, search.InterfaceName(unit.network), search.NetworkText(unit.network)});
    }
    return rows;
}

int RunList(DiscoveryEndpoint& endpoint, const CavrelCliOptions& o)
{
    UnitSearch search(endpoint);
    if (!search.Run(o.waitMs))
        return Failed(NoNetworkText);
    if (search.Full())
        std::fprintf(stderr, "cavrel-cli: more units answered than the %zu listed\n", UnitList::MaxUnits);
    const std::vector<UnitRow> rows = Rows(search);
    const std::string text = o.format == ListFormat::Json  ? UnitsAsJson(rows)
                             : o.format == ListFormat::Csv ? UnitsAsCsv(rows)
                                                           : UnitsAsText(rows);
    const int status = Print(text, rows.empty() ? ExitNoUnit : ExitOk);
    if (rows.empty())
        std::fprintf(stderr, "cavrel-cli: no unit answered within %d ms\n", o.waitMs);
    return status;
}

// The rows of the unit with this MAC, on the network named (any, when none is).
std::vector<const ListedUnit*> RowsOf(const UnitSearch& search, const MacOctets& mac, const std::string& network)
{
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

int RunSet(DiscoveryEndpoint& endpoint, const CavrelCliOptions& o)
{
    const std::string mac = MacWithColons(o.mac);
    UnitSearch search(endpoint);
    if (!search.Run(o.waitMs))
        return Failed(NoNetworkText);
    const std::vector<const ListedUnit*> anywhere = RowsOf(search, o.mac, "");
    const std::vector<const ListedUnit*> rows = RowsOf(search, o.mac, o.interfaceName);
    if (anywhere.empty())
        return Failed("no unit with MAC " + mac + " answered within " + std::to_string(o.waitMs) + " ms", ExitNoUnit);
    if (rows.empty())
        return Failed("the unit with MAC " + mac + " answered on " + NetworksOf(search, anywhere) + ", not on " +
                          o.interfaceName,
                      ExitNoUnit);
    if (rows.size() > 1) {
        bool oneNetwork = true;
        for (const ListedUnit* row : rows)
            oneNetwork = oneNetwork && row->network == rows.front()->network;
        if (!oneNetwork)
            return Failed("the unit with MAC " + mac + " answered on " + NetworksOf(search, rows) +
                              ": name one with --interface",
                          ExitUsage);
        return Failed("units of one MAC " + mac + " answered with different settings on " +
                      search.NetworkText(rows.front()->network) + ": a set would reach them all");
    }

    const ListedUnit& unit = *rows.front();
    const UnitConfig before = unit.record;
    const unsigned network = unit.network;
    const std::string networkText = search.NetworkText(network);
    const UnitConfig wanted = ChangedRecord(before, o.changes);
    // Out of the network the unit answered on only; one whose interface
    // is not known goes where the routing table sends a broadcast.
    const std::vector<unsigned> where = network != 0 ? std::vector<unsigned>{network} : std::vector<unsigned>{};
    if (!endpoint.SendConfig(wanted, where))
        return Failed("the network " + networkText + " is gone: nothing was sent");

    // The unit may take a while (a reboot) to answer with its new settings.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(o.verifyWaitMs);
    std::optional<UnitConfig> after;
    std::vector<std::string> notTaken;
    do {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (!search.Run(int(std::max<long long>(0, std::min<long long>(o.waitMs, left)))))
            break;  // the network went away: reported below as no answer
        for (const ListedUnit* row : RowsOf(search, o.mac, "")) {
            if (row->network != network)
                continue;
            after = row->record;
            notTaken = FieldsNotTaken(o.changes, *after);
        }
        if (after && notTaken.empty())
            return Print(SettingsBeforeAndAfter(before, &*after), ExitOk);
    } while (Clock::now() < end);

    const int status = Print(SettingsBeforeAndAfter(before, after ? &*after : nullptr), ExitFailed);
    if (!after)
        return Failed("the unit with MAC " + mac + " did not answer on " + networkText + " within " +
                      std::to_string(o.verifyWaitMs) + " ms of the set");
    for (const std::string& field : notTaken)
        std::fprintf(stderr, "cavrel-cli: %s\n", field.c_str());
    return Failed("the unit with MAC " + mac + " did not take the settings within " + std::to_string(o.verifyWaitMs) +
                      " ms",
                  status == ExitOk ? ExitFailed : status);
}

}  // namespace

int main(int argc, char** argv)
{
    WriteStandardOutputAsIs();
    const ParsedCavrelCli parsed = ParseCavrelCliOptions(argc, argv);
    if (parsed.help)
        return Print(CavrelCliHelp(), ExitOk);
    if (parsed.version)
        return Print("cavrel-cli " CAVREL_VERSION "\n", ExitOk);
    if (!parsed.options) {
        std::fprintf(stderr, "cavrel-cli: %s\n(see cavrel-cli --help)\n", parsed.error.c_str());
        return ExitUsage;
    }
    if (!SocketsLibraryStart())
        return Failed("the sockets library could not be started: " + LastSocketErrorText());
    int status = ExitFailed;
    {
        DiscoveryEndpoint endpoint;
        if (!endpoint.IsOpen())
            status = Failed(endpoint.PortInUse() ? "UDP port 20034 is in use (is cavrel running?)"
                                                 : "the finder's socket could not be set up: " + endpoint.Failure());
        else if (parsed.options->command == "list")
            status = RunList(endpoint, *parsed.options);
        else
            status = RunSet(endpoint, *parsed.options);
    }
    SocketsLibraryStop();
    return status;
}
