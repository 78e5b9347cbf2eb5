// A long check of a company file shows that it works: while the engine checks, the watcher of the thread
// that asked gets a look every few milliseconds, which may let the windows paint and stops the check once
// the user asked.
#pragma once

#include "os/ThreadScoped.h"

#include <atomic>
#include <functional>

struct sqlite3;

namespace db {

// Installed for the thread while it lives (os::ThreadScoped). look() runs as a check starts and then every
// few milliseconds until it ends, and returns false to stop it; ended() runs once the check is over,
// whatever its end.
class CheckWatch : public os::ThreadScoped<CheckWatch> {
public:
    CheckWatch(std::function<bool()> look, std::function<void()> ended);

    // Runs steps, the engine's check on db, and returns false when the watcher stopped it. With a watcher,
    // the steps run on a thread of their own while this one looks: one step of the engine may take a
    // second (its walk through every page of a large file), and a look never waits for it. Nothing else
    // may use db meanwhile. Without one (or inside a look), here and now.
    static bool run(sqlite3* db, const std::function<void()>& steps);

    // Inside a look of this thread's watcher: whether its check's thread has gone into the engine's steps.
    static bool stepping();

    // No check on this thread is watched while it lives.
    class Unwatched {
    public:
        Unwatched();
        ~Unwatched();
        Unwatched(const Unwatched&) = delete;
        Unwatched& operator=(const Unwatched&) = delete;

    private:
        CheckWatch* saved_;
    };

private:
    std::function<bool()> look_;
    std::function<void()> ended_;
    bool checking_ = false;
    std::atomic<bool> stepping_{false};
};

} // namespace db
