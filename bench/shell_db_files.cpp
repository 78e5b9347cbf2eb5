// Creating a company database (five tables, seed rows, control file) and opening it again, as File New
// and File Open do, with the schema check of the open alone; ＤＢオープン of a large file with nothing pending
// beside the engine's bare open and first read (limit 20 ms, whatever the file holds); and the main window's
// command-state update the work windows trigger on every unload.
//   bench_shell_db_files [orders=100000]        (3 lines an order)
#include "gen/BenchApp.h"
#include "gen/DataGen.h"
#include "shell/CommandStates.h"
#include "shell/DbFiles.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    const benchgen::BenchApp bench(argc, argv);
    QTemporaryDir dir;
    constexpr int rounds = 20;
    std::vector<double> create, open, schema;
    for (int i = 0; i < rounds; ++i) {
        core::AppState s;
        core::InitFieldLimits(s);
        s.categories.CatSet(1, QStringLiteral("食品"));
        s.categories.gCatCount = 1;
        const QString path = dir.filePath(QStringLiteral("db%1.vrd").arg(i));
        QElapsedTimer t;
        t.start();
        if (!shell::createDatabase(s, {}, path))
            return 1;
        create.push_back(t.nsecsElapsed() / 1e6);
        core::AppState fresh;
        core::InitFieldLimits(fresh);
        t.restart();
        if (!shell::openDatabase(fresh, path, {}))
            return 1;
        open.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        if (!shell::foreignSchemaProblem(path, fresh.gFieldLen).isEmpty()) return 1;
        schema.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(create.begin(), create.end());
    std::sort(open.begin(), open.end());
    std::sort(schema.begin(), schema.end());
    std::printf("create database (5 tables + control file): median %.2f ms, best %.2f ms\n", create[rounds / 2],
                create.front());
    std::printf("open database (file check + control file + schema check):  median %.2f ms, best %.2f ms\n",
                open[rounds / 2], open.front());
    std::printf("of it the schema check:  median %.2f ms, best %.2f ms\n", schema[rounds / 2],
                schema.front());

    // ＤＢオープン of a large file, interleaved with the bare engine's open and first read of it.
    core::AppState big;
    benchgen::DbSpec spec;
    spec.goods = 10000;
    spec.clients = 500;
    spec.employees = 20;
    spec.orders = argc > 1 ? std::atoi(argv[1]) : 100000;
    spec.linesPerOrder = 3;
    benchgen::makeDatabase(big, dir.filePath(QStringLiteral("big.vrd")), spec);
    std::vector<double> bigOpen, bare;
    for (int i = 0; i < rounds; ++i) {
        core::AppState fresh;
        core::InitFieldLimits(fresh);
        QElapsedTimer t;
        t.start();
        if (!shell::openDatabase(fresh, big.gDbPath, {}))
            return 1;
        bigOpen.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        {
            SQLite::Database d(big.gDbPath.toStdString(), SQLite::OPEN_READWRITE);
            d.execAndGet("SELECT count(*) FROM sqlite_master");
        }
        bare.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(bigOpen.begin(), bigOpen.end());
    std::sort(bare.begin(), bare.end());
    std::printf("ＤＢオープン of %d orders, nothing pending: median %.2f ms, best %.2f ms; bare open and first read "
                "median %.2f ms (limit 20 ms)\n",
                spec.orders, bigOpen[rounds / 2], bigOpen.front(), bare[rounds / 2]);

    shell::ProgramState p;
    p.dbOpen = true;
    p.open[core::kChildGetOrder] = true;
    QElapsedTimer t;
    t.start();
    constexpr int n = 100000;
    int enabled = 0;
    for (int i = 0; i < n; ++i)
        enabled += shell::computeCommandStates(p).isEnabled(QStringLiteral("mnuReceipt"));
    std::printf("command states computed: %.2f us each (%d)\n", t.nsecsElapsed() / 1e3 / n, enabled);
    return bigOpen[rounds / 2] < 20 ? 0 : 2;
}
