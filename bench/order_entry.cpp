// Order entry against a large database: the save of a 50-line order (lines, stock and order row in one
// transaction) on a fresh connection and on a kept one, each beside the same statements on the bare engine
// in the same run, interleaved; and the order entry window opened on 10,000 goods. The save must stay within
// twice the bare statements whatever the file holds.
//   bench_order_entry [orders=100000]        (3 lines an order)
#include "db/Database.h"
#include "gen/BareSave.h"
#include "gen/BenchApp.h"
#include "gen/DataGen.h"
#include "gen/FiftyLines.h"
#include "orders/GetOrderWindow.h"
#include "orders/OrderStore.h"
#include "ui/MessageService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Timing {
    double median = 0, mean = 0, max = 0;
};

Timing summarize(std::vector<double> all) {
    Timing t;
    std::sort(all.begin(), all.end());
    t.median = all[all.size() / 2];
    for (double v : all)
        t.mean += v / double(all.size());
    t.max = all.back();
    return t;
}

using benchgen::bareOpen;
using benchgen::barePending;
using benchgen::bareSave;

} // namespace

int main(int argc, char** argv) {
    benchgen::BenchApp bench(argc, argv);
    ui::RecordingMessageService& rec = bench.messages();
    QTemporaryDir dir;
    core::AppState s;
    core::InitFieldLimits(s);
    benchgen::DbSpec spec;
    spec.goods = 10000;
    spec.clients = 500;
    spec.employees = 20;
    spec.orders = argc > 1 ? std::atoi(argv[1]) : 100000;
    spec.linesPerOrder = 3;
    QElapsedTimer gen;
    gen.start();
    benchgen::makeDatabase(s, dir.filePath(QStringLiteral("big.vrd")), spec);
    std::printf("database: %d goods, %d orders, %d lines, ready in %.1f s\n", spec.goods, spec.orders,
                spec.orders * spec.linesPerOrder, double(gen.elapsed()) / 1000.0);

    // The save on a fresh connection (open, transaction, commit, close), the pending row made beforehand as
    // the window does when it opens; then the bare engine's, each round both.
    constexpr int kRounds = 40;
    const auto timed = [](auto&& f) {
        QElapsedTimer t;
        t.start();
        f();
        return double(t.nsecsElapsed()) / 1e6;
    };
    std::vector<double> saves, bareSaves;
    for (int round = 0; round < kRounds; ++round) {
        std::int32_t no = 0;
        {
            db::Database d(s.gDbPath);
            no = orders::OrderStore(d).createPendingOrder(benchgen::clientCode(1), benchgen::employeeCode(1),
                                                          QDate::currentDate());
        }
        const orders::OrderToSave o = benchgen::fiftyLines(no, round, 10000);
        saves.push_back(timed([&] {
            db::Database d(s.gDbPath);
            orders::OrderStore(d).saveOrder(o);
        }));
        std::int32_t bareNo = 0;
        {
            SQLite::Database d = bareOpen(s.gDbPath);
            bareNo = barePending(d);
        }
        const orders::OrderToSave b = benchgen::fiftyLines(bareNo, round, 10000);
        bareSaves.push_back(timed([&] {
            SQLite::Database d = bareOpen(s.gDbPath);
            bareSave(d, b);
        }));
    }
    // The same on connections kept open (no open, no close).
    std::vector<double> kept, bareKept;
    {
        db::Database d(s.gDbPath);
        orders::OrderStore store(d);
        SQLite::Database bare = bareOpen(s.gDbPath);
        for (int round = 0; round < kRounds; ++round) {
            const std::int32_t no = store.createPendingOrder(benchgen::clientCode(1), benchgen::employeeCode(1),
                                                             QDate::currentDate());
            const orders::OrderToSave o = benchgen::fiftyLines(no, round, 10000);
            kept.push_back(timed([&] { store.saveOrder(o); }));
            const orders::OrderToSave b = benchgen::fiftyLines(barePending(bare), round, 10000);
            bareKept.push_back(timed([&] { bareSave(bare, b); }));
        }
    }
    const Timing save = summarize(saves), bareSave = summarize(bareSaves);
    const Timing keptSave = summarize(kept), bareKeptSave = summarize(bareKept);
    std::printf("save of a 50-line order on a kept connection: median %.2f ms (first %.2f, max %.2f), bare "
                "engine %.2f ms, ratio %.2f (limit 2)\n",
                keptSave.median, kept.front(), keptSave.max, bareKeptSave.median,
                keptSave.median / bareKeptSave.median);
    std::printf("save of a 50-line order on a fresh connection: median %.2f ms (first %.2f, max %.2f), bare "
                "engine %.2f ms, ratio %.2f (limit 2)\n",
                save.median, saves.front(), save.max, bareSave.median, save.median / bareSave.median);
    const bool savesPass = keptSave.median <= 2 * bareKeptSave.median && save.median <= 2 * bareSave.median;

    // Opening the window: construction, the build from the database and the first layout.
    std::vector<double> opens;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer t;
        t.start();
        auto* w = new orders::GetOrderWindow(s);
        w->resize(940, 560);
        w->show();
        QApplication::processEvents();
        opens.push_back(double(t.nsecsElapsed()) / 1e6);
        if (round == 0 && argc > 1)
            w->grab().save(QString::fromLocal8Bit(argv[1]));
        w->close();
        delete w;
    }
    const Timing open = summarize(opens);
    std::printf("order entry window opened on %d goods: median %.1f ms, max %.1f ms (limit 1000 ms)\n",
                spec.goods, open.median, open.max);
    if (!rec.texts().isEmpty())
        std::printf("messages: %s\n", qPrintable(rec.texts().join(QLatin1Char(' '))));
    return savesPass && open.median < 1000 ? 0 : 2;
}
