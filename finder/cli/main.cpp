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
#include "finder/cli/unit_set.h"
#include "finder/cli/unit_table.h"
#include "finder/core/settings_conversions.h"
#include "finder/core/discovery_endpoint.h"

namespace {

// Scripts can branch on these: 0 for success, 1 for a failure at run time, 2 when the command line
// has to change, 3 when the unit looked for did not answer.
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int ExitNoUnit = 3;

// Hands the status back, so a caller can report and leave in one statement: `return Failed(...)`.
// Without a second argument the status is 1.
int Failed(const std::string& message, int status = ExitFailed)
{
    // Messages go to stderr, which keeps JSON or CSV on stdout parseable even when a warning is
    // printed beside it.
    std::fprintf(stderr, "cavrel-cli: %s\n", message.c_str());
    return status;
}

// Writes the whole text; a failed write is never a success.
int Print(const std::string& text, int status)
{
    // stdout is buffered, so fputs can succeed while the data is still in memory. Flushing here
    // brings out a full disk or a closed pipe while the exit status can still change.
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
        return Failed(std::string("writing the output failed: ") + std::strerror(errno));
    return status;
}

// Each row points into the search's own list. The rows must be used before that search runs again
// or goes out of scope.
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
    // A full list is a warning only: the units that did fit are printed and the status is
    // unaffected.
    if (search.Full())
        std::fprintf(stderr, "cavrel-cli: more units answered than the %zu listed\n", UnitList::MaxUnits);
    const std::vector<UnitRow> rows = Rows(search);
    const std::string text = o.format == ListFormat::Json  ? UnitsAsJson(rows)
                             : o.format == ListFormat::Csv ? UnitsAsCsv(rows)
                                                           : UnitsAsText(rows);
    // An empty result still prints its format's empty form (`[]`, or the header line alone) and
    // ends in 3. If writing fails, Print's 1 replaces the 3.
    const int status = Print(text, rows.empty() ? ExitNoUnit : ExitOk);
    if (rows.empty())
        std::fprintf(stderr, "cavrel-cli: no unit answered within %d ms\n", o.waitMs);
    return status;
}

int RunSet(DiscoveryEndpoint& endpoint, const CavrelCliOptions& o)
{
    const SetOutcome outcome = SetAndVerify(endpoint, o);
    int status = ExitOk;
    // `before` is filled once the request went out, so an end reached earlier prints no table.
    // `after` is passed as null when no report came.
    if (outcome.before)
        status = Print(SettingsBeforeAndAfter(*outcome.before, outcome.after ? &*outcome.after : nullptr),
                       outcome.end == SetEnd::Taken ? ExitOk : ExitFailed);
    // Returns Print's status, not plain ExitOk: a set that was taken still fails when its table
    // could not be written.
    if (outcome.end == SetEnd::Taken)
        return status;
    for (const std::string& field : outcome.notTaken)
        std::fprintf(stderr, "cavrel-cli: %s\n", field.c_str());
    const bool noUnit = outcome.end == SetEnd::NoUnit || outcome.end == SetEnd::OtherNetwork;
    // Several networks is a usage error, since naming one with --interface resolves it. The ends
    // not named here, such as SharedMac or NotTaken, give 1.
    return Failed(SetProblemText(outcome, o), noUnit                                      ? ExitNoUnit
                                              : outcome.end == SetEnd::SeveralNetworks ? ExitUsage
                                                                                       : ExitFailed);
}

}  // namespace

int main(int argc, char** argv)
{
    WriteStandardOutputAsIs();
    const ParsedCavrelCli parsed = ParseCavrelCliOptions(argc, argv);
    // Help and version leave `options` empty too, so both flags are tested before the usage error
    // below.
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
    // Declared outside the block because the endpoint must be destroyed before SocketsLibraryStop
    // runs, while the status has to outlive it.
    int status = ExitFailed;
    {
        DiscoveryEndpoint endpoint;
        // A failed open sets the status instead of returning, so the library is still stopped
        // below.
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
