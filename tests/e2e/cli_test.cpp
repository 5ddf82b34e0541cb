// tessard-cli end to end against a unitsim process on loopback.

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <regex>
#include <sstream>

#include "common/zone_time.h"
#include "logger/session/reply_frame.h"
#include "tests/support/failure_kinds.h"
#include "tests/support/process.h"

namespace {

std::string LocalTime(int secondsFromNow)
{
    const std::time_t t = std::time(nullptr) + secondsFromNow;
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

const std::regex RecordLine(R"(\d{1,3},\d{1,3},-?\d+,\d{1,3},\d{1,3}(,\d{1,3})*)");
const std::regex DatedLine(R"(\d{1,3},\d{1,3},-?\d+,\d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)?,\d{1,3},\d{1,3}(,\d{1,3})*)");

TEST(TessardCli, LastPrintsTheHeaderAndTheRecords)
{
    UnitsimProcess unit({"--rate", "200", "--sources", "1"});
    // The unit logs its generated traffic: twenty records at least.
    bool logged = false;
    for (int tries = 0; tries < 200 && !logged; ++tries) {
        const ProcessResult status = RunTessardCli(unit.Port(), {"status"});
        const std::size_t at = status.out.find("Available records: ");
        logged = at != std::string::npos && std::stol(status.out.substr(at + 19)) >= 20;
    }
    ASSERT_TRUE(logged) << "the unit logged its traffic";
    const ProcessResult last = RunTessardCli(unit.Port(), {"last", "20"});
    ASSERT_EQ(last.exitCode, 0) << last.err;
    const auto lines = SplitLines(last.out);
    ASSERT_EQ(lines.size(), 21u) << last.out;
    EXPECT_EQ(lines[0], "Cmd,adr,Time(ms),n-Write,n-Read");
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], RecordLine)) << lines[i];

    const ProcessResult dated = RunTessardCli(unit.Port(), {"--date", "read", "3", "3"});
    const auto datedLines = SplitLines(dated.out);
    ASSERT_EQ(datedLines.size(), 4u) << dated.out << dated.err;
    EXPECT_EQ(datedLines[0], "Cmd,adr,Time(ms),Date/time,n-Write,n-Read");
    EXPECT_TRUE(std::regex_match(datedLines[1], DatedLine)) << datedLines[1];

    const ProcessResult status = RunTessardCli(unit.Port(), {"status"});
    EXPECT_NE(status.out.find("Log serial: 1\nLog TCP: 0\n"), std::string::npos) << "sources restored after reads";
}

// The unit's 8-bit name as the window shows it: UTF-8 in a UTF-8 locale, the
// unit's bytes in the C locale.
TEST(TessardCli, IdentifyWritesTheNameInTheUsersEncoding)
{
    UnitsimProcess unit({"--rate", "0", "--name", "PR\xDC" "FSTAND"});
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(RunTessardCli(unit.Port(), {"identify"}).out, "PR\xC3\x9C" "FSTAND\n");
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(RunTessardCli(unit.Port(), {"identify"}).out, "PR\xDC" "FSTAND\n");
}

TEST(TessardCli, StatusAndSources)
{
    UnitsimProcess unit({"--rate", "0", "--tick-period", "1000", "--start-ticks", "3725"});
    const ProcessResult status = RunTessardCli(unit.Port(), {"status"});
    ASSERT_EQ(status.exitCode, 0) << status.err;
    const std::vector<std::string> expected = {
        "Available records: 0", "Data length: 0", "Read counter: 0", "Buffer size: 500001", "Mark time (ms): 0",
        "CPU time (ms): 3725000", "Recorded Time: 1|62|3725", "Log serial: 1", "Log TCP: 1"};
    EXPECT_EQ(SplitLines(status.out), expected);

    EXPECT_EQ(RunTessardCli(unit.Port(), {"sources", "tcp"}).exitCode, 0);
    EXPECT_NE(RunTessardCli(unit.Port(), {"status"}).out.find("Log serial: 0\nLog TCP: 1"), std::string::npos);
    EXPECT_EQ(RunTessardCli(unit.Port(), {"sources"}).exitCode, 0);
    EXPECT_NE(RunTessardCli(unit.Port(), {"status"}).out.find("Log serial: 0\nLog TCP: 0"), std::string::npos);
    EXPECT_EQ(RunTessardCli(unit.Port(), {"identify"}).out, "UNITSIM\n");
}

TEST(TessardCli, ReadShowsTheEndAndSkipsHiddenRecords)
{
    const std::string script = WriteBuildFile("cli_test_script.csv", "2,7,1,1000,3 200,0\n1,9,9,1100,,\n2,0,1,1200,,\n");
    UnitsimProcess unit({"--rate", "0", "--tick-period", "1", "--script", script});
    const ProcessResult read = RunTessardCli(unit.Port(), {"read", "100", "10"});
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_EQ(read.out, "Cmd,adr,Time(ms),n-Write,n-Read\n7,1,1000,2,1,3,200,0\nzero cmd\nNo more records\n");
}

TEST(TessardCli, FindReportsTheLabelText)
{
    // Records 10 s and 5 s before the unit's clock reads 100000 ms; the last
    // reset was at 80000 ms.
    const std::string script = WriteBuildFile("cli_find_script.csv", "2,1,1,90000,,\n2,2,1,95000,,\n");
    UnitsimProcess unit({"--rate", "0", "--tick-period", "1", "--start-ticks", "100000", "--mark-ticks", "80000",
                         "--script", script});
    EXPECT_EQ(RunTessardCli(unit.Port(), {"find", LocalTime(-7)}).out, "Found 2\n");
    EXPECT_EQ(RunTessardCli(unit.Port(), {"find", LocalTime(-14)}).out, "Not found\n");
    EXPECT_EQ(RunTessardCli(unit.Port(), {"find", LocalTime(-30)}).out, "Too far back\n");
    EXPECT_EQ(RunTessardCli(unit.Port(), {"find", LocalTime(3600)}).out, "Can't go to future\n");
}

// Every way a read can end early: what tessard-cli prints on each stream,
// its exit status, and the unit's logging afterwards, always given back.
TEST(TessardCli, EveryWayAReadEndsGivesTheUnitItsLoggingBack)
{
    std::string records;
    for (int i = 1; i <= 10; ++i)
        records += "2," + std::to_string(i) + ",1," + std::to_string(i * 1000) + ",,\n";
    const std::string script = WriteBuildFile("cli_read_end_script.csv", records);
    const std::string header = "Cmd,adr,Time(ms),n-Write,n-Read\n";
    const std::string twoRecords = header + "1,1,1000,0,0\n2,1,2000,0,0\n";
    std::string allRecords = header;
    for (int i = 1; i <= 10; ++i)
        allRecords += std::to_string(i) + ",1," + std::to_string(i * 1000) + ",0,0\n";
    const std::string renewedAtThree = "tessard-cli: the connection was renewed at record 3; positions verified\n";
    // Requests: identify (1) and status (2) of the connect, then the read's
    // status (3), logging off (4), read pointer (5) and records from 6 on,
    // one request at a time. A close, a reset or a reply lost is taken up
    // again on a new connection, once at a record.
    const std::vector<std::string> slowRecords = {"--fault", "delay", "--delay-ms", "150", "--fault-first", "6"};
    const struct {
        const char* what;
        std::vector<std::string> fault;
        int signal;           // sent once the header is out; 0: none
        std::string shell;    // where the output goes, for sh -c; "": captured
        int exitCode;
        std::string out;      // the whole standard output; "*" for "not checked"
        std::string err;      // a part of stderr; "" for none at all
    } rows[] = {
        {"SIGINT", slowRecords, SIGINT, "", 128 + SIGINT, "*", ""},
        {"SIGTERM", slowRecords, SIGTERM, "", 128 + SIGTERM, "*", ""},
        {"SIGHUP", slowRecords, SIGHUP, "", 128 + SIGHUP, "*", ""},
        {"the unit closes the connection", {"--fault", "close", "--fault-first", "8", "--fault-count", "1"}, 0, "", 0,
         allRecords, renewedAtThree},
        {"the unit resets the connection", {"--fault", "reset", "--fault-first", "8", "--fault-count", "1"}, 0, "", 0,
         allRecords, renewedAtThree},
        {"a reply lost", {"--fault", "silent", "--fault-first", "8", "--fault-count", "1"}, 0, "", 0, allRecords,
         renewedAtThree},
        {"the unit closing the renewed connection at once",
         {"--fault", "close", "--fault-first", "8", "--fault-count", "2"}, 0, "", 1,
         twoRecords + "Read stopped after 2 of 10 records: the unit closed the connection (given up after renewing "
                      "the connection once)\n",
         "tessard-cli: next record failed: the unit closed the connection (given up after renewing the connection "
         "once) (result -6)\n"},
        {"the read pointer refused", {"--fault", "exception", "--fault-first", "5", "--fault-count", "1"}, 0, "", 1,
         "", "set read pointer failed: the unit answers but refuses: exception 4 (server device failure) (result -8)"},
        {"a full disk", slowRecords, 0, "> /dev/full", 1, "", "writing the output failed: No space left on device\n"},
        {"a closed pipe", slowRecords, 0, "| head -2; exit ${PIPESTATUS[0]}", 1, "", ""},
    };
    for (const auto& row : rows) {
        std::vector<std::string> options = {"--rate", "0", "--tick-period", "1", "--sources", "3", "--script", script};
        options.insert(options.end(), row.fault.begin(), row.fault.end());
        UnitsimProcess unit(options);
        const std::string port = std::to_string(unit.Port());
        ProcessResult r;
        if (row.signal != 0) {
            BackgroundProgram read(
                {ProgramPath("tessard-cli"), "--no-pipeline", "--port", port, "127.0.0.1", "last", "10"});
            ASSERT_NE(read.WaitForLine("Cmd,adr"), "") << row.what;
            read.Signal(row.signal);
            r.exitCode = read.Wait(10'000);
            read.ReadAvailable(100);
            r.out = read.Output();
            // The records read, in order, then the closing line.
            const auto lines = SplitLines(r.out);
            ASSERT_GE(lines.size(), 2u) << row.what;
            EXPECT_LT(lines.size(), 12u) << row.what;
            EXPECT_EQ(lines.back(), "Was interrupted") << row.what;
            EXPECT_EQ(lines.front() + "\n", header) << row.what;
            for (std::size_t i = 1; i + 1 < lines.size(); ++i)
                EXPECT_EQ(lines[i], std::to_string(i) + ",1," + std::to_string(i * 1000) + ",0,0") << row.what;
        } else if (!row.shell.empty()) {
            r = RunProgram({"/bin/bash", "-c",
                            ProgramPath("tessard-cli") + " --no-pipeline --port " + port + " 127.0.0.1 last 10 " +
                                row.shell});
        } else {
            r = RunTessardCli(unit.Port(), {"--no-pipeline", "last", "10"});
        }
        EXPECT_EQ(r.exitCode, row.exitCode) << row.what << "\n" << r.err;
        if (row.out != "*" && row.shell.empty()) {
            EXPECT_EQ(r.out, row.out) << row.what;
        }
        if (row.err.empty()) {
            EXPECT_EQ(r.err, "") << row.what;
        } else {
            EXPECT_NE(r.err.find(row.err), std::string::npos) << row.what << ": " << r.err;
        }
        const std::string status = RunTessardCli(unit.Port(), {"status"}).out;
        EXPECT_NE(status.find("Log serial: 1\nLog TCP: 1"), std::string::npos) << row.what << ":\n" << status;
    }
}

// A pipelined read from a unit that serves each connection on its own, with
// one read pointer: whatever happens to a reply in flight, standard output
// holds the lines of a read one request at a time of a well-behaved unit,
// and standard error says that the connection was renewed; or the read
// stops and says why.
TEST(TessardCli, APipelinedReadPrintsOnlyTheUnitsLines)
{
    std::string records;
    for (int i = 1; i <= 300; ++i)
        records +=
            "2," + std::to_string(i % 256) + ",1," + std::to_string(i * 10) + "," + std::to_string(i % 7) + ",\n";
    const std::string script = WriteBuildFile("cli_pipelined_script.csv", records);
    const std::vector<std::string> unitOptions = {"--rate", "0", "--tick-period", "1", "--script", script};
    UnitsimProcess wellBehaved(unitOptions);
    const ProcessResult reference = RunTessardCli(wellBehaved.Port(), {"--no-pipeline", "last", "300"});
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    // Requests: identify (1) and status (2) of the connect, the probe's two
    // status (3, 4), status (5), logging off (6), read pointer (7); record
    // k's request is 7 + k.
    const std::regex renewed("tessard-cli: the connection was renewed at record [0-9]+; positions verified\n");
    const struct {
        const char* fault;
        int record;
    } rows[] = {{"short-consistent", 5}, {"short-consistent", 150}, {"overlong-consistent", 295},
                {"delay", 150},          {"out-of-order", 150},      {"reset", 150},
                {"exception", 150}};
    for (const auto& row : rows) {
        const std::string what = std::string(row.fault) + " at record " + std::to_string(row.record);
        std::vector<std::string> options = unitOptions;
        options.insert(options.end(), {"--serve-parallel", "--fault", row.fault, "--fault-first",
                                       std::to_string(7 + row.record), "--fault-count", "1"});
        UnitsimProcess unit(options);
        const ProcessResult r = RunTessardCli(unit.Port(), {"last", "300"});
        if (std::string(row.fault) == "exception") {
            EXPECT_EQ(r.exitCode, 1) << what;
            const std::string stop = "Read stopped after 149 of 300 records: the unit answers but refuses: "
                                     "exception 4 (server device failure)\n";
            const std::size_t kept = reference.out.find("150,1,1500");
            ASSERT_NE(kept, std::string::npos);
            EXPECT_EQ(r.out, reference.out.substr(0, kept) + stop) << what;
        } else {
            EXPECT_EQ(r.exitCode, 0) << what << "\n" << r.err;
            EXPECT_EQ(r.out, reference.out) << what;
            EXPECT_TRUE(std::regex_match(r.err, renewed)) << what << ": " << r.err;
        }
        const std::string status = RunTessardCli(unit.Port(), {"status"}).out;
        EXPECT_NE(status.find("Log serial: 1\nLog TCP: 1"), std::string::npos) << what << ":\n" << status;
    }
}

TEST(TessardCli, FailuresAndUsage)
{
    UnitsimProcess unit({"--fault", "exception", "--fault-first", "2"});
    const ProcessResult status = RunTessardCli(unit.Port(), {"status"});
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_NE(status.err.find("status failed: the unit answers but refuses: exception 4 (server device failure) "
                              "(result -8)"),
              std::string::npos)
        << status.err;

    const ProcessResult unreachable = RunTessardCli(1, {"status"});
    EXPECT_EQ(unreachable.exitCode, 1);
    EXPECT_NE(unreachable.err.find("connect"), std::string::npos);

    EXPECT_EQ(RunProgram({"tessard-cli", "--version"}).exitCode, 0);
}

// Each kind of failure in the words the window gives: a connect that fails,
// or the status refresh of the connect.
TEST(TessardCli, EachKindOfFailureNamesItsCause)
{
    ASSERT_TRUE(MakeUnansweringRoute()) << "in a private network namespace only";
    for (const FailureRow& row : FailureRows) {
        ProcessResult r;
        std::string expected;
        if (FailsToConnect(row.made)) {
            const std::string address = row.made == FailureMade::NoAnswer ? UnansweringAddress
                                        : row.made == FailureMade::NoRoute ? UnroutedAddress
                                                                           : "127.0.0.1";
            const int port = 1;  // nothing listens there
            r = RunProgram({"tessard-cli", "--port", std::to_string(port), address, "status"});
            expected = "tessard-cli: connect to " + address + " port 1 failed: " +
                       FailureReason(row.made, address, port) + " (result -1)\n";
            EXPECT_EQ(r.err, expected) << row.what;
        } else {
            const char* fault = row.made == FailureMade::Silent       ? "silent"
                                : row.made == FailureMade::Exceptions ? "exception"
                                                                      : "reset";
            UnitsimProcess unit({"--fault", fault, "--fault-first", "2"});  // from the connect's status on
            r = RunTessardCli(unit.Port(), {"status"});
            expected = "tessard-cli: status failed: " + FailureReason(row.made, "127.0.0.1", unit.Port()) + " (result ";
            EXPECT_EQ(r.err.rfind(expected, 0), 0u) << row.what << ": " << r.err;
        }
        EXPECT_EQ(r.exitCode, 1) << row.what;
    }
}

// A unit switched off in the middle of a read: the read stops, and the
// failed restore of its logging is said with the cause.
TEST(TessardCli, AUnitGoneMidReadLeavesTheWarning)
{
    std::string script;
    for (int i = 1; i <= 400; ++i)
        script += "2," + std::to_string(i % 250 + 1) + ",1," + std::to_string(i * 10) + ",1,\n";
    UnitsimProcess unit({"--rate", "0", "--script", WriteBuildFile("cli_gone_script.csv", script), "--fault", "delay",
                         "--delay-ms", "20", "--fault-first", "6"});
    const std::string port = std::to_string(unit.Port());
    // Both streams in one pipe, in the order written.
    BackgroundProgram cli({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", ProgramPath("tessard-cli"), "--port", port,
                           "127.0.0.1", "--no-pipeline", "last", "400"});
    for (int i = 0; i < 100 && SplitLines(cli.Output()).size() < 6; ++i)
        cli.ReadAvailable(100);
    ASSERT_GE(SplitLines(cli.Output()).size(), 6u) << "the header and five records:\n" << cli.Output();
    unit.Program().Signal(SIGKILL);
    EXPECT_EQ(cli.Wait(20'000), 1);
    for (int i = 0; i < 20 && cli.Output().find("may not be logging") == std::string::npos; ++i)
        cli.ReadAvailable(500);
    const std::vector<std::string> lines = SplitLines(cli.Output());
    ASSERT_GE(lines.size(), 2u) << cli.Output();
    EXPECT_EQ(lines[lines.size() - 2].rfind("Read stopped after ", 0), 0u) << cli.Output();
    const std::string restore = "restoring the logging sources failed: the unit refused the connection on port " +
                                port + ": is the log server running, is the port right?; the unit may not be logging";
    EXPECT_EQ(lines.back().rfind("tessard-cli: ", 0), 0u) << cli.Output();
    EXPECT_NE(lines.back().find(restore), std::string::npos) << cli.Output();
}

// Usage errors are found before anything goes to the unit.
TEST(TessardCli, UsageErrorsSendNothing)
{
    UnitsimProcess unit({"--trace"});
    const std::string longText(300, 'x');
    const struct {
        std::vector<std::string> args;  // after the program's name
        std::string says;
    } rows[] = {
        {{"127.0.0.1", "read", "1"}, "wrong number of arguments"},
        {{"127.0.0.1", "frobnicate"}, "unknown command"},
        {{"127.0.0.1", "last", "x"}, "not a whole number"},
        {{"127.0.0.1", "last", "-5"}, "COUNT -5 is out of range (0–2147483647)"},
        {{"127.0.0.1", "last", "99999999999"}, "COUNT 99999999999 is out of range (0–2147483647)"},
        {{"--bogus", "127.0.0.1", "status"}, "unknown option --bogus"},
        {{"127.0.0.1", "status", "--port"}, "--port needs a value"},
        {{"127.0.0.1", "last", std::string(300, ' ') + "-5"}, "is not a whole number"},
        {{"127.0.0.1", "read", "1", "-5"}, "out of range"},
        {{"127.0.0.1", "watch", "-1"}, "out of range"},
        {{"127.0.0.1", "sources", "usb"}, "SOURCE \"usb\" is not one of serial, tcp"},
        {{"1.2.3", "status"}, "\"1.2.3\" is not a dotted IPv4 address"},
        {{"999.1.1.1", "status"}, "is not a dotted IPv4 address"},
        {{"unit.local", "status"}, "is not a dotted IPv4 address"},
        {{"127.0.0.1", "find", "2024-02-30", "10:00:00"}, "is not a local time"},
        {{"127.0.0.1", "find", longText}, "\"" + std::string(40, 'x') + "...\""},
    };
    for (const auto& row : rows) {
        std::vector<std::string> argv{"tessard-cli", "--port", std::to_string(unit.Port())};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        const ProcessResult r = RunProgram(argv);
        EXPECT_EQ(r.exitCode, 2) << row.args[1];
        EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("tessard-cli: "), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - std::string("\n(see tessard-cli --help)\n").size())
            << "one line with the reason, then the pointer to the help:\n" << r.err;
        EXPECT_EQ(r.err.find(longText), std::string::npos) << "a long argument is not echoed whole";
        EXPECT_EQ(r.err.find(std::string(300, ' ')), std::string::npos) << "nor a long run of blanks";
    }
    unit.Program().ReadAvailable(200);
    EXPECT_EQ(unit.Program().Output().find("request unit="), std::string::npos) << "nothing reached the unit";
}

// A unit that answers late, loses a reply or falls silent: what tessard-cli
// prints, its exit status, and the unit's logging sources afterwards.
TEST(TessardCli, FaultsAreReportedAndTheUnitKeepsItsLogging)
{
    const std::string script = WriteBuildFile("cli_fault_script.csv", "2,1,1,90000,,\n2,2,1,95000,,\n2,7,1,99000,3 200,0\n");
    const std::vector<std::string> unitOptions = {"--rate", "0", "--tick-period", "1", "--start-ticks", "100000",
                                                  "--mark-ticks", "80000", "--sources", "3", "--script", script};
    // Requests: identify (1) and the status refresh (2) of every connect, then
    // the command's own: for a read its status (3), logging off (4), the read
    // pointer (5) and the records; for find its status (3) and the find (4);
    // for watch a status and eight polls a round (3 to 11, 12 to 20, ...).
    const struct {
        const char* what;
        std::vector<std::string> fault;
        std::vector<std::string> command;
        int exitCode;
        std::string out;  // a regular expression for the whole output
        const char* err;  // a part of stderr, or "" for none
        int sourcesAfter; // -1: not asked (the fault lasts)
    } rows[] = {
        {"a status reply 2.5 s late during watch",
         {"--fault", "delay", "--delay-ms", "2500", "--fault-first", "12", "--fault-count", "1"},
         {"watch", "4"}, 0, "7,1,99000,2,1,3,200,0\n", "", 3},
        {"the reply to logging off lost", {"--fault", "silent", "--fault-first", "4", "--fault-count", "1"},
         {"last", "2"}, 1, "", "logging off failed: the unit did not answer within 1 s (result -5)", 3},
        {"the connection closed at logging off", {"--fault", "close", "--fault-first", "4", "--fault-count", "1"},
         {"last", "2"}, 1, "", "logging off failed: the unit closed the connection (result -6)", 3},
        {"the unit gone at logging off", {"--fault", "close", "--fault-first", "4"}, {"last", "2"}, 1, "",
         "restoring the logging sources failed", -1},
        {"the search's status refused", {"--fault", "exception", "--fault-first", "3", "--fault-count", "1"},
         {"find", "-3"}, 0, "Found 2\n", "", 3},
        {"a moment before the clock started", {}, {"find", "-3600"}, 0, "Too far back\n", "", 3},
        {"the connection closed once during watch", {"--fault", "close", "--fault-first", "12", "--fault-count", "1"},
         {"watch", "3"}, 0, "7,1,99000,2,1,3,200,0\n", "", 3},
        {"a unit falling silent during watch", {"--fault", "close", "--fault-first", "3"}, {"watch", "2"}, 1, "",
         "the unit stopped answering", -1},
    };
    for (const auto& row : rows) {
        std::vector<std::string> options = unitOptions;
        options.insert(options.end(), row.fault.begin(), row.fault.end());
        UnitsimProcess unit(options);
        std::vector<std::string> command = row.command;
        if (command[0] == "find")  // seconds back from now, as a local time
            command[1] = LocalTime(std::stoi(command[1]));
        command.insert(command.begin(), "--no-pipeline");  // the requests as counted above
        const ProcessResult r = RunTessardCli(unit.Port(), command);
        EXPECT_EQ(r.exitCode, row.exitCode) << row.what << "\n" << r.err;
        EXPECT_TRUE(std::regex_match(r.out, std::regex(row.out))) << row.what << ":\n" << r.out;
        if (*row.err) {
            EXPECT_NE(r.err.find(row.err), std::string::npos) << row.what << ": " << r.err;
        }
        if (row.sourcesAfter >= 0) {
            const std::string status = RunTessardCli(unit.Port(), {"status"}).out;
            EXPECT_NE(status.find(row.sourcesAfter == 3 ? "Log serial: 1\nLog TCP: 1" : "Log serial: 0\nLog TCP: 0"),
                      std::string::npos)
                << row.what << ":\n" << status;
        }
    }
}

TEST(TessardCli, WatchShowsCommandsAsTheyChange)
{
    UnitsimProcess unit({"--rate", "20"});
    const ProcessResult watch = RunTessardCli(unit.Port(), {"watch", "1"});
    EXPECT_EQ(watch.exitCode, 0);
    const auto lines = SplitLines(watch.out);
    EXPECT_GE(lines.size(), 2u);
    for (const auto& line : lines)
        EXPECT_TRUE(std::regex_match(line, RecordLine)) << line;
}

// Dates in the user's locale, as the window writes them: for each locale the
// date column is the standard text of the record's moment in that locale.
TEST(TessardCli, DatesFollowTheUsersLocale)
{
    // Locales of our own, so the test needs none installed on the machine.
    const std::string locales = std::string(PROJECT_BIN_DIR) + "/../test-locales";
    const struct {
        const char* name;
        const char* source;
        std::regex shape;
    } cases[] = {
        {"de_DE.UTF-8", "de_DE", std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)")},
        {"en_US.UTF-8", "en_US", std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d [AP]M)")},
    };
    mkdir(locales.c_str(), 0755);
    for (const auto& c : cases) {
        RunProgram({"/usr/bin/localedef", "-c", "-i", c.source, "-f", "UTF-8", locales + "/" + c.name});
        ASSERT_EQ(access((locales + "/" + c.name + "/LC_TIME").c_str(), R_OK), 0) << "localedef made no " << c.name;
    }

    const std::string script = WriteBuildFile("cli_date_script.csv", "2,7,1,90000,,\n");  // 10 s before the unit's clock started
    const std::int64_t before = InstantNow();
    UnitsimProcess unit({"--rate", "0", "--tick-period", "1", "--start-ticks", "100000", "--script", script});

    setenv("LOCPATH", locales.c_str(), 1);
    for (const auto& c : cases) {
        setenv("LC_ALL", c.name, 1);
        const ProcessResult read = RunTessardCli(unit.Port(), {"--date", "read", "1", "1"});
        const std::int64_t after = InstantNow();
        const auto lines = SplitLines(read.out);
        ASSERT_EQ(lines.size(), 2u) << read.out << read.err;
        const std::string prefix = "7,1,90000,", suffix = ",0,0";
        ASSERT_EQ(lines[1].rfind(prefix, 0), 0u) << lines[1];
        ASSERT_GT(lines[1].size(), prefix.size() + suffix.size());
        const std::string date = lines[1].substr(prefix.size(), lines[1].size() - prefix.size() - suffix.size());
        EXPECT_TRUE(std::regex_match(date, c.shape)) << c.name << ": " << date;

        // The window's text of every moment the record can have.
        ASSERT_NE(std::setlocale(LC_ALL, c.name), nullptr);
        std::set<std::string> window;
        for (std::int64_t ms = before - 11'000; ms <= after - 9'000; ms += 250)
            window.insert(DateTimeText(LocalFromInstant(ms, LocalZone())));
        std::setlocale(LC_ALL, "C");
        EXPECT_TRUE(window.count(date)) << c.name << ": " << date << " is not " << *window.begin();
    }
    unsetenv("LOCPATH");
    setenv("LC_ALL", "C", 1);
}

// On the day New York's clocks go forward, with the PC's clock at 03:30 EDT:
// a search an hour back finds the record of an hour back, and every date is
// the true local time, none in the hour that does not exist.
TEST(TessardCli, SearchesAndDatesOnTheDayTheClocksChange)
{
    // The unit's clock reads 10,000 s; the records lie 1 h 1.5 s, 59 min 54.5 s
    // and 19 min 59.5 s back (the half seconds leave room for the unit's
    // clock to run before the PC's starts).
    const std::string script = WriteBuildFile("cli_clock_change_script.csv",
                                           "2,1,1,639850,,\n2,2,1,640550,,\n2,3,1,880050,,\n");
    UnitsimProcess unit({"--rate", "0", "--tick-period", "10", "--start-ticks", "1000000", "--script", script});
    setenv("TZ", "America/New_York", 1);
    setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);  // the link's waits keep real time
    // Under the sanitizers the preloaded clock comes before their runtime.
    const std::string sanitizerOptions = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (sanitizerOptions + ":verify_asan_link_order=0").c_str(), 1);
    auto atHalfPastThree = [&](std::vector<std::string> args) {
        std::vector<std::string> argv{"/usr/bin/faketime", "-f", "@2027-03-14 03:30:00", ProgramPath("tessard-cli"),
                                      "--port", std::to_string(unit.Port()), "127.0.0.1"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv);
    };
    const ProcessResult found = atHalfPastThree({"find", "2027-03-14 01:30:00"});
    EXPECT_EQ(found.out, "Found 3\n") << found.err;
    const ProcessResult dated = atHalfPastThree({"--date", "last", "3"});
    EXPECT_EQ(dated.out, "Cmd,adr,Time(ms),Date/time,n-Write,n-Read\n"
                         "1,1,6398500,03/14/2027 01:29:58,0,0\n"
                         "2,1,6405500,03/14/2027 01:30:05,0,0\n"
                         "3,1,8800500,03/14/2027 03:10:00,0,0\n")
        << dated.err;
    const ProcessResult skipped = atHalfPastThree({"find", "2027-03-14 02:30:00"});
    EXPECT_EQ(skipped.exitCode, 2);
    EXPECT_NE(skipped.err.find("\"2027-03-14 02:30:00\" does not exist here: the clocks skip it\n"
                               "(see tessard-cli --help)\n"),
              std::string::npos)
        << skipped.err;
    unsetenv("FAKETIME_DONT_FAKE_MONOTONIC");
    unsetenv("TZ");
    setenv("ASAN_OPTIONS", sanitizerOptions.c_str(), 1);
}

// After 58 days of a 10 ms tick the unit's 32-bit milliseconds have
// wrapped: a search a few seconds back still finds its record.
TEST(TessardCli, FindAfterTheUnitsMillisecondsWrapped)
{
    // Records 10 s and 1 s before the unit's clock started.
    const std::string script = WriteBuildFile("cli_wrap_script.csv", "2,1,1,499999000,,\n2,2,1,499999900,,\n");
    UnitsimProcess unit({"--rate", "0", "--tick-period", "10", "--start-ticks", "500000000", "--script", script});
    EXPECT_EQ(RunTessardCli(unit.Port(), {"find", LocalTime(-4)}).out, "Found 2\n");
}

// A mistyped unitsim command line: exit status 2, what was wrong, and the
// pointer to the help; nothing starts.
TEST(Unitsim, MistypedCommandLines)
{
    const struct {
        std::vector<std::string> args;
        std::string says;
    } rows[] = {
        {{"--trce"}, "unitsim: unknown option --trce\n"},
        {{"--listen", "999.0.0.1"}, "unitsim: --listen \"999.0.0.1\" is not a dotted IPv4 address\n"},
        {{"--port"}, "unitsim: --port needs a value\n"},
        {{"--port", "70000"}, "unitsim: --port 70000 is out of range (0–65535)\n"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> argv{"unitsim"};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        const ProcessResult r = RunProgram(argv);
        EXPECT_EQ(r.exitCode, 2) << row.args[0];
        EXPECT_EQ(r.err, row.says + "(see unitsim --help)\n");
        EXPECT_EQ(r.out, "") << "nothing started";
    }
}

// unitsim refuses what would not make the unit the user asked for.
TEST(Unitsim, RefusesAFolderAsItsScript)
{
    const ProcessResult r = RunProgram({"unitsim", "--port", "0", "--script", "/tmp"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("it is a folder"), std::string::npos) << r.err;
}

// CPU time a process has used so far, in clock ticks.
long CpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stol(field);
        if (i == 15)
            system = std::stol(field);
    }
    return user + system;
}

// Sends an identify request on a new connection to the unit; -1 if the
// connection could not be made.
int IdentifyOnNewConnection(int port)
{
    const int s = ConnectToLoopback(port);
    std::uint8_t frame[RequestFrameSize];
    const int length = BuildRequestFrame(0, 128, 0, nullptr, frame);
    if (s >= 0 && send(s, frame, std::size_t(length), 0) != length) {
        close(s);
        return -1;
    }
    return s;
}

bool AnsweredWithin(int s, int ms)
{
    pollfd p{s, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

// At its descriptor limit unitsim waits for a free descriptor instead of
// spinning on the listener, and then serves the connection that waited.
TEST(Unitsim, AtItsDescriptorLimitWaitsInsteadOfSpinning)
{
    // A limit the sanitizers' own runtime can start under too.
    BackgroundProgram unit({"/usr/bin/prlimit", "--nofile=16", ProgramPath("unitsim"), "--listen", "127.0.0.1",
                            "--port", "0", "--exit-after", "300"});
    const std::string line = unit.WaitForLine("listening on");
    ASSERT_NE(line, "") << unit.Output();
    const int port = std::stoi(line.substr(line.rfind(':') + 1));

    std::vector<int> served;
    int waiting = -1;
    long busyTicks = 0;
    for (int i = 0; i < 16 && waiting < 0; ++i) {
        const int s = IdentifyOnNewConnection(port);
        ASSERT_GE(s, 0);
        const long before = CpuTicks(unit.Pid());
        if (AnsweredWithin(s, 1000)) {
            served.push_back(s);
        } else {
            waiting = s;
            busyTicks = CpuTicks(unit.Pid()) - before;
        }
    }
    ASSERT_GE(waiting, 0) << "the limit was never reached";
    EXPECT_LT(busyTicks, sysconf(_SC_CLK_TCK) / 10) << "CPU time in the second a connection waited";
    close(served.front());
    EXPECT_TRUE(AnsweredWithin(waiting, 3000)) << "served once a descriptor is free";
    for (std::size_t i = 1; i < served.size(); ++i)
        close(served[i]);
    close(waiting);
}

// A read that takes a while shows its progress on a terminal and clears it;
// with standard error a pipe nothing is added; standard output is the same.
TEST(TessardCli, ProgressOnATerminalOnly)
{
    const std::string dir = std::string(PROJECT_BIN_DIR) + "/..";
    std::string records;
    for (int i = 1; i <= 300; ++i)
        records += "2,7,1," + std::to_string(i * 10) + ",3 200,0\n";
    const std::string script = WriteBuildFile("cli_progress_script.csv", records);
    // Every record comes 5 ms after it is asked for: 300 take 1.5 s.
    UnitsimProcess unit({"--rate", "0", "--tick-period", "1", "--script", script, "--fault", "delay", "--delay-ms",
                         "5", "--fault-first", "6"});
    const std::string onTerminal = dir + "/cli_progress_tty.csv";
    const ProcessResult tty = RunProgram({"/usr/bin/script", "-qec",
                                          ProgramPath("tessard-cli") + " --port " + std::to_string(unit.Port()) +
                                              " 127.0.0.1 last 300 > " + onTerminal,
                                          "/dev/null"});
    ASSERT_EQ(tty.exitCode, 0) << tty.out << tty.err;
    EXPECT_NE(tty.out.find(" of 300 records, "), std::string::npos) << "the terminal saw the progress";
    ASSERT_GE(tty.out.size(), 4u);
    EXPECT_EQ(tty.out.substr(tty.out.size() - 4), "\r\033[K") << "and its last act was to clear it";

    const ProcessResult piped = RunTessardCli(unit.Port(), {"last", "300"});
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.err, "") << "no progress into a pipe";
    std::ifstream saved(onTerminal);
    const std::string terminalOut((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(terminalOut, piped.out) << "standard output the same both ways";
    EXPECT_EQ(SplitLines(piped.out).size(), 301u);
}

}  // namespace
