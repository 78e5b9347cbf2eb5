/*
 * Keeps the order entry's data in the database: it reads the goods, client and employee masters in
 * batches, hands out order and line numbers, and saves an order in two steps. createPendingOrder
 * first reserves a number with a header row that holds no amounts, and saveOrder later inserts the
 * lines with a positive quantity, lowers each goods row's stock and fills in that header.
 * pendingRow is the shared test that a number still holds such an untouched header, and it guards
 * both the save and the deletes of abandoned reservations. Each write runs inside a
 * db::Transaction that is committed only at the end of its method.
 */
#include "orders/OrderStore.h"

#include "core/Schema.h"
#include "db/KeyedRows.h"
#include "db/Batches.h"
#include "db/Transaction.h"

#include <algorithm>
#include <limits>

namespace orders {

using db::Currency;

namespace {

// Wraps a Currency so it can be bound as a query parameter; money({}) binds a default-constructed
// amount.
QVariant money(Currency c) { return QVariant::fromValue(c); }

// Order and line numbers live in 32-bit fields, so nothing above the largest int32 may be handed
// out; the next-number queries return 64 bits so that this maximum plus one is still seen and
// rejected.
constexpr qint64 kLastNo = std::numeric_limits<std::int32_t>::max();

} // namespace

// The text given as what is also kept as the subject, such as the field whose numbers ran out or
// the goods code that vanished.
OrderSaveError::OrderSaveError(Kind kind, const QString& what)
    : std::runtime_error(what.toStdString()), kind_(kind), subject_(what) {}

std::vector<EntryLine> OrderStore::loadGoods(const QString& reservedGoodsCode) {
    std::vector<EntryLine> out;
    // In short reads (db::readInBatches): a large master must not keep other users' saves waiting.
    const QString sql =
        QStringLiteral("SELECT \"商品No\", \"商品コード\", \"商品名\", \"個別定価\", \"個別仕切値\", "
                       "\"個別原価\", \"消費税率\", \"在庫量\", \"在庫発注点\", \"商品カテゴリ\", rowid "
                       "FROM \"商品マスタ\" WHERE \"商品コード\" <> ? AND rowid > ? ORDER BY rowid LIMIT ?");
    // The first ? excludes the reserved goods code; the rowid > ? and LIMIT ? parameters are left
    // to db::readInBatches, which pages through the table in rowid order.
    db::readInBatches(db_, sql, {reservedGoodsCode}, [&](const db::Query& q) {
        EntryLine l;
        // The goods number, stock and reorder point are read as 64-bit values and narrowed to the
        // int32 fields of EntryLine.
        l.goodsNo = std::int32_t(q.toInt64(0));
        l.code = q.toText(1);
        l.name = q.toText(2);
        l.listPrice = q.toCurrency(3);
        l.wholesale = q.toCurrency(4);
        l.cost = q.toCurrency(5);
        // A new line's sale price starts equal to its list price.
        l.salePrice = l.listPrice;
        l.taxRate = float(q.toDouble(6));
        l.stock = std::int32_t(q.toInt64(7));
        l.reorderPoint = std::int32_t(q.toInt64(8));
        l.category = q.toText(9);
        out.push_back(std::move(l));
    });
    return out;
}

// Reads code and name pairs from any master table; the three names are quoted with quoteIdent
// before they go into the SQL text.
std::vector<PartyRow> OrderStore::loadParties(const QString& table, const QString& codeField,
                                              const QString& nameField) {
    std::vector<PartyRow> out;
    // Identifiers come from the fixed names below, never from data.
    db::readInBatches(db_,
                     QStringLiteral("SELECT %1, %2, rowid FROM %3 WHERE rowid > ? ORDER BY rowid LIMIT ?")
                         .arg(db::Database::quoteIdent(codeField), db::Database::quoteIdent(nameField),
                              db::Database::quoteIdent(table)),
                     {}, [&](const db::Query& q) {
                         out.push_back({q.toText(0), q.toText(1)});
                     });
    return out;
}

std::vector<PartyRow> OrderStore::loadClients() {
    return loadParties(QStringLiteral("顧客マスタ"), QStringLiteral("顧客コード"), QStringLiteral("顧客名"));
}

std::vector<PartyRow> OrderStore::loadEmployees() {
    return loadParties(QStringLiteral("社員マスタ"), QStringLiteral("社員コード"), QStringLiteral("氏名"));
}

// Lines left behind by a deleted order keep their number taken, so a new order never inherits them.
qint64 OrderStore::nextOrderNo() {
    // Takes the higher of the two tables' largest 受注No and adds one, using 0 for an empty table:
    // headers up to 5 and stray lines up to 7 give 8, and two empty tables give 1.
    return db_
        .scalar(QStringLiteral("SELECT MAX(COALESCE((SELECT MAX(\"受注No\") FROM \"受注データ\"), 0), "
                               "COALESCE((SELECT MAX(\"受注No\") FROM \"受注個別データ\"), 0)) + 1"))
        .toLongLong();
}

// The outer MAX with 0 makes the first number 1, both for an empty table and when every stored
// number is negative.
qint64 OrderStore::nextLineNo() {
    return db_
        .scalar(QStringLiteral("SELECT MAX(COALESCE(MAX(\"個別No\"), 0), 0) + 1 FROM \"受注個別データ\""))
        .toLongLong();
}

std::int32_t OrderStore::createPendingOrder(const QString& clientCode, const QString& employeeCode,
                                            const QVariant& dated, const std::vector<HeldOrder>& left) {
    db::Transaction tx(db_);
    // Before a new number is reserved, the reservations in left are dropped, but only those
    // pendingRow still sees as empty; a held number that was saved meanwhile is kept.
    for (const HeldOrder& l : left)
        if (const std::optional<qint64> row = pendingRow(l.orderNo, l.since))
            db_.execute(QStringLiteral("DELETE FROM \"受注データ\" WHERE rowid = ?"), {*row});
    const qint64 no = nextOrderNo();
    // Checked before the insert, so no header with an out-of-range number is written, and the
    // throw skips tx.commit().
    if (no > kLastNo) throw OrderSaveError(OrderSaveError::NumbersUsedUp, QStringLiteral("受注No"));
    // The header starts with default amounts, the given date, paid date 0 and a blank cancel mark,
    // which is the state pendingRow later tests for.
    db_.execute(QStringLiteral(
                    "INSERT INTO \"受注データ\" (\"受注No\", \"顧客コード\", \"社員コード\", \"定価金額\", "
                    "\"仕切値\", \"原価\", \"販売金額\", \"消費税額\", \"送料\", \"受注日付\", \"入金日\", "
                    "\"キャンセル\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {no, clientCode, employeeCode, money({}), money({}), money({}), money({}), money({}),
                 money({}), dated, 0.0, QStringLiteral(" ")});
    tx.commit();
    return std::int32_t(no);
}

// Rows are found by their keys and then written by their row ids, so that a damaged index cannot lead a
// write to another order or goods (db::KeyedRows).
std::optional<qint64> OrderStore::pendingRow(std::int32_t orderNo, std::optional<double> since) {
    // A number of zero or below never names a pending order.
    if (orderNo <= 0)
        return std::nullopt;
    const std::optional<qint64> row = db::rowWithKey(db_, core::kOrderTable, core::kOrderNoField, orderNo);
    // An order that already has lines counts as saved, not pending.
    if (!row || !db::rowsWithKey(db_, core::kOrderLineTable, core::kOrderNoField, orderNo).empty())
        return std::nullopt;
    // Yields 1 only when the sale amount and shipping are both 0 and, if since is given, the order
    // date equals it; since is bound twice because a NULL makes the date test pass, so nullopt
    // skips it.
    const QVariant empty =
        db_.scalar(QStringLiteral("SELECT \"販売金額\" = 0 AND \"送料\" = 0 AND "
                                  "(? IS NULL OR \"受注日付\" = ?) FROM \"受注データ\" WHERE rowid = ?"),
                   {since ? QVariant(*since) : QVariant(), since ? QVariant(*since) : QVariant(), *row});
    // Any result other than 1, including NULL, counts as not pending.
    return empty.toLongLong() == 1 ? row : std::nullopt;
}

bool OrderStore::deletePendingOrder(std::int32_t orderNo, std::optional<double> since) {
    // Only a row that still holds nothing: never a committed order that happens to carry the number.
    db::Transaction tx(db_);
    const std::optional<qint64> row = pendingRow(orderNo, since);
    // Returns without committing when the row is no longer pending.
    if (!row)
        return false;
    db_.execute(QStringLiteral("DELETE FROM \"受注データ\" WHERE rowid = ?"), {*row});
    tx.commit();
    return true;
}

// Clears each header whose client is the reserved client code, except number 0 and rows matching
// core::kNotPendingOrder; both constants are joined into the SQL text.
void OrderStore::deleteEveryPendingOrder() {
    db::Transaction tx(db_);
    // Found through the client code's index: nothing pending costs one look, whatever the file holds.
    db_.execute(QStringLiteral("DELETE FROM \"受注データ\" WHERE rowid IN (SELECT o.rowid FROM \"受注データ\" AS o "
                               "WHERE o.\"顧客コード\" = ") +
                core::kReservedClientCode + QStringLiteral(" AND o.\"受注No\" <> 0 AND NOT ") +
                core::kNotPendingOrder + QLatin1Char(')'));
    tx.commit();
}

// The key indexes that saveOrder relies on: headers and lines by order number, goods by code.
std::vector<db::KeyField> orderKeyFields() {
    return {{core::kOrderTable, core::kOrderNoField},
            {core::kOrderLineTable, core::kOrderNoField},
            {core::kGoodsTable, core::kGoodsCodeField}};
}

void OrderStore::saveOrder(const OrderToSave& o) {
    // Every index is checked before the transaction starts.
    for (const auto& [table, field] : orderKeyFields())
        db::checkKeyIndex(db_, table, field);
    db::Transaction tx(db_);
    // The number must still hold our own pending row: a row deleted elsewhere whose number was taken again
    // by another order must not be overwritten.
    const std::optional<qint64> orderRow = pendingRow(o.orderNo, o.pendingSince);
    if (!orderRow)
        throw OrderSaveError(OrderSaveError::PendingOrderGone, QString::number(o.orderNo));
    const auto lineCount =
        std::count_if(o.lines.begin(), o.lines.end(), [](const auto& l) { return l.qty > 0; });
    // Lines take consecutive numbers from nextLineNo: with 41 and three lines of positive quantity
    // they get 41, 42 and 43, and the check compares 41 + 3 - 1 = 43 with kLastNo; with no such
    // lines lineNo is 0 and the check sees -1.
    qint64 lineNo = lineCount == 0 ? 0 : nextLineNo();
    if (lineNo + lineCount - 1 > kLastNo)
        throw OrderSaveError(OrderSaveError::NumbersUsedUp, QStringLiteral("個別No"));
    // One lookup object serves every line of the loop.
    db::KeyLookup goodsByCode(db_, core::kGoodsTable, core::kGoodsCodeField);
    for (const OrderLineToSave& l : o.lines) {
        // Lines with zero or negative quantity are neither stored nor taken from stock.
        if (l.qty <= 0)
            continue;
        db_.execute(QStringLiteral("INSERT INTO \"受注個別データ\" (\"個別No\", \"受注No\", \"商品コード\", \"個数\", "
                                   "\"個別販売価格\", \"個別原価\", \"個別仕切値\", \"個別定価\", \"キャンセル\", "
                                   "\"個別消費税\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {lineNo, o.orderNo, l.goodsCode, l.qty, money(l.salePrice), money(l.cost), money(l.wholesale),
                     money(l.listPrice), QStringLiteral(" "), money(l.lineTax)});
        ++lineNo;
        const std::optional<qint64> goods = goodsByCode.row(l.goodsCode);
        // A goods code that no longer has a row aborts the save after its line was inserted but
        // before tx.commit().
        if (!goods)
            throw OrderSaveError(OrderSaveError::GoodsGone, l.goodsCode);
        db_.execute(QStringLiteral("UPDATE \"商品マスタ\" SET \"在庫量\" = \"在庫量\" - ? WHERE rowid = ?"),
                    {l.qty, *goods});
    }
    const OrderTotals& t = o.totals;
    // Written through the row id pendingRow found; this also sets the paid date to 0 and the
    // cancel mark to blank and overwrites the client and employee codes.
    db_.execute(
        QStringLiteral("UPDATE \"受注データ\" SET \"定価金額\" = ?, \"仕切値\" = ?, \"販売金額\" = ?, \"消費税額\" = ?, "
                       "\"送料\" = ?, \"原価\" = ?, \"受注日付\" = ?, \"入金日\" = ?, \"キャンセル\" = ?, "
                       "\"顧客コード\" = ?, \"社員コード\" = ? WHERE rowid = ?"),
        {money(t.list), money(t.wholesale), money(t.sale), money(t.tax), money(t.shipping), money(t.cost), o.date,
         0.0, QStringLiteral(" "), o.clientCode, o.employeeCode, *orderRow});
    tx.commit();
}

} // namespace orders
