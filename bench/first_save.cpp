// The first 契約, キャンセル, 入金 and 在庫更新 after ＤＢオープン against the second, at 10,000, 100,000, 400,000 and
// 1,000,000 orders (three lines each), beside the bare engine's statements for the same: how long after
// ＤＢオープン the index counts made ahead are done, the first write once they are (the user opens a window
// and types meanwhile) and the first one at once (it waits for them). Each write kind gets a ＤＢオープン of
// its own. Goal: the first within twice the second at every size. Exits 1 past it.
//   bench_first_save [orders ...]        (VARNOX_BENCH_DATA keeps the files; VARNOX_BENCH_RUNS rounds, 3)
#include "db/CountsAhead.h"
#include "gen/BareSave.h"
#include "gen/BenchApp.h"
#include "gen/FiftyLines.h"
#include "orders/OrderStatusStore.h"
#include "orders/StockStore.h"
#include "shell/DbFiles.h"

#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

double timed(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ＤＢオープン as the main window makes it; the time until the counts made ahead are done.
double openAndCount(const QString& path) {
    core::AppState s;
    core::InitFieldLimits(s);
    QElapsedTimer t;
    t.start();
    if (!shell::openDatabase(s, path, {})) std::printf("ＤＢオープン FAILED\n");
    while (db::countingAhead(path))
        QThread::msleep(1);
    return double(t.nsecsElapsed()) / 1e6;
}

struct Pair {
    std::vector<double> first, second;
};

// The write kinds, each: make a write ready (untimed), then the write itself.
struct Kind {
    const char* name;
    std::function<std::function<void()>(const QString&path, int round)> ours, bare;
};

// A bare cancel toggle or payment: the order by its key, its row (and its lines) written in one transaction.
void bareUpdate(SQLite::Database& d, int orderNo, bool cancel, int round) {
    d.exec("BEGIN IMMEDIATE");
    SQLite::Statement row(d, "SELECT rowid, キャンセル FROM 受注データ WHERE 受注No = ?");
    row.bind(1, orderNo);
    row.executeStep();
    const int64_t id = row.getColumn(0).getInt64();
    const std::string mark = row.getColumn(1).getString() == "X" ? " " : "X";
    if (cancel) {
        SQLite::Statement o(d, "UPDATE 受注データ SET キャンセル = ? WHERE rowid = ?");
        o.bind(1, mark);
        o.bind(2, id);
        o.exec();
        SQLite::Statement lines(d, "SELECT rowid FROM 受注個別データ WHERE 受注No = ?");
        SQLite::Statement l(d, "UPDATE 受注個別データ SET キャンセル = ? WHERE rowid = ?");
        lines.bind(1, orderNo);
        while (lines.executeStep()) {
            l.reset();
            l.bind(1, mark);
            l.bind(2, lines.getColumn(0).getInt64());
            l.exec();
        }
    } else {
        SQLite::Statement p(d, "UPDATE 受注データ SET 入金日 = ? WHERE rowid = ?");
        p.bind(1, 46000.0 + round);
        p.bind(2, id);
        p.exec();
    }
    d.exec("COMMIT");
}

int stockOf(const QString& path, const QString& code) {
    return db::Database(path).scalar("SELECT 在庫量 FROM 商品マスタ WHERE 商品コード = ?", {code}).toInt();
}

// A bare stock count: the goods by their code, the count checked and written in one transaction.
void bareStock(const QString& path, const QString& code, int loaded, int wanted) {
    SQLite::Database d = benchgen::bareOpen(path);
    d.exec("BEGIN IMMEDIATE");
    SQLite::Statement row(d, "SELECT rowid, 在庫量 FROM 商品マスタ WHERE 商品コード = ?");
    row.bind(1, code.toStdString());
    if (row.executeStep() && row.getColumn(1).getInt() == loaded) {
        SQLite::Statement w(d, "UPDATE 商品マスタ SET 在庫量 = ? WHERE rowid = ?");
        w.bind(1, wanted);
        w.bind(2, row.getColumn(0).getInt64());
        w.exec();
    }
    d.exec("COMMIT");
}

} // namespace

int main(int argc, char** argv) {
    benchgen::BenchApp bench(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {10000, 100000, 400000, 1000000};
    const int runs = std::max(1, qEnvironmentVariableIntValue("VARNOX_BENCH_RUNS") ?: 3);
    bool pass = true;
    for (const int orders : sizes) {
        QTemporaryDir dir;
        core::AppState made;
        benchgen::DbSpec spec;
        spec.goods = 10000;
        spec.orders = orders;
        spec.linesPerOrder = 3;
        const QString path = dir.filePath(QStringLiteral("shop.vrd"));
        benchgen::makeDatabase(made, path, spec);
        std::vector<double> counted;
        int round = 0;
        // The bare cancel toggle (cancel) or payment on the order the round picks, each round another.
        const auto bareStatus = [&](bool cancel, int step) {
            return [&orders, cancel, step](const QString& p, int r) {
                const int no = 1 + (r * step) % orders;
                auto d = std::make_shared<SQLite::Database>(benchgen::bareOpen(p));
                return std::function<void()>([d, no, r, cancel] { bareUpdate(*d, no, cancel, r); });
            };
        };
        // Each write on the connection of its window, opened before it as the window opens it.
        const Kind kinds[] = {
            {"契約",
             [&](const QString& p, int r) {
                 auto d = std::make_shared<db::Database>(p);
                 const std::int32_t no = orders::OrderStore(*d).createPendingOrder(
                     benchgen::clientCode(1), benchgen::employeeCode(1), QDate::currentDate());
                 const orders::OrderToSave o = benchgen::fiftyLines(no, r, spec.goods);
                 return std::function<void()>([d, o] { orders::OrderStore(*d).saveOrder(o); });
             },
             [&](const QString& p, int r) {
                 auto d = std::make_shared<SQLite::Database>(benchgen::bareOpen(p));
                 const orders::OrderToSave o = benchgen::fiftyLines(benchgen::barePending(*d), r, spec.goods);
                 return std::function<void()>([d, o] { benchgen::bareSave(*d, o); });
             }},
            {"キャンセル",
             [&](const QString& p, int r) {
                 const int no = 1 + (r * 7919) % orders;
                 auto store = std::make_shared<orders::OrderStatusStore>(p);
                 const QString mark = store->readOrder(no).value().cancelMark;
                 return std::function<void()>([store, no, mark] { store->toggleCancel(no, mark); });
             },
             bareStatus(true, 7919)},
            {"入金",
             [&](const QString& p, int r) {
                 const int no = 1 + (r * 6007) % orders;
                 auto store = std::make_shared<orders::OrderStatusStore>(p);
                 const double shown = store->readOrder(no).value().paidDate;
                 return std::function<void()>(
                     [store, no, r, shown] { store->setPaidDate(no, 46000.0 + r, shown); });
             },
             bareStatus(false, 6007)},
            // The window opens its connection for the save itself.
            {"在庫更新",
             [&](const QString& p, int r) {
                 const QString code = benchgen::goodsCode(1 + (r * 4099) % spec.goods);
                 const int loaded = stockOf(p, code);
                 return std::function<void()>(
                     [p, code, loaded, r] { orders::StockStore(p).saveCounts({{code, loaded, r}}); });
             },
             [&](const QString& p, int r) {
                 const QString code = benchgen::goodsCode(1 + (r * 4099) % spec.goods);
                 const int loaded = stockOf(p, code);
                 return std::function<void()>([p, code, loaded, r] { bareStock(p, code, loaded, r); });
             }},
        };
        for (const Kind& k : kinds) {
            Pair ours, bare, atOnce;
            for (int run = 0; run < runs; ++run) {
                // Once the counts are done, as a user meets them.
                counted.push_back(openAndCount(path));
                const std::function<void()> first = k.ours(path, ++round);
                ours.first.push_back(timed(first));
                const std::function<void()> second = k.ours(path, ++round);
                ours.second.push_back(timed(second));
                const std::function<void()> bareFirst = k.bare(path, ++round);
                bare.first.push_back(timed(bareFirst));
                const std::function<void()> bareSecond = k.bare(path, ++round);
                bare.second.push_back(timed(bareSecond));
                // At once after ＤＢオープン: it waits for the counts.
                core::AppState s;
                core::InitFieldLimits(s);
                shell::openDatabase(s, path, {});
                const std::function<void()> now = k.ours(path, ++round);
                atOnce.first.push_back(timed(now));
                while (db::countingAhead(path))
                    QThread::msleep(1);
            }
            const double f = median(ours.first), sec = median(ours.second);
            const bool within = f <= 2 * sec;
            pass = pass && within;
            std::printf("%8d orders, %-6s first %8.2f ms, second %8.2f ms, ratio %5.2f%s; bare first %8.2f, "
                        "second %8.2f; first at once after ＤＢオープン %8.2f ms\n",
                        orders, k.name, f, sec, f / sec, within ? "" : " PAST 2", median(bare.first),
                        median(bare.second), median(atOnce.first));
        }
        std::printf("%8d orders: ＤＢオープン until the counts made ahead are done: median %.1f ms\n", orders,
                    median(counted));
        std::fflush(stdout);
    }
    if (!bench.messages().texts().isEmpty())
        std::printf("messages: %s\n", qPrintable(bench.messages().texts().join('|')));
    std::printf("%s\n",
                pass ? "every first write within twice the second" : "A FIRST WRITE PAST TWICE THE SECOND");
    return pass ? 0 : 1;
}
