#include "viewers/ListStore.h"

#include "core/Schema.h"

namespace viewers {

namespace {

// On the orders named o; the lines joined to them share some of their field names.
QString orderCondition(OrderSet set) {
    const QString base = QStringLiteral("o.受注No <> 0 AND ") + core::kNotPendingOrder;
    switch (set) {
    case OrderSet::All: return base;
    // An order whose payment date was cleared in the order grid holds Null: unpaid, as it shows.
    case OrderSet::Paid: return base + QStringLiteral(" AND IFNULL(o.入金日, 0) <> 0");
    case OrderSet::Unpaid: return base + QStringLiteral(" AND IFNULL(o.入金日, 0) = 0");
    case OrderSet::Cancelled: return base + QStringLiteral(" AND o.キャンセル = 'X'");
    case OrderSet::Client: return base + QStringLiteral(" AND o.顧客コード = ?");
    case OrderSet::Employee: return base + QStringLiteral(" AND o.社員コード = ?");
    case OrderSet::One: return base + QStringLiteral(" AND o.受注No = ?");
    }
    return base;
}

db::Params orderParams(OrderSet set, const QString& code, std::int32_t orderNo) {
    db::Params p;
    if (set == OrderSet::Client || set == OrderSet::Employee)
        p << code;
    else if (set == OrderSet::One)
        p << orderNo;
    return p;
}

} // namespace

// Every list is read in short steps by its key (db::Database::queryInSteps), so no save waits for a whole
// list; each step reads whole rows, each row once.
db::Query ListStore::inSteps(const QString& sqlBeforeKey, const QString& key, const db::Params& params,
                             const QString& group) {
    return db_->queryInSteps(sqlBeforeKey + QStringLiteral(" AND %1 > ? ORDER BY %1").arg(key), params, {key},
                             group);
}

ListStore::ListStore(const QString& dbPath) : db_(dbPath) {}

db::Query ListStore::goods(const QString& reservedCode) {
    return inSteps(QStringLiteral("SELECT * FROM 商品マスタ WHERE 商品コード <> ?"), QStringLiteral("商品No"),
                   {reservedCode});
}

db::Query ListStore::clients(const QString& reservedCode) {
    return inSteps(QStringLiteral("SELECT * FROM 顧客マスタ WHERE 顧客コード <> ?"), QStringLiteral("顧客No"),
                   {reservedCode});
}

db::Query ListStore::employees(const QString& reservedCode) {
    return inSteps(QStringLiteral("SELECT * FROM 社員マスタ WHERE 社員コード <> ?"), QStringLiteral("社員No"),
                   {reservedCode});
}

db::Query ListStore::orders(OrderSet set, const QString& code, std::int32_t orderNo) {
    return inSteps(QStringLiteral("SELECT * FROM 受注データ AS o WHERE ") + orderCondition(set),
                   QStringLiteral("受注No"), orderParams(set, code, orderNo));
}

// The lines of an order in one step, as one save left them (they follow each other as 契約 numbers them).
db::Query ListStore::orderLines() {
    return inSteps(QStringLiteral("SELECT * FROM 受注個別データ WHERE 受注No <> 0"), QStringLiteral("個別No"), {},
                   QStringLiteral("受注No"));
}

// One statement for the orders and their lines: a look-up of each order's lines by a statement of its own
// cost more than the rows it read.
db::Query ListStore::ordersWithLines(OrderSet set, const QString& code, std::int32_t orderNo,
                                     const QString& columns) {
    return db_->queryInSteps(
        QStringLiteral("SELECT ") +
            (columns.isEmpty() ? QStringLiteral("o.*, l.rowid AS 明細, l.*") : columns) +
            QStringLiteral(
                " FROM 受注データ AS o LEFT JOIN 受注個別データ AS l ON l.受注No = o.受注No WHERE ") +
            orderCondition(set) + QStringLiteral(" AND o.受注No > ? ORDER BY o.受注No, l.個別No"),
        orderParams(set, code, orderNo), {QStringLiteral("受注No")}, QStringLiteral("受注No"));
}

qint64 ListStore::rowCount(ListTable table) {
    const char* sql = "SELECT COUNT(*) FROM 受注データ";
    switch (table) {
    case ListTable::Goods:
        sql = "SELECT COUNT(*) FROM 商品マスタ";
        break;
    case ListTable::Clients:
        sql = "SELECT COUNT(*) FROM 顧客マスタ";
        break;
    case ListTable::Employees:
        sql = "SELECT COUNT(*) FROM 社員マスタ";
        break;
    case ListTable::Orders:
        break;
    case ListTable::Lines:
        sql = "SELECT COUNT(*) FROM 受注個別データ";
        break;
    }
    return db_->scalar(QString::fromUtf8(sql)).toLongLong();
}

// The first row with the code, as a search from the top finds it.
db::Query ListStore::clientName() {
    return db_->query(QStringLiteral("SELECT 顧客名 FROM 顧客マスタ WHERE 顧客コード = ? ORDER BY 顧客No LIMIT 1"),
                      {QString()});
}

db::Query ListStore::goodsName() {
    return db_->query(QStringLiteral("SELECT 商品名 FROM 商品マスタ WHERE 商品コード = ? ORDER BY 商品No LIMIT 1"),
                      {QString()});
}

db::Query ListStore::clientNames() {
    return inSteps(
        QStringLiteral("SELECT 顧客コード, 顧客名, 顧客No FROM 顧客マスタ WHERE 顧客コード IS NOT NULL"),
        QStringLiteral("顧客No"), {});
}

db::Query ListStore::goodsNames() {
    return inSteps(
        QStringLiteral("SELECT 商品コード, 商品名, 商品No FROM 商品マスタ WHERE 商品コード IS NOT NULL"),
        QStringLiteral("商品No"), {});
}

} // namespace viewers
