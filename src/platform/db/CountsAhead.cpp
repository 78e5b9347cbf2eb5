#include "db/CountsAhead.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/KeyedRows.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <SQLiteCpp/Database.h>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <thread>

namespace db {

namespace {

constexpr std::chrono::milliseconds kYieldEvery{10};
constexpr std::chrono::milliseconds kRetryAfter{20};

struct Ahead {
    std::mutex lock;
    std::condition_variable changed;
    std::thread worker;
    QString path;                // as QFileInfo makes it absolute
    std::set<QString> pending;   // the checks not yet over
    sqlite3* counting = nullptr; // the worker's connection while it is open, for a stop to interrupt
    bool stop = false;

    void stopAndJoin() {
        {
            const std::lock_guard<std::mutex> hold(lock);
            stop = true;
            if (counting) sqlite3_interrupt(counting);
            changed.notify_all();
        }
        if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) worker.join();
    }
    // The program may end while the counts go on: they stop first.
    ~Ahead() { stopAndJoin(); }
};

Ahead& ahead() {
    static Ahead a;
    return a;
}

void over(Ahead& a, const QString& check) {
    const std::lock_guard<std::mutex> hold(a.lock);
    a.pending.erase(check);
    a.changed.notify_all();
}

// A count that finds the index short or long passes nothing: the write that needs it counts again, and
// says so. Another program's write in the way is waited out here, a little at a time, so that a stop never
// waits for it; any other failure leaves the count to the writes.
void work(const QString& path, const std::vector<KeyField>& keys) {
    Ahead& a = ahead();
    std::unique_ptr<Database> d;
    const auto publish = [&](sqlite3* h) {
        const std::lock_guard<std::mutex> hold(a.lock);
        a.counting = h;
    };
    const auto withdraw = qScopeGuard([&] { publish(nullptr); }); // before the connection closes
    bool failed = false;
    for (const auto& [table, field] : keys) {
        for (bool again = false, busy = true; busy && !failed; again = true) {
            {
                std::unique_lock<std::mutex> hold(a.lock);
                if (a.stop || (again && a.changed.wait_for(hold, kRetryAfter, [&] { return a.stop; })))
                    return;
            }
            busy = false;
            try {
                if (!d) {
                    d = std::make_unique<Database>(path, Database::Access::ReadOnly, Database::Wait::Never);
                    publish(d->handle().getHandle());
                }
                keyIndexWhole(*d, table, field);
            } catch (const DbError& e) {
                busy = e.kind() == ErrorKind::Busy;
                failed = !busy && !d;
            } catch (const std::exception&) {
                failed = !d;
            }
        }
        over(a, keyCountCheck(table, field));
    }
}

QString absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

void countAhead(const QString& path, std::vector<KeyField> keys) {
    stopCountsAhead();
    Ahead& a = ahead();
    const std::lock_guard<std::mutex> hold(a.lock);
    a.stop = false;
    a.path = absolute(path);
    for (const auto& [table, field] : keys)
        a.pending.insert(keyCountCheck(table, field));
    a.worker = std::thread([path, keys = std::move(keys)] {
        work(path, keys);
        Ahead& a = ahead();
        const std::lock_guard<std::mutex> hold(a.lock);
        a.pending.clear();
        a.changed.notify_all();
    });
}

void stopCountsAhead() {
    ahead().stopAndJoin();
}

bool countingAhead(const QString& path) {
    Ahead& a = ahead();
    const std::lock_guard<std::mutex> hold(a.lock);
    return !a.pending.empty() && a.path == absolute(path);
}

void waitForCountAhead(Database& db, const QString& check) {
    Ahead& a = ahead();
    std::unique_lock<std::mutex> hold(a.lock);
    if (!a.pending.contains(check) || std::this_thread::get_id() == a.worker.get_id()) return;
    const QString path = absolute(db.path());
    // Inside a transaction the file is held: nothing else may run on this connection meanwhile.
    const bool yield = !db.inTransaction();
    while (a.pending.contains(check) && a.path == path) {
        if (a.changed.wait_for(hold, kYieldEvery, [&] { return !a.pending.contains(check); }) || !yield)
            continue;
        hold.unlock();
        WaitYield::yieldNow();
        hold.lock();
    }
}

WaitYield::WaitYield(std::function<void()> yield) : yield_(std::move(yield)) {}

bool WaitYield::yieldNow() {
    WaitYield* const y = current();
    if (!y || y->yielding_ || !y->yield_) return false;
    y->yielding_ = true;
    try {
        y->yield_();
    } catch (...) {
        y->yielding_ = false;
        throw;
    }
    y->yielding_ = false;
    return true;
}

} // namespace db
