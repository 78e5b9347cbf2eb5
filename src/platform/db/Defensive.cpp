#include "db/Defensive.h"

#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace db {

bool defendConnection(sqlite3* db) {
    int on = 0;
    bool ok = sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &on) == SQLITE_OK && on == 1;
    ok = sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &on) == SQLITE_OK && on == 0 && ok;
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    return ok && sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1) == kMaxValueBytes;
}

namespace {

constexpr int kBusyTimeoutMs = 5000;

// A connection is used by one thread, so the start of its wait is the thread's.
int waitForLock(void*, int tries) {
    thread_local std::chrono::steady_clock::time_point since;
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0) since = now;
    if (now - since >= std::chrono::milliseconds(kBusyTimeoutMs)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

} // namespace

void waitForLocks(sqlite3* db) { sqlite3_busy_handler(db, &waitForLock, nullptr); }

} // namespace db
