// Reading 50,000 records through the logger's window ("Read N from Start",
// offscreen) against reading the same records with tessard-cli from the same
// unitsim, side by side, with the window's peak memory. Also the cost of a
// view that is repainted for every appended line, for comparison.
//   scripts/private-net build/bench/window_read_bench [records]
// unitsim listens on 127.0.0.1 port 502, the port the window always uses.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "logger/qt/logger_window.h"
#include "logger/qt/spin_edit.h"

namespace {

// The field is given with its colon, as "VmRSS:", and must begin the line. The number is taken
// from just past the separator; stol skips the blanks before it and stops at the unit behind it. A
// field not found gives 0.
long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field) + 1));
    return 0;
}

// One record per line, made from i alone: i = 300 writes 2,3,101,2100,1 2 3 44,4 5 0. The stream
// closes on return, so the file is complete before unitsim is started with its path. Each run
// overwrites the same file in the temp directory.
QString WriteScript(int records)
{
    const QString path = QString("%1/window_read_bench.csv").arg(QDir::tempPath());
    std::ofstream out(path.toStdString());
    for (int i = 0; i < records; ++i)
        out << "2," << (3 + i % 5) << ',' << (1 + i % 200) << ',' << i * 7 << ",1 2 3 " << (i % 256) << ",4 5 "
            << (i % 100) << "\n";
    return path;
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 50'000;
    const QString bin = QCoreApplication::applicationDirPath() + "/../bin/";

    QProcess unit;
    unit.start(bin + "unitsim", {"--listen", "127.0.0.1", "--port", "502", "--rate", "0", "--tick-period", "1",
                                 "--buffer-size", "100000000", "--script", WriteScript(records), "--exit-after", "600"});
    // The unit's first output is taken as the sign that it is ready; none within 10 s, or an early
    // exit, ends the run.
    if (!unit.waitForReadyRead(10'000)) {
        std::fprintf(stderr, "unitsim did not start\n");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    QProcess cli;
    cli.start(bin + "tessard-cli", {"127.0.0.1", "read", QString::number(records), QString::number(records)});
    cli.waitForFinished(600'000);
    const double cliSeconds = clock.elapsed() / 1000.0;
    const int cliLines = cli.readAllStandardOutput().count('\n');

    // Baseline taken after the command-line read and before the window exists, so that the later
    // difference leaves out what the process already held.
    const long rssBefore = StatusKb("VmRSS:");
    LoggerWindow form;
    form.show();
    // The names and types given to findChild have to match the widgets inside LoggerWindow, since
    // it returns null otherwise.
    form.findChild<QComboBox*>("IP")->setEditText("127.0.0.1");
    QTest::mouseClick(form.findChild<QAbstractButton*>("ConnectBtn"), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return form.Model().Idle(); }, 30'000)) {
        std::fprintf(stderr, "the window did not connect\n");
        return 1;
    }
    form.findChild<SpinEdit*>("dtFrom")->SetValue(records);
    form.findChild<SpinEdit*>("nRec")->SetValue(records);
    clock.restart();
    QTest::mouseClick(form.findChild<QAbstractButton*>("rdRecBtn"), Qt::LeftButton);
    // qWaitFor runs the event loop while it waits, which the window needs to take in the records
    // and finish.
    if (!QTest::qWaitFor([&] { return !form.Model().View().reading && form.Model().Idle(); }, 600'000)) {
        std::fprintf(stderr, "the window's read did not end\n");
        return 1;
    }
    const double windowSeconds = clock.elapsed() / 1000.0;
    const int windowLines = int(form.LogLines().size());
    // VmHWM is the highest resident size since the process began, so it has to be read before the
    // plain view below adds its own memory.
    const long peakKb = StatusKb("VmHWM:");
    const long rssAfter = StatusKb("VmRSS:");

    // A view repainted after every line, as a plain implementation does it.
    QPlainTextEdit plain;
    plain.show();
    // At most 5,000 lines are appended here; the cost is given per line, so it does not need the
    // full record count.
    const int plainLines = std::min(records, 5000);
    clock.restart();
    for (int i = 0; i < plainLines; ++i) {
        plain.appendPlainText("4,101,350000,4,3,1,2,3,101,4,5,1");
        QCoreApplication::processEvents();
    }
    const double plainPerLineUs = clock.nsecsElapsed() / 1000.0 / plainLines;

    unit.terminate();
    unit.waitForFinished(5000);

    std::printf("records: %d (lines: cli %d, window %d)\n", records, cliLines, windowLines);
    std::printf("%-40s %10s %12s\n", "reader", "seconds", "records/s");
    std::printf("%-40s %10.2f %12.0f\n", "tessard-cli read", cliSeconds, records / cliSeconds);
    std::printf("%-40s %10.2f %12.0f\n", "window, Read N from Start", windowSeconds, records / windowSeconds);
    // A ratio of rates, so larger is better: 4 s for the window against 3 s for the program gives
    // 0.75.
    std::printf("ratio window / cli: %.2f (goal >= 0.5)\n", (records / windowSeconds) / (records / cliSeconds));
    std::printf("window memory: peak %ld KiB; resident %ld KiB before the window, %ld KiB after the read (%.2f KiB per line)\n",
                peakKb, rssBefore, rssAfter, double(rssAfter - rssBefore) / std::max(1, windowLines));
    std::printf("a view repainted after every appended line: %.0f us per line (%d lines)\n", plainPerLineUs,
                plainLines);
    return 0;
}
