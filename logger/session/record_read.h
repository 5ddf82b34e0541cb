#pragma once
// Reading a run of records from the unit: status, logging off, read pointer,
// the records (several requests in flight where the unit takes them, else
// one by one), logging restored. The caller supplies the view, and the
// commands that wait to run between two records.

#include <cstdint>
#include <string>

#include "logger/session/unit_link.h"

class ReadHooks {
public:
    virtual ~ReadHooks() = default;
    // The read has started: its header line comes next. A read that cannot
    // start (its status, logging off or read pointer failed) never calls it,
    // so the lines of an earlier read can stay where they are until then.
    virtual void ReadStarting() {}
    virtual void AppendLine(const std::string& line) = 0;
    // Whether commands wait to run between two records (the window's status
    // refresh). The read then sends no further request and, once the replies
    // in flight are in, lets them run (RunWaitingCommands): commands stay one
    // request at a time on the wire, and none takes a reply of the read's.
    virtual bool CommandsWaiting() { return false; }
    virtual void RunWaitingCommands() {}
    // False once the user has asked the read to stop.
    virtual bool StillReading() = 0;
    // Whether lines carry the date/time column, asked for each line.
    virtual bool WithDate() = 0;
    // After each record read, shown or not: `done` of `count`.
    virtual void RecordRead(std::int32_t /*done*/, std::int32_t /*count*/) {}
    // The connection failed and was made anew; the read takes up again at
    // record `atRecord` (1 = the first), its position proved. The lines
    // stay as they would have been: this is said elsewhere (RenewedText).
    virtual void ConnectionRenewed(std::int32_t /*atRecord*/) {}
};

enum class ReadEnd {
    StatusFailed,      // nothing was sent after the status
    SourcesOffFailed,  // switching logging off failed; the sources were restored all the same
    PointerFailed,     // the unit refused the read pointer; no record was read, the sources were restored
    CountReached,
    NoMoreRecords,
    Interrupted,
    RecordFailed,      // a next-record command failed; the lines end with ReadStoppedLine
    LogMoved,          // after a new connection the unit's log no longer stood where the read left it
};

struct ReadOutcome {
    ReadEnd end = ReadEnd::CountReached;
    int result = 0;         // the failing command's result code, where one failed
    int restoreResult = 0;  // the restore of the sources; negative: the unit may be left not logging
    std::int32_t done = 0;  // records read, shown or not, toward the count
    // The failure details (UnitLink::LastFailureDetail) of the failing command and
    // of the restore, taken when they failed (later commands may fail otherwise).
    std::uint8_t failureDetail = 0;
    std::uint8_t restoreFailureDetail = 0;
    int renewals = 0;  // new connections the read took up again on
    bool renewalsUsedUp = false;  // a link failure came when no renewal was left
    LinkPeer peer{};   // the unit read from, for the words of a failed connection
};

// The last line of a read that a failed next-record command cut short:
// "Read stopped after 383 of 3000 records: the unit did not answer within 1 s".
std::string ReadStoppedLine(std::int32_t done, std::int32_t count, int result, std::uint8_t failureDetail,
                            const LinkPeer& peer = {});
// "Read stopped after 500 of 3000 records: the unit's log moved while the read was cut off"
std::string LogMovedLine(std::int32_t done, std::int32_t count);
constexpr const char* LogMovedText = "the unit's log moved while the read was cut off";
// What a read that took up again on a new connection says besides its lines:
// "the connection was renewed at record 501; positions verified".
std::string RenewedText(std::int32_t atRecord);
// A new connection at most this often per read, and once per record.
constexpr int MaxRenewals = 3;

// What a failed restore of the logging sources adds, in the window and in
// tessard-cli alike.
constexpr const char* MayNotBeLoggingText = "the unit may not be logging";

// What went wrong in a read, in words ("next record failed: ..."), with the
// failed restore of the logging sources after it; empty when nothing did.
std::string ReadProblemText(const ReadOutcome& outcome);
// The failed restore alone: "restoring the logging sources failed: …; the
// unit may not be logging"; empty when the restore went through.
std::string RestoreProblemText(const ReadOutcome& outcome);
// The same without the warning: "restoring the logging sources failed: …".
std::string RestoreFailedText(const ReadOutcome& outcome);

// Most next-record requests in flight; a read starts with two and adds one
// for each reply that comes.
constexpr int MaxRequestsInFlight = 32;

class UnitSession;

// Reads `count` records from position `start` (counted back from the newest)
// over the session's link, appending the header and one line per shown record.
// It never shows a line that a read one request at a time of a well-behaved
// unit would not show. Records are pipelined when the session's
// pipelinedReads allows it and the unit proves it copes. When the link
// fails (a close, a reset, silence, a reply that is no reply), the read, pipelined or not, finishes the old
// connection, makes a new one and sets the read pointer one record before
// the first not yet received: the record that comes back must equal, byte
// for byte, the last one received, or the read stops (LogMoved). It then
// goes on one request at a time. At most MaxRenewals new connections a read,
// and one at each record; then it stops and says why.
ReadOutcome ReadRecords(UnitSession& session, ReadHooks& hooks, std::int32_t start, std::int32_t count);

// The start position sent to the unit: start, or availableRecords when start
// is larger as an unsigned number (a negative start included).
std::uint32_t ClampedStart(std::int32_t start, std::uint32_t availableRecords);
