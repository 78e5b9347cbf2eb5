// Order entry against a large database: the save of a 50-line order (lines, stock and order row in one
// transaction) on a fresh connection and on a kept one, each beside the same statements on the bare engine
// in the same run, interleaved; and the order entry window opened on 10,000 goods. The save must stay within
// twice the bare statements whatever the file holds.
//   bench_order_entry [orders=100000]        (3 lines an order)
#include "gen/BenchApp.h"
#include "db/Database.h"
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

// What the save does, on the engine alone: the pending row found and checked, the next line number, each
// line inserted and its goods' stock taken, the order row written, in one transaction synced as the
// program syncs (synchronous EXTRA, rollback journal).
void bareSave(SQLite::Database& d, const orders::OrderToSave& o) {
    d.exec("BEGIN IMMEDIATE");
    SQLite::Statement order(d, "SELECT rowid FROM 受注データ WHERE 受注No = ?");
    order.bind(1, o.orderNo);
    order.executeStep();
    const int64_t row = order.getColumn(0).getInt64();
    SQLite::Statement lines(d, "SELECT count(*) FROM 受注個別データ WHERE 受注No = ?");
    lines.bind(1, o.orderNo);
    lines.executeStep();
    SQLite::Statement empty(d, "SELECT 販売金額 = 0 AND 送料 = 0 FROM 受注データ WHERE rowid = ?");
    empty.bind(1, row);
    empty.executeStep();
    int64_t lineNo = d.execAndGet("SELECT MAX(COALESCE(MAX(個別No), 0), 0) + 1 FROM 受注個別データ").getInt64();
    SQLite::Statement insert(d, "INSERT INTO 受注個別データ (個別No, 受注No, 商品コード, 個数, 個別販売価格, "
                                "個別原価, 個別仕切値, 個別定価, キャンセル, 個別消費税) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ' ', ?)");
    SQLite::Statement goods(d, "SELECT rowid FROM 商品マスタ WHERE 商品コード = ?");
    SQLite::Statement stock(d, "UPDATE 商品マスタ SET 在庫量 = 在庫量 - ? WHERE rowid = ?");
    for (const orders::OrderLineToSave& l : o.lines) {
        insert.reset();
        insert.bind(1, lineNo++);
        insert.bind(2, o.orderNo);
        insert.bind(3, l.goodsCode.toStdString());
        insert.bind(4, l.qty);
        insert.bind(5, l.salePrice.raw());
        insert.bind(6, l.cost.raw());
        insert.bind(7, l.wholesale.raw());
        insert.bind(8, l.listPrice.raw());
        insert.bind(9, l.lineTax.raw());
        insert.exec();
        goods.reset();
        goods.bind(1, l.goodsCode.toStdString());
        goods.executeStep();
        stock.reset();
        stock.bind(1, l.qty);
        stock.bind(2, goods.getColumn(0).getInt64());
        stock.exec();
    }
    SQLite::Statement write(d, "UPDATE 受注データ SET 定価金額 = ?, 販売金額 = ?, 消費税額 = ?, 受注日付 = ?, "
                               "顧客コード = ?, 社員コード = ? WHERE rowid = ?");
    write.bind(1, o.totals.list.raw());
    write.bind(2, o.totals.sale.raw());
    write.bind(3, o.totals.tax.raw());
    write.bind(4, double(QDate(1899, 12, 30).daysTo(o.date)));
    write.bind(5, o.clientCode.toStdString());
    write.bind(6, o.employeeCode.toStdString());
    write.bind(7, row);
    write.exec();
    d.exec("COMMIT");
}

SQLite::Database bareOpen(const QString& path) {
    SQLite::Database d(QFile::encodeName(path).toStdString(), SQLite::OPEN_READWRITE);
    d.setBusyTimeout(5000);
    d.exec("PRAGMA synchronous = EXTRA");
    d.exec("PRAGMA journal_mode = DELETE");
    return d;
}

std::int32_t barePending(SQLite::Database& d) {
    d.exec("BEGIN IMMEDIATE");
    const std::int32_t no = d.execAndGet("SELECT MAX(受注No) + 1 FROM 受注データ").getInt();
    SQLite::Statement st(d, "INSERT INTO 受注データ VALUES (?, ?, ?, 0, 0, 0, 0, 0, 0, 45000, 0, ' ')");
    st.bind(1, no);
    st.bind(2, benchgen::clientCode(1).toStdString());
    st.bind(3, benchgen::employeeCode(1).toStdString());
    st.exec();
    d.exec("COMMIT");
    return no;
}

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
