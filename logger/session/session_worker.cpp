/*
 * One thread takes jobs from the front of a shared deque and runs them unlocked, so other threads
 * can queue meanwhile. A job that is reading can pull BetweenRecords entries out ahead of their
 * turn through the same deque. Both loops stop taking entries once closed_ is set.
 */
#include "logger/session/session_worker.h"

SessionWorker::SessionWorker(ToFace toFace) : toFace_(std::move(toFace)), thread_([this] { Loop(); }) {}

SessionWorker::~SessionWorker()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        jobs_.clear();
    }
    // A job already running sees only these flags, not closed_; without them join could wait for a
    // whole read.
    Ending();
    wake_.notify_one();
    thread_.join();
    session_.Disconnect();
}

void SessionWorker::Queue(Job job, When when)
{
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        jobs_.push_back({std::move(job), when});
    }
    wake_.notify_one();
}

void SessionWorker::Loop()
{
    for (;;) {
        Entry next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return closed_ || !jobs_.empty(); });
            if (closed_)
                return;
            next = std::move(jobs_.front());
            jobs_.pop_front();
        }
        next.job(session_);
    }
}

bool SessionWorker::BetweenRecordsWaiting()
{
    std::lock_guard lock(mutex_);
    for (const Entry& entry : jobs_)
        if (entry.when == When::BetweenRecords)
            return true;
    return false;
}

void SessionWorker::RunBetweenRecords(UnitSession& session)
{
    for (;;) {
        Entry next;
        {
            std::lock_guard lock(mutex_);
            // Searching from the front keeps BetweenRecords jobs in queue order; InTurn jobs
            // passed over keep their places.
            auto found = jobs_.begin();
            while (found != jobs_.end() && found->when != When::BetweenRecords)
                ++found;
            if (found == jobs_.end() || closed_)
                return;
            next = std::move(*found);
            jobs_.erase(found);
        }
        next.job(session);
    }
}
