// 入金処理's list at 100,000 orders and 400,000 clients against the bare engine read of the same rows, and
// other users' saves beside it and beside the largest データ表示 lists (受注個別データ一覧, 受注情報,
// 受注データ一覧): how long a save waits while the list is read again and again by another process, and
// whether any is refused. A save waits the busy time (5 s) at most; it must wait well under 1 s. Each saver
// is a user of the order window on a kept connection: the pending row, then a 50-line 契約, each write timed
// whole, then a moment's work (pause ms) before the next. Savers that save without a break wait for each
// other, which no list changes.
//   bench_busy_lists [savers] [seconds] [pause] [orders]     (1 saver, 10 s a list, 200 ms, 100,000 orders)
#include "core/Schema.h"
#include "db/CountsAhead.h"
#include "db/OleDate.h"
#include "gen/BenchApp.h"
#include "gen/DataGen.h"
#include "gen/FiftyLines.h"
#include "orders/OrderCalc.h"
#include "orders/OrderStatusStore.h"
#include "orders/OrderStore.h"
#include "viewers/ListMembers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kClients = 400000;
constexpr int kGoods = 5000;

// The rows the list shows, in one statement of the engine's own: each order with its names by the code
// indexes, every column read, nothing kept.
double bareRead(const QString& path, int& rows) {
    SQLite::Database d(path.toStdString(), SQLite::OPEN_READONLY);
    return benchgen::bestOfMs(3, [&] {
        SQLite::Statement st(
            d, "SELECT o.受注No, o.販売金額, o.消費税額, o.送料, o.受注日付, o.入金日, o.キャンセル, "
               "(SELECT 顧客名 FROM 顧客マスタ WHERE 顧客コード = o.顧客コード), "
               "(SELECT 氏名 FROM 社員マスタ WHERE 社員コード = o.社員コード) "
               "FROM 受注データ AS o WHERE o.受注No <> 0 AND (o.販売金額 + o.送料) > 0");
        rows = 0;
        int64_t sum = 0;
        while (st.executeStep()) {
            for (int i = 0; i < 4; ++i)
                sum += st.getColumn(i).getInt64();
            sum += int64_t(st.getColumn(4).getDouble() + st.getColumn(5).getDouble());
            for (int i = 6; i < 9; ++i)
                sum += int64_t(st.getColumn(i).getString().size());
            ++rows;
        }
        if (sum == 42) std::puts("");
    });
}

// What the list read before: every client's name, in one read of the whole master.
double wholeMasterRead(const QString& path) {
    SQLite::Database d(path.toStdString(), SQLite::OPEN_READONLY);
    return benchgen::bestOfMs(3, [&] {
        SQLite::Statement st(d, "SELECT 顧客コード, 顧客名 FROM 顧客マスタ");
        size_t n = 0;
        while (st.executeStep())
            n += st.getColumn(0).getString().size() + st.getColumn(1).getString().size();
        if (n == 42) std::puts("");
    });
}

// One other user: orders entered one after another for the given time, each write timed. Prints
// "writes refused longest-ms mean-ms".
int saver(const QString& path, int seconds, int pause, int seed) {
    // As the user's program does from ＤＢオープン on: the index counts are made ahead, while the user opens
    // the order window and types the first order.
    db::countAhead(path, core::savedKeyFields());
    while (db::countingAhead(path))
        QThread::msleep(1);
    db::Database d(path);
    orders::OrderStore store(d);
    int writes = 0, refused = 0;
    double longest = 0, total = 0;
    const auto timed = [&](auto&& write) {
        QElapsedTimer t;
        t.start();
        bool ok = true;
        try {
            write();
            ++writes;
        } catch (const std::exception&) {
            ++refused;
            ok = false;
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        longest = std::max(longest, ms);
        total += ms;
        return ok;
    };
    QElapsedTimer run;
    run.start();
    for (int i = 0; run.elapsed() < seconds * 1000; ++i) {
        std::int32_t no = 0;
        if (timed([&] {
                no = store.createPendingOrder(benchgen::clientCode(1), benchgen::employeeCode(1),
                                              QDate::currentDate());
            }))
            timed([&] { store.saveOrder(benchgen::fiftyLines(no, seed * 1000 + i, kGoods)); });
        QThread::msleep(unsigned(pause));
    }
    std::printf("%d %d %.1f %.2f\n", writes, refused, longest, total / std::max(1, writes + refused));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 6 && QByteArray(argv[1]) == "--saver")
        return saver(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                     std::atoi(argv[5]));
    const int savers = argc > 1 ? std::atoi(argv[1]) : 1;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    const int pause = argc > 3 ? std::atoi(argv[3]) : 200;
    const int orders = argc > 4 ? std::atoi(argv[4]) : 100000;
    const benchgen::BenchApp bench(argc, argv);
    QTemporaryDir dir;
    core::AppState s;
    benchgen::DbSpec spec;
    spec.goods = kGoods;
    spec.orders = orders;
    spec.clients = kClients;
    spec.linesPerOrder = 3;
    QElapsedTimer made;
    made.start();
    benchgen::makeDatabase(s, dir.filePath(QStringLiteral("bench.vrd")), spec);
    std::printf("database of %d orders, %d lines and %d clients ready in %.1f s\n", orders, orders * 3, kClients,
                double(made.elapsed()) / 1000);

    int rows = 0;
    const double bare = bareRead(s.gDbPath, rows);
    std::printf("bare engine read of the %d listed rows with their names: %.1f ms\n", rows, bare);
    std::printf("bare read of every client's name in one read (what the list did before): %.1f ms\n",
                wholeMasterRead(s.gDbPath));
    orders::OrderStatusStore store(s.gDbPath);
    size_t listed = 0;
    const double list = benchgen::bestOfMs(3, [&] { listed = store.listOrders(false).size(); });
    if (listed != size_t(rows))
        std::printf("THE LIST HOLDS %zu ORDERS\n", listed);
    std::printf("入金処理's list (全て表示), in short reads: %.1f ms, ratio to the bare read %.2f\n", list,
                list / bare);

    // The savers in processes of their own, as other users are: the engine's locks are per process. First
    // alone, for what the disk costs a save, then beside each list read again and again.
    struct Beside {
        const char* name;
        std::function<void()> read;
    };
    const auto viewer = [&](const char* window) {
        const viewers::ListMember* m = viewers::listMember(QString::fromLatin1(window));
        return [&s, m] { viewers::tabFileText(*m, s); };
    };
    int lists = 0;
    const std::vector<Beside> besides{
        {"alone", {}},
        {"入金処理", [&] { store.listOrders(lists % 2 == 0); }},
        {"受注個別データ一覧", viewer("frmVRecD")},
        {"受注情報", viewer("frmVInfA")},
        {"受注データ一覧", viewer("frmVRecG")},
    };
    bool pass = true;
    for (const Beside& b : besides) {
        std::vector<std::unique_ptr<QProcess>> others;
        for (int i = 0; i < savers; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--saver"), s.gDbPath, QString::number(seconds), QString::number(pause),
                      QString::number(i)});
            others.push_back(std::move(p));
        }
        lists = 0;
        double longestList = 0;
        QElapsedTimer run;
        run.start();
        while (b.read && run.elapsed() < seconds * 1000) {
            QElapsedTimer one;
            one.start();
            b.read();
            longestList = std::max(longestList, double(one.elapsed()));
            ++lists;
        }
        int saves = 0, refused = 0;
        double longest = 0, mean = 0;
        for (const auto& p : others) {
            p->waitForFinished(-1);
            int n = 0, r = 0;
            double l = 0, m = 0;
            if (std::sscanf(p->readAllStandardOutput().constData(), "%d %d %lf %lf", &n, &r, &l, &m) == 4) {
                saves += n;
                refused += r;
                longest = std::max(longest, l);
                mean += m / savers;
            }
        }
        std::printf("%d savers (a write every %d ms or so each) beside %s (%d reads, longest %.0f ms) for %d s: "
                    "%d writes, %d refused, longest write %.1f ms, mean %.2f ms\n",
                    savers, pause, b.name, lists, longestList, seconds, saves, refused, longest, mean);
        pass = pass && longest < 1000 && refused == 0;
    }
    std::printf("%s\n", pass ? "each write's wait stays under 1 s" : "A WRITE WAITED 1 S OR MORE, OR WAS REFUSED");
    return pass ? 0 : 1;
}
