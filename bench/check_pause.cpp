// The check of a file of 100,000 orders that a journal was played back into, as ＤＢオープン makes it: the
// longest pause of the main window's event loop while it runs (goal: under 100 ms), its total time, and the
// bare engine's PRAGMA on the same file beside it (goal: within 1.2 times it, watched or not); how soon 中止
// ends it. ＤＢオープン with the journal is timed whole too (goal: no pause of 100 ms). Exits 1 past a goal.
//   bench_check_pause [orders]        (100,000 by default)
#include "core/ErrorTexts.h"
#include "db/DamageCheck.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Defensive.h"
#include "gen/BenchApp.h"
#include "gen/DataGen.h"
#include "gen/HotJournal.h"
#include "shell/DbFiles.h"
#include "ui/CheckProgress.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace {

struct Paused {
    double totalMs = 0;
    double longestMs = 0; // between two turns of the event loop, the start and the end included
};

// f run under the check's watcher, with a timer that ticks at every turn of the event loop.
Paused watched(const std::function<void()>& f) {
    QElapsedTimer clock, since;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, since.nsecsElapsed());
        since.restart();
    });
    tick.start();
    clock.start();
    since.start();
    {
        const ui::CheckProgress progress(nullptr, core::kLeaseWaitText);
        f();
    }
    longest = std::max(longest, since.nsecsElapsed());
    return {double(clock.nsecsElapsed()) / 1e6, double(longest) / 1e6};
}

bool barePragma(const QString& db) {
    sqlite3* h = nullptr;
    // The engine's own file layer, not the one the program puts over it; opened to write as ours is, since
    // the engine checks each row against its table's rules only on such a connection.
    bool ok =
        sqlite3_open_v2(QFile::encodeName(db).constData(), &h, SQLITE_OPEN_READWRITE, "unix") == SQLITE_OK;
    const char* sql =
        QFileInfo(db).size() <= db::kWholeCheckBytes ? "PRAGMA integrity_check(100)" : "PRAGMA quick_check(100)";
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
         QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    sqlite3_finalize(st);
    sqlite3_close(h);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    benchgen::BenchApp bench(argc, argv);
    QTemporaryDir dir;
    core::AppState made;
    const QString db = dir.filePath(QStringLiteral("shop.vrd"));
    benchgen::DbSpec spec;
    spec.orders = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    benchgen::makeDatabase(made, db, spec);
    std::printf("file of %d orders: %.1f MB (%s)\n", spec.orders, QFile(db).size() / 1048576.0,
                QFile(db).size() <= db::kWholeCheckBytes ? "whole check" : "quick check");
    bool ok = true;
    const int runs = 3;
    Paused check{1e30, 0}, open{1e30, 0};
    for (int i = 0; i < runs; ++i) {
        const Paused c = watched([&] {
            db::Database d(db, db::Database::Access::ReadOnly);
            db::refuseDamagedFile(d.handle().getHandle(), db);
        });
        check = {std::min(check.totalMs, c.totalMs), std::max(check.longestMs, c.longestMs)};
        ok = benchgen::plantHotJournal(db) && ok;
        const Paused o = watched([&] {
            core::AppState s;
            core::InitFieldLimits(s);
            ok = shell::openDatabase(s, db, {}) && ok;
        });
        ok = !QFile::exists(db + QStringLiteral("-journal")) && ok;
        open = {std::min(open.totalMs, o.totalMs), std::max(open.longestMs, o.longestMs)};
    }
    const double unwatched = benchgen::bestOfMs(runs, [&] {
        db::Database d(db, db::Database::Access::ReadOnly);
        db::refuseDamagedFile(d.handle().getHandle(), db);
    });
    // 中止 clicked once the check's window has shown: how long until the check has ended.
    double stopMs = -1;
    bool stopped = false;
    QElapsedTimer sinceStop;
    QTimer::singleShot(500, [&] {
        if (auto* w = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())) {
            sinceStop.start();
            w->cancel();
        }
    });
    watched([&] {
        try {
            db::Database d(db, db::Database::Access::ReadOnly);
            db::refuseDamagedFile(d.handle().getHandle(), db);
        } catch (const db::DbError& e) {
            stopped = e.kind() == db::ErrorKind::Stopped;
        }
        if (sinceStop.isValid()) stopMs = double(sinceStop.nsecsElapsed()) / 1e6;
    });
    ok = (stopped || unwatched < 500) && ok; // a check over before the click has nothing to stop
    const double bare = benchgen::bestOfMs(runs, [&] { ok = barePragma(db) && ok; });
    std::printf("the check, watched:             best %8.1f ms, longest pause %6.1f ms\n", check.totalMs,
                check.longestMs);
    std::printf("the check, unwatched:           best %8.1f ms\n", unwatched);
    std::printf("the bare engine's PRAGMA:       best %8.1f ms\n", bare);
    std::printf("中止 clicked after 500 ms:       ended %6.1f ms later\n", stopMs);
    std::printf("ＤＢオープン with a hot journal: best %8.1f ms, longest pause %6.1f ms\n", open.totalMs,
                open.longestMs);
    if (!ok || !bench.messages().texts().isEmpty()) {
        std::printf("failed: %s\n", qPrintable(bench.messages().texts().join('|')));
        return 1;
    }
    const bool goals = check.longestMs < 100 && open.longestMs < 100 && check.totalMs <= 1.2 * bare &&
                       unwatched <= 1.2 * bare;
    std::printf("%s\n", goals ? "within the goals"
                              : "PAST A GOAL: a pause of 100 ms or more, or the check over 1.2x");
    return goals ? 0 : 1;
}
