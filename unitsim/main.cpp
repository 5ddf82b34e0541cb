// unitsim: a simulated unit for the logger, on a chosen address and port.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/platform/console.h"
#include "unitsim/discovery_responder.h"
#include "unitsim/record_script.h"
#include "unitsim/tunnel_server.h"
#include "unitsim/unitsim_options.h"

namespace {
// A signal handler may safely do very little, so it only sets this flag. The wait loop in main
// polls it and does the real shutdown on the main thread.
volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv)
{
    WriteStandardOutputAsIs();
    const ParsedOptions parsed = ParseUnitsimOptions(argc, argv);
    if (!parsed.options) {
        std::fprintf(stderr, "unitsim: %s\n(see unitsim --help)\n", parsed.error.c_str());
        // Status 2 means bad options; status 1, further down, means a script or socket that could
        // not be used.
        return 2;
    }
    const UnitsimOptions& o = *parsed.options;
    if (o.help) {
        std::fputs(UnitsimHelp().c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("unitsim %s\n", UNITSIM_VERSION);
        return 0;
    }

    TunnelServer server(o.log, o.name, o.faults);
    if (!o.scriptPath.empty()) {
        // A folder opens like a file and reads as nothing: it would pass for
        // an empty log.
        std::error_code folderCheck;
        std::ifstream file(o.scriptPath);
        if (!file || std::filesystem::is_directory(o.scriptPath, folderCheck)) {
            std::fprintf(stderr, "unitsim: cannot read script %s%s\n", o.scriptPath.c_str(),
                         file ? ": it is a folder" : "");
            return 1;
        }
        std::stringstream text;
        text << file.rdbuf();
        const ScriptResult script = ParseRecordScript(text.str());
        if (!script.error.empty()) {
            std::fprintf(stderr, "unitsim: %s: %s\n", o.scriptPath.c_str(), script.error.c_str());
            return 1;
        }
        // The script goes in before Start creates the serving thread, so the first client already
        // finds every record in the log.
        server.WithLog([&](UnitLog& log, std::uint64_t) {
            for (const SimRecord& record : script.records)
                log.Append(record);
        });
    }
    server.SetTrace(o.trace);

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    std::string error;
    if (o.logServer) {
        if (!server.Start(o.listen, o.port, &error)) {
            std::fprintf(stderr, "unitsim: cannot listen on %s:%d: %s\n", o.listen.c_str(), o.port, error.c_str());
            return 1;
        }
        // Start reads the port back from the bound listener, so asking for port 0 prints the one
        // the system chose.
        std::printf("unitsim listening on %s:%d\n", o.listen.c_str(), server.Port());
    }
    DiscoveryResponder responder(DiscoveryUnits(o), o.replyFault);
    responder.SetTrace(o.trace);
    responder.SetIgnoreSets(o.ignoreSets);
    responder.SetTakeOtherValues(o.takeOtherValues);
    responder.SetSilentAfterSet(o.silentAfterSetMs);
    if (o.discovery) {
        if (!responder.Start(o.discoveryAddress, o.discoveryPort, &error)) {
            std::fprintf(stderr, "unitsim: cannot answer on UDP %s:%d: %s\n", o.discoveryAddress.c_str(),
                         o.discoveryPort, error.c_str());
            // The log server may already be running here. Its destructor calls Stop, which joins
            // the serving thread, so this early return is enough.
            return 1;
        }
        std::printf("unitsim discovery on %s:%d (%d units)\n", o.discoveryAddress.c_str(), o.discoveryPort, o.units);
    }
    // Output to a pipe or file is held in a buffer; without the flush, a program waiting for the
    // lines above might not see them while the unit runs.
    std::fflush(stdout);

    // Twenty ticks of 50 ms make a second: 3 seconds give 60 ticks. With no limit the value is -1,
    // which the loop takes as endless.
    const long limitTicks = o.exitAfterSeconds > 0 ? long(o.exitAfterSeconds * 20) : -1;
    // A signal is noticed at the next tick, so within about 50 ms.
    for (long tick = 0; !stopRequested && (limitTicks < 0 || tick < limitTicks); ++tick)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    responder.Stop();
    server.Stop();
    return 0;
}
