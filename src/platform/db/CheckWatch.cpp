#include "db/CheckWatch.h"

#include "db/WriteErrors.h"

#include <QScopeGuard>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace db {

namespace {

constexpr std::chrono::milliseconds kLookEvery{5};

} // namespace

CheckWatch::CheckWatch(std::function<bool()> look, std::function<void()> ended)
    : look_(std::move(look)), ended_(std::move(ended)) {}

CheckWatch::Unwatched::Unwatched() : saved_(CheckWatch::take()) {}

CheckWatch::Unwatched::~Unwatched() { CheckWatch::put(saved_); }

bool CheckWatch::stepping() {
    const CheckWatch* const w = current();
    return w && w->stepping_;
}

// A check begun by what runs inside a look goes unwatched: the look that let it run is still under way.
bool CheckWatch::run(sqlite3* db, const std::function<void()>& steps) {
    CheckWatch* const w = current() && !current()->checking_ ? current() : nullptr;
    if (!w) {
        steps();
        return true;
    }
    w->checking_ = true;
    const auto over = qScopeGuard([w] {
        w->checking_ = false;
        w->stepping_ = false;
        if (w->ended_) w->ended_();
    });
    if (!w->look_()) return false;
    std::mutex m;
    std::condition_variable changed;
    bool done = false;
    std::exception_ptr failed;
    EngineNotes notes;
    std::thread checker([&] {
        w->stepping_ = true;
        try {
            steps();
        } catch (...) {
            failed = std::current_exception();
        }
        notes = takeEngineNotes(); // a pipe the check met is named by the error raised here
        const std::lock_guard<std::mutex> hold(m);
        done = true;
        changed.notify_one();
    });
    bool stopped = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(m);
            if (changed.wait_for(hold, kLookEvery, [&] { return done; })) break;
        }
        // Looks go on once stopped: the engine notices only between its steps. The stop is said again at
        // each look, as the engine forgets one said before its step began.
        if (!w->look_()) stopped = true;
        if (stopped)
            sqlite3_interrupt(db); // the step under way ends with SQLITE_INTERRUPT, the thread with it
    }
    checker.join();
    addEngineNotes(notes);
    if (failed) std::rethrow_exception(failed);
    return !stopped;
}

} // namespace db
