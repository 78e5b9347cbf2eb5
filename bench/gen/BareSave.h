// The save benches' bare engine: the statements of a 50-line 契約, a pending row, and a connection opened as
// the program opens one (synchronous EXTRA, rollback journal).
#pragma once

#include "gen/DataGen.h"
#include "orders/OrderStore.h"

#include <QDate>
#include <QFile>
#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdint>

namespace benchgen {

// What the save does, on the engine alone: the pending row found and checked, the next line number, each
// line inserted and its goods' stock taken, the order row written, in one transaction synced as the
// program syncs (synchronous EXTRA, rollback journal).
inline void bareSave(SQLite::Database& d, const orders::OrderToSave& o) {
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
    int64_t lineNo =
        d.execAndGet("SELECT MAX(COALESCE(MAX(個別No), 0), 0) + 1 FROM 受注個別データ").getInt64();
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
    SQLite::Statement write(d,
                            "UPDATE 受注データ SET 定価金額 = ?, 販売金額 = ?, 消費税額 = ?, 受注日付 = ?, "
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

inline SQLite::Database bareOpen(const QString& path) {
    SQLite::Database d(QFile::encodeName(path).toStdString(), SQLite::OPEN_READWRITE);
    d.setBusyTimeout(5000);
    d.exec("PRAGMA synchronous = EXTRA");
    d.exec("PRAGMA journal_mode = DELETE");
    return d;
}

inline std::int32_t barePending(SQLite::Database& d) {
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

} // namespace benchgen
