// Reading 50,000 records through tessard.exe's window ("Read N from Start")
// against reading the same records with tessard-cli.exe from the same unit,
// in one run under wine, on a virtual display; run by
// bench/windows_window_read_bench.sh, which sets it beside the Linux
// window's figures.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "logger/win32/logger_window_win32.h"
#include "tests/win32_support/window_driver.h"
#include "unitsim/tunnel_server.h"

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Counts line ends, so a last line without one is not counted.
int CountLines(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

}  // namespace

// Runs the two readers one after the other against a single unit, the command-line program first,
// and prints their line counts and rates. A step that fails returns 1; missing the goal does not.
int main(int argc, char** argv)
{
    const int records = argc > 1 ? std::atoi(argv[1]) : 50'000;
    UnitLogSettings settings;
    settings.rate = 0;
    settings.tickPeriod = 1;
    settings.bufferSize = 100'000'000;
    TunnelServer unit(settings, "BENCH", {});
    // Varied records, fixed by i alone so that runs can be compared: i = 300 gives command 3,
    // address 101, tick 2100, last written byte 44 and last read byte 0.
    unit.WithLog([&](UnitLog& log, std::uint64_t) {
        for (int i = 0; i < records; ++i) {
            SimRecord r;
            r.kind = 2;
            r.command = std::uint8_t(3 + i % 5);
            r.address = std::uint8_t(1 + i % 200);
            r.tickTime = std::uint32_t(i * 7);
            r.written = {1, 2, 3, std::uint8_t(i % 256)};
            r.read = {4, 5, std::uint8_t(i % 100)};
            log.Append(r);
        }
    });
    std::string error;
    if (!unit.Start("127.0.0.1", 0, &error)) {
        std::fprintf(stderr, "the unit did not start: %s\n", error.c_str());
        return 1;
    }
    const std::string count = std::to_string(records);

    // This time runs from launching the program until its output is back, so it includes process
    // start and connecting. The window's clock below starts only at the click, with the connection
    // already up.
    auto clock = std::chrono::steady_clock::now();
    const std::string cli = RunProgram(PROJECT_BIN_DIR "/tessard-cli.exe",
                                       "--port " + std::to_string(unit.Port()) + " 127.0.0.1 read " + count + " " + count);
    const double cliSeconds = SecondsSince(clock);

    LoggerWindowWin32 window(unit.Port());
    ShowWindow(window.Window(), SW_SHOW);
    WindowDriver driver([&](MSG& m) { return window.TakeMessage(m); });
    driver.TypeOver(window.AddressEdit(), "127.0.0.1");
    driver.Key(VK_RETURN);
    // Connected alone is not enough: the model must also be idle, so that no work left from
    // connecting runs into the timed read.
    if (!driver.RunUntil([&] { return window.Model().Connected() && window.Model().Idle(); }, 30'000)) {
        std::fprintf(stderr, "the window did not connect: %s\n", window.StatusText().c_str());
        return 1;
    }
    driver.TypeOver(window.Item(LoggerWindowWin32::Start), count);
    driver.TypeOver(window.Item(LoggerWindowWin32::Count), count);
    clock = std::chrono::steady_clock::now();
    driver.Click(window.Item(LoggerWindowWin32::ReadFromStart));
    if (!driver.RunUntil([&] { return !window.Model().View().reading && window.Model().Idle(); }, 600'000)) {
        std::fprintf(stderr, "the window's read did not end\n");
        return 1;
    }
    const double windowSeconds = SecondsSince(clock);
    // Taken after the clock is read and printed beside the program's count, which shows whether
    // both readers delivered the same amount.
    const std::size_t windowLines = window.Model().Lines().size();
    unit.Stop();

    std::printf("records: %d (lines: cli %d, window %zu)\n", records, CountLines(cli), windowLines);
    std::printf("%-40s %10s %12s\n", "reader, under wine", "seconds", "records/s");
    std::printf("%-40s %10.2f %12.0f\n", "tessard-cli.exe read", cliSeconds, records / cliSeconds);
    std::printf("%-40s %10.2f %12.0f\n", "tessard.exe, Read N from Start", windowSeconds, records / windowSeconds);
    // A ratio of times, so smaller is better: 6 s for the window against 4 s for the program gives
    // 1.50.
    std::printf("time window / cli: %.2f (goal < 2)\n", windowSeconds / cliSeconds);
    return 0;
}
