#pragma once
// A session run on a thread of its own, for a window that must never wait on
// a unit. The window's thread queues jobs; the worker runs them one at a
// time, in order, with the session, and each job hands what it found back
// to the window's thread through `toFace`. Commands so stay one request at a
// time on the wire, and a read cannot start inside a read.
//
// A job queued as one that may run between records (a status refresh, a
// change of the logging sources) does not wait for a read in progress to
// end: the read lets it run once the replies it has in flight are in (see
// ReadHooks::CommandsWaiting).

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "logger/session/unit_session.h"

class SessionWorker {
public:
    using Job = std::function<void(UnitSession&)>;
    // Runs a call on the face's thread, after what already waits there; safe
    // to call from any thread.
    using ToFace = std::function<void(std::function<void()>)>;

    explicit SessionWorker(ToFace toFace);
    // Stops a read or a connection attempt in progress (the read gives the
    // unit its logging back first), drops the jobs still queued, and waits
    // for the thread.
    ~SessionWorker();
    SessionWorker(const SessionWorker&) = delete;
    SessionWorker& operator=(const SessionWorker&) = delete;

    enum class When { InTurn, BetweenRecords };
    void Queue(Job job, When when = When::InTurn);
    // Hands `call` to the face's thread.
    void Post(std::function<void()> call) const { toFace_(std::move(call)); }

    // Asked from any thread; seen by the read between records and by a
    // connection attempt while it waits.
    void StopRead() { stopRead_ = true; }
    void CancelConnect() { cancelConnect_ = true; }
    // The window closes or the program is asked to end: a read stops, an
    // attempt is given up, and the monitor's polls end early.
    void Ending()
    {
        ending_ = true;
        stopRead_ = true;
        cancelConnect_ = true;
    }
    bool IsEnding() const { return ending_; }
    // Cleared by the jobs that start a read or an attempt.
    bool ReadStopped() const { return stopRead_; }
    bool ConnectCancelled() const { return cancelConnect_; }
    void ClearStopRead() { stopRead_ = false; }
    void ClearCancelConnect() { cancelConnect_ = false; }

    // For a read's hooks, on the worker's thread: whether jobs wait to run
    // between records, and running them.
    bool BetweenRecordsWaiting();
    void RunBetweenRecords(UnitSession& session);

private:
    struct Entry {
        Job job;
        When when;
    };

    void Loop();

    ToFace toFace_;
    UnitSession session_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Entry> jobs_;
    bool closed_ = false;  // the worker is going: no job is taken any more
    std::atomic<bool> stopRead_{false};
    std::atomic<bool> cancelConnect_{false};
    std::atomic<bool> ending_{false};
    std::thread thread_;  // last: it starts once everything above is ready
};
