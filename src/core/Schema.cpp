/*
 * Defines the five company tables from the field sizes of the control file, the reserved seed row
 * each holds, and the wording of a schema that differs from them. The table definitions feed both
 * creation and the schema test, so a table is made and later checked against the same description.
 * CreateNewDatabase makes the empty file; each Create…Table then opens its own connection and
 * makes one table and its seed row in one transaction. CreateCompanyTables runs them in order, so
 * a failure part-way leaves the earlier tables in place and makes none of the later ones.
 */
#include "core/Schema.h"

#include "db/SchemaCheck.h"
#include "db/Transaction.h"

#include <QHash>
#include <functional>
#include <memory>

namespace core {

using db::FieldType;
using Len = std::array<std::int32_t, kFieldLenCount>;

namespace {

// These two sizes are fixed here, not read from the size array; the goods seed row fills the
// category with 20 'X'.
constexpr int kCancelLen = 1;
constexpr int kCategoryLen = 20;

// Only text fields carry a size; the other types pass 0. longF alone lets the caller make the
// field optional, and money fields are always required.
db::FieldDef longF(const char* n, bool req = true) { return {QString::fromUtf8(n), FieldType::Long, 0, req}; }
db::FieldDef money(const char* n) { return {QString::fromUtf8(n), FieldType::Currency, 0, true}; }
db::FieldDef textF(const char* n, int size, bool req = true) { return {QString::fromUtf8(n), FieldType::Text, size, req}; }

// Index helpers: the primary key is always named "主キー", the others take the name of their field;
// the helpers differ only in that name and their first two flags.
db::IndexDef primary(const char* field) { return {QStringLiteral("主キー"), QString::fromUtf8(field), true, true, true}; }
db::IndexDef unique(const char* field) { return {QString::fromUtf8(field), QString::fromUtf8(field), false, true, true}; }
db::IndexDef plain(const char* field) { return {QString::fromUtf8(field), QString::fromUtf8(field), false, false, true}; }

// One "?" per field in the definition's order, so values must list exactly as many entries in that
// same order; table and column names go through quoteIdent.
void insertRow(db::Database& db, const db::TableDef& def, const db::Params& values) {
    QStringList cols, marks;
    for (const auto& f : def.fields) {
        cols << db::Database::quoteIdent(f.name);
        marks << QStringLiteral("?");
    }
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(db::Database::quoteIdent(def.name), cols.join(QStringLiteral(", ")),
                        marks.join(QStringLiteral(", "))),
               values);
}

// A default db::Currency in a QVariant, for every money column of the seed rows.
QVariant zeroMoney() { return QVariant::fromValue(db::Currency()); }

// Create the table, then its seed row, in one transaction so a failure leaves no half-made table.
void createWithSeed(const AppState& s, const db::TableDef& def,
                    const std::function<void(db::Database&)>& seed) {
    // The connection belongs to this call alone and closes when it returns; commit comes only
    // after the seed row is in.
    db::Database db(s.gDbPath);
    db::Transaction tx(db);
    db.createTable(def);
    seed(db);
    tx.commit();
}

} // namespace

// Code and name sizes come from len, the category's from kCategoryLen; tax rate is a Single.
// Unique on the code, plain indexes on the name and category.
db::TableDef goodsTableDef(const Len& len) {
    return {kGoodsTable,
            {longF("商品No"), textF("商品コード", len[kLenGoodsCode]), textF("商品名", len[kLenGoodsName]),
             money("個別定価"), money("個別仕切値"), money("個別原価"),
             {QStringLiteral("消費税率"), FieldType::Single, 0, true}, longF("在庫量"), longF("在庫発注点"),
             textF("商品カテゴリ", kCategoryLen)},
            {primary("商品No"), unique("商品コード"), plain("商品名"), plain("商品カテゴリ")}};
}

// FAX and E-Mail are the only optional client fields; the others are required.
db::TableDef clientTableDef(const Len& len) {
    return {kClientTable,
            {longF("顧客No"), textF("顧客コード", len[kLenClientCode]), textF("顧客名", len[kLenClientName]),
             textF("〒", len[kLenZip]), textF("住所", len[kLenAddress]), textF("TEL", len[kLenTel]),
             textF("FAX", len[kLenFax], false), textF("E-Mail", len[kLenMail], false)},
            {primary("顧客No"), unique("顧客コード"), plain("顧客名"), plain("〒"), plain("TEL")}};
}

db::TableDef employeeTableDef(const Len& len) {
    return {kEmployeeTable,
            {longF("社員No"), textF("社員コード", len[kLenEmployeeCode]), textF("氏名", len[kLenEmployeeName])},
            {primary("社員No"), unique("社員コード"), plain("氏名")}};
}

// The payment date and the cancel mark are optional; the order date is required.
db::TableDef orderTableDef(const Len& len) {
    return {kOrderTable,
            {longF("受注No"), textF("顧客コード", len[kLenClientCode]), textF("社員コード", len[kLenEmployeeCode]),
             money("定価金額"), money("仕切値"), money("原価"), money("販売金額"), money("消費税額"), money("送料"),
             {QStringLiteral("受注日付"), FieldType::Date, 0, true}, {QStringLiteral("入金日"), FieldType::Date, 0, false},
             textF("キャンセル", kCancelLen, false)},
            {primary("受注No"), plain("顧客コード"), plain("社員コード"), plain("受注日付")}};
}

// Each line refers to its order by 受注No and to goods by code, both indexed.
db::TableDef orderLineTableDef(const Len& len) {
    return {kOrderLineTable,
            {longF("個別No"), longF("受注No"), textF("商品コード", len[kLenGoodsCode]), longF("個数"), money("個別定価"),
             money("個別仕切値"), money("個別原価"), money("個別販売価格"), money("個別消費税"),
             textF("キャンセル", kCancelLen, false)},
            {primary("個別No"), plain("受注No"), plain("商品コード")}};
}

// Eight keys: the order number in both order tables, goods by code and number, clients and
// employees each by number and code.
std::vector<db::KeyField> savedKeyFields() {
    return {{kOrderTable, kOrderNoField},
            {kOrderLineTable, kOrderNoField},
            {kGoodsTable, kGoodsCodeField},
            {kGoodsTable, QStringLiteral("商品No")},
            {kClientTable, QStringLiteral("顧客No")},
            {kClientTable, QStringLiteral("顧客コード")},
            {kEmployeeTable, QStringLiteral("社員No")},
            {kEmployeeTable, QStringLiteral("社員コード")}};
}

// The order here is the creation order CreateCompanyTables follows.
std::vector<db::TableDef> companyTableDefs(const Len& len) {
    return {goodsTableDef(len), clientTableDef(len), employeeTableDef(len), orderTableDef(len), orderLineTableDef(len)};
}

namespace {

// Whichever of the statistics tables the engine's build makes.
const QString kDropStatistics =
    QStringLiteral("DROP TABLE IF EXISTS sqlite_stat1; DROP TABLE IF EXISTS sqlite_stat4;");

// Object types outside the map are shown by their own name.
QString differenceText(const db::SchemaDifference& diff) {
    static const QHash<QString, QString> kinds{{QStringLiteral("table"), QStringLiteral("テーブル")},
                                               {QStringLiteral("index"), QStringLiteral("インデックス")},
                                               {QStringLiteral("view"), QStringLiteral("ビュー")},
                                               {QStringLiteral("trigger"), QStringLiteral("トリガー")}};
    const QString what = kinds.value(diff.type, diff.type);
    switch (diff.kind) {
    // No difference gives "", which foreignSchemaText passes on as an exactly matching schema.
    case db::SchemaDifference::Kind::None: return {};
    case db::SchemaDifference::Kind::Foreign:
        // The engine's statistics (the sqlite3 tool's ANALYZE) would steer every list's plan; they go with
        // the same tool, and nothing of ours depends on them.
        if (diff.name.startsWith(QLatin1String("sqlite_stat")))
            return QStringLiteral(
                       "Varnoxが作らない%1「%2」があります（sqlite3ツールのANALYZEで作られる統計です）。\n"
                       "sqlite3ツールでこのファイルに「%3」を実行すると、元どおり開けます。")
                .arg(what, diff.name, kDropStatistics);
        return QStringLiteral("Varnoxが作らない%1「%2」があります。").arg(what, diff.name);
    case db::SchemaDifference::Kind::Changed:
        return QStringLiteral("%1「%2」の定義がVarnoxの作るものと違います。").arg(what, diff.name);
    case db::SchemaDifference::Kind::Missing: return QStringLiteral("%1「%2」がありません。").arg(what, diff.name);
    // For an encoding difference diff.name carries the file's encoding, not an object's name.
    case db::SchemaDifference::Kind::Encoding:
        return QStringLiteral("ＤＢの文字コードが%1です。VarnoxはUTF-8のＤＢだけを扱います。").arg(diff.name);
    }
    // Reached only for a value outside the listed kinds.
    return {};
}

} // namespace

// Builds a fresh test on every call, then runs it once.
QString foreignSchemaText(sqlite3* db, const Len& len) {
    return companySchemaTest(len)(db);
}

db::SchemaTest companySchemaTest(const Len& len) {
    // The definitions are captured by value when the test is made; the expected schema is asked of
    // them on each run.
    return [defs = companyTableDefs(len)](sqlite3* d) {
        return differenceText(db::schemaDifference(d, *db::ExpectedSchema::of(defs)));
    };
}

// Values follow goodsTableDef's field order: number 0, reserved code and name, three money
// columns, tax 0.0, stock and reorder point 0, category of 20 'X'.
void insertGoodsSeed(db::Database& db, const AppState& s) {
    const auto& r = s.gReservedCode;
    insertRow(db, goodsTableDef(s.gFieldLen),
              {0, r[kLenGoodsCode], r[kLenGoodsName], zeroMoney(), zeroMoney(), zeroMoney(), 0.0, 0, 0,
               QString(kCategoryLen, QLatin1Char('X'))});
}

// The client seed fills even the optional FAX and mail with their reserved values.
void insertClientSeed(db::Database& db, const AppState& s) {
    const auto& r = s.gReservedCode;
    insertRow(db, clientTableDef(s.gFieldLen),
              {0, r[kLenClientCode], r[kLenClientName], r[kLenZip], r[kLenAddress], r[kLenTel], r[kLenFax], r[kLenMail]});
}

void insertEmployeeSeed(db::Database& db, const AppState& s) {
    const auto& r = s.gReservedCode;
    insertRow(db, employeeTableDef(s.gFieldLen), {0, r[kLenEmployeeCode], r[kLenEmployeeName]});
}

// The cancel mark is one space, matching the length-1 field; paid defaults to a null QVariant.
void insertOrderSeed(db::Database& db, const AppState& s, const QDate& created, const QVariant& paid) {
    const auto& r = s.gReservedCode;
    insertRow(db, orderTableDef(s.gFieldLen),
              {0, r[kLenClientCode], r[kLenEmployeeCode], zeroMoney(), zeroMoney(), zeroMoney(), zeroMoney(),
               zeroMoney(), zeroMoney(), created, paid, QStringLiteral(" ")});
}

// Line number 0 belongs to order 0, with the reserved goods code and count 0.
void insertOrderLineSeed(db::Database& db, const AppState& s) {
    insertRow(db, orderLineTableDef(s.gFieldLen),
              {0, 0, s.gReservedCode[kLenGoodsCode], 0, zeroMoney(), zeroMoney(), zeroMoney(), zeroMoney(),
               zeroMoney(), QStringLiteral(" ")});
}

// The file is made and its connection closed at once; the tables come later, each through its own
// connection.
void CreateNewDatabase(const AppState& s) { db::Database::create(s.gDbPath)->close(); }

void CreateGoodsTable(const AppState& s) {
    createWithSeed(s, goodsTableDef(s.gFieldLen), [&](db::Database& db) { insertGoodsSeed(db, s); });
}
void CreateClientTable(const AppState& s) {
    createWithSeed(s, clientTableDef(s.gFieldLen), [&](db::Database& db) { insertClientSeed(db, s); });
}
void CreateEmployeeTable(const AppState& s) {
    createWithSeed(s, employeeTableDef(s.gFieldLen), [&](db::Database& db) { insertEmployeeSeed(db, s); });
}
void CreateOrderTable(const AppState& s, const QDate& created) {
    createWithSeed(s, orderTableDef(s.gFieldLen), [&](db::Database& db) { insertOrderSeed(db, s, created); });
}
void CreateOrderLineTable(const AppState& s) {
    createWithSeed(s, orderLineTableDef(s.gFieldLen), [&](db::Database& db) { insertOrderLineSeed(db, s); });
}

// Five separate transactions: an exception from one stops the rest, and tables already created
// remain.
void CreateCompanyTables(const AppState& s, const QDate& created) {
    CreateGoodsTable(s);
    CreateClientTable(s);
    CreateEmployeeTable(s);
    CreateOrderTable(s, created);
    CreateOrderLineTable(s);
}

} // namespace core
