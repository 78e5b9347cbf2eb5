// A long check of a company file shows that it works: while the engine checks, it hands the watcher of its
// thread a look now and then, which may let the windows paint and stops the check once the user asked.
#pragma once

#include <functional>

struct sqlite3;

namespace db {

// Installed for the thread while it lives; the watcher it replaced comes back after it. look() runs once
// as a check starts and then every few of the engine's steps, and returns false to stop the check;
// ended() runs once the check is over, whatever its end.
class CheckWatch {
public:
    CheckWatch(std::function<bool()> look, std::function<void()> ended);
    ~CheckWatch();
    CheckWatch(const CheckWatch&) = delete;
    CheckWatch& operator=(const CheckWatch&) = delete;

    // The watcher of the thread (if any) set on db for one check, as long as this lives.
    class During {
    public:
        explicit During(sqlite3* db);
        ~During();
        During(const During&) = delete;
        During& operator=(const During&) = delete;
        // The watcher said stop: the engine's step ended with SQLITE_INTERRUPT for it.
        bool stopped() const { return stopped_; }

    private:
        static int look(void* during);
        sqlite3* db_;
        CheckWatch* watch_;
        bool stopped_ = false;
    };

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
    CheckWatch* previous_;
    bool checking_ = false;
};

} // namespace db
