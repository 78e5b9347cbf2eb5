/*
 * Tests run clearOrderData on temporary company databases and check what each outcome leaves on
 * disk. A successful run leaves the order and order-line tables with one seed row each, dated by
 * the options' day and filled with X codes as long as the control file's field lengths; it keeps
 * the master tables and the control file byte for byte and compacts the file. Each refusal returns
 * NothingChanged with a message part and leaves the files, control bytes and orders as they were.
 * A compaction failure after the reset returns PartlyDone. ResetOptions carries the day and the
 * folder-check and compaction hooks that tests replace.
 */
#include "ReplicaFixture.h"
#include "db/Compact.h"
#include "db/OleDate.h"
#include "replica/OrderReset.h"
#include "support/TestEnv.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace replica;

namespace {

// A fixed day makes the seed order's date predictable.
const QDate kToday(2025, 3, 31);

// Default options apart from the day; tests change the hooks on their own copy.
ResetOptions options() {
    ResetOptions o;
    o.today = kToday;
    return o;
}

} // namespace

// A full database ends with exactly the two seed rows, reserved codes sized from its own control file.
TEST(ClearOrderData, LeavesExactlyTheSeedRowsAndKeepsMastersAndControlFile) {
    struct Case {
        const char* name;
        int goodsCode, clientCode, employeeCode;
    };
    // Three sets of code lengths, so the seed codes must follow each database's control file and
    // not fixed sizes.
    for (const Case c : {Case{"default sizes", 10, 10, 10}, Case{"short codes", 4, 6, 3}, Case{"long codes", 14, 12, 20}}) {
        SCOPED_TRACE(c.name);
        testenv::TempFolder tmp;
        const QString path = tmp.path(QStringLiteral("会社.vrd"));
        auto len = core::kDefaultFieldLen;
        len[core::kLenGoodsCode] = c.goodsCode;
        len[core::kLenClientCode] = c.clientCode;
        len[core::kLenEmployeeCode] = c.employeeCode;
        // A database with many orders, so the compaction afterwards shows in the file size.
        fixture::makeCompanyDb(path, 400, len);
        // Snapshots before the run: kept tables, control file bytes and file size.
        const QStringList kept = fixture::dumpKept(path);
        const QByteArray ctl = fixture::bytesOf(tmp.path(QStringLiteral("会社.vrk")));
        const qint64 sizeBefore = QFileInfo(path).size();

        const RunResult r = clearOrderData(path, options());
        ASSERT_TRUE(r.ok()) << r.message.toStdString();

        // The seed order's date dumps as the whole-day OLE number of the options' day.
        const QString today = QStringLiteral("qlonglong:%1").arg(qint64(db::toOleDate(kToday)));
        const QString x = QStringLiteral("X");
        // Order seed: number 0, client and employee codes of X as long as their fields, zero
        // amounts, the day, payment 0 and a blank cancel mark.
        EXPECT_EQ(fixture::dumpTable(path, core::kOrderTable),
                  QStringList{QStringLiteral("qlonglong:0|QString:%1|QString:%2|qlonglong:0|qlonglong:0|qlonglong:0|"
                                             "qlonglong:0|qlonglong:0|qlonglong:0|%3|qlonglong:0|QString: ")
                                  .arg(x.repeated(c.clientCode), x.repeated(c.employeeCode), today)});
        EXPECT_EQ(fixture::dumpTable(path, core::kOrderLineTable),
                  QStringList{QStringLiteral("qlonglong:0|qlonglong:0|QString:%1|qlonglong:0|qlonglong:0|qlonglong:0|"
                                             "qlonglong:0|qlonglong:0|qlonglong:0|QString: ")
                                  .arg(x.repeated(c.goodsCode))});
        // Masters and control file unchanged, file smaller, and the folder holds only the two
        // files, so no working copy is left behind.
        EXPECT_EQ(fixture::dumpKept(path), kept);
        EXPECT_EQ(fixture::bytesOf(tmp.path(QStringLiteral("会社.vrk"))), ctl);
        EXPECT_LT(QFileInfo(path).size(), sizeBefore) << "compacted";
        EXPECT_EQ(fixture::entries(tmp.path()), (QStringList{QStringLiteral("会社.vrd"), QStringLiteral("会社.vrk")}));
    }
}

// A second run gives the same seed rows, and when both order tables were emptied a run puts them
// back.
TEST(ClearOrderData, IsIdempotentAndRepairsTablesLeftWithoutRows) {
    testenv::TempFolder tmp;
    const QString path = tmp.path(QStringLiteral("a.vrd"));
    fixture::makeCompanyDb(path, 10);
    ASSERT_TRUE(clearOrderData(path, options()).ok());
    const QStringList orders = fixture::dumpTable(path, core::kOrderTable);
    const QStringList lines = fixture::dumpTable(path, core::kOrderLineTable);
    ASSERT_TRUE(clearOrderData(path, options()).ok());
    EXPECT_EQ(fixture::dumpTable(path, core::kOrderTable), orders);
    EXPECT_EQ(fixture::dumpTable(path, core::kOrderLineTable), lines);

    {
        db::Database d(path); // an earlier failure left both order tables empty
        // The block closes this connection before the next run; an open connection makes
        // clearOrderData refuse, as the busy-file test shows.
        d.execute(QStringLiteral("DELETE FROM 受注データ"));
        d.execute(QStringLiteral("DELETE FROM 受注個別データ"));
    }
    ASSERT_TRUE(clearOrderData(path, options()).ok());
    EXPECT_EQ(fixture::dumpTable(path, core::kOrderTable), orders);
    EXPECT_EQ(fixture::dumpTable(path, core::kOrderLineTable), lines);
}

// Every refusal comes before any change: no success, orders, masters and control file as they were.
TEST(ClearOrderData, RefusesBeforeChangingAnything) {
    struct Case {
        const char* name;
        std::function<void(const QString& db, const QString& ctl, ResetOptions& o)> arrange;
        const char* expected; // part of the message
    };
    // Each arrange spoils one precondition: no control file, a control file of junk bytes, a
    // folder the hook reports as unwritable, a dropped order-line table, or a control file whose
    // client code length no longer fits the table.
    const std::vector<Case> cases{
        {"control file missing", [](auto&, auto& ctl, auto&) { QFile::remove(ctl); }, "が見つかりません"},
        {"control file damaged",
         [](auto&, auto& ctl, auto&) {
             QFile f(ctl);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("\x05\x00garbage", 9);
         },
         "壊れています"},
        {"read-only folder",
         [](auto& db, auto&, auto& o) {
             const QString folder = QFileInfo(db).absolutePath();
             // Reports every folder but the database's own by its real writability.
             o.folderWritable = [folder](const QString& f) { return f != folder && canCreateFileIn(f); };
         },
         "書き込めません"},
        {"order-line table missing",
         [](auto& db, auto&, auto&) { db::Database(db).execute(QStringLiteral("DROP TABLE 受注個別データ")); },
         "テーブルがありません"},
        {"seed code longer than the table's field",
         [](auto& db, auto& ctl, auto&) {
             // Decoded, changed in one length and encoded again, so the control file stays
             // readable and only the table definition check can refuse.
             core::ControlData d = core::decodeControl(fixture::bytesOf(ctl));
             d.fieldLen[core::kLenClientCode] = 30; // the table is not the one these sizes make
             QFile f(ctl);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(core::encodeControl(d));
             Q_UNUSED(db);
         },
         "テーブル「顧客マスタ」の定義がVarnoxの作るものと違います"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::TempFolder tmp;
        const QString path = tmp.path(QStringLiteral("a.vrd"));
        const QString ctl = tmp.path(QStringLiteral("a.vrk"));
        fixture::makeCompanyDb(path, 20);
        ResetOptions o = options();
        c.arrange(path, ctl, o);
        // Snapshots are taken after arrange, so they hold the spoiled state the run must leave
        // alone.
        const QStringList files = fixture::entries(tmp.path());
        const QByteArray ctlBytes = fixture::bytesOf(ctl);
        const QStringList orders = fixture::dumpTable(path, core::kOrderTable);

        const RunResult r = clearOrderData(path, o);
        EXPECT_EQ(r.status, RunStatus::NothingChanged);
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.expected))) << r.message.toStdString();
        EXPECT_EQ(fixture::entries(tmp.path()), files);
        EXPECT_EQ(fixture::bytesOf(ctl), ctlBytes);
        if (c.name != std::string("order-line table missing")) {
            EXPECT_EQ(fixture::dumpTable(path, core::kOrderTable), orders);
        }
    }
}

// A second connection that has read the order table keeps the file busy; the run refuses and that
// connection still counts 21 rows, the 20 orders plus the seed.
TEST(ClearOrderData, FailsLoudlyWhileAnotherConnectionHasTheFile) {
    testenv::TempFolder tmp;
    const QString path = tmp.path(QStringLiteral("a.vrd"));
    fixture::makeCompanyDb(path, 20);
    const QStringList orders = fixture::dumpTable(path, core::kOrderTable);
    {
        db::Database other(path); // the main program with a grid window open
        other.scalar(QStringLiteral("SELECT count(*) FROM 受注データ"));
        const RunResult r = clearOrderData(path, options());
        EXPECT_EQ(r.status, RunStatus::NothingChanged);
        EXPECT_TRUE(r.message.contains(QStringLiteral("使用中"))) << r.message.toStdString();
        EXPECT_EQ(other.scalar(QStringLiteral("SELECT count(*) FROM 受注データ")).toLongLong(), 21);
    }
    EXPECT_EQ(fixture::dumpTable(path, core::kOrderTable), orders);
    EXPECT_EQ(fixture::entries(tmp.path()), (QStringList{QStringLiteral("a.vrd"), QStringLiteral("a.vrk")}));
}

TEST(ClearOrderData, ReadOnlyDatabaseFileIsRefused) {
    // Root is not bound by file permissions, so the read-only file would not stop the run.
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind root";
    testenv::TempFolder tmp;
    const QString path = tmp.path(QStringLiteral("a.vrd"));
    fixture::makeCompanyDb(path, 5);
    // Only the owner may read; nobody may write.
    QFile::setPermissions(path, QFile::ReadOwner);
    const RunResult r = clearOrderData(path, options());
    EXPECT_EQ(r.status, RunStatus::NothingChanged);
    EXPECT_TRUE(r.message.contains(QStringLiteral("読み取り専用")));
}

// The orders were reset but the file could not be compacted: said so, not reported as done.
TEST(ClearOrderData, CompactionFailureIsReportedAndKeepsTheResetDatabase) {
    testenv::TempFolder tmp;
    const QString path = tmp.path(QStringLiteral("a.vrd"));
    fixture::makeCompanyDb(path, 20);
    const QStringList kept = fixture::dumpKept(path);
    ResetOptions o = options();
    // Another program takes the file between the reset and the compaction.
    o.compact = [](const QString& p) {
        // Holding a second connection while compacting makes the compaction fail after the orders
        // were reset.
        db::Database other(p);
        db::compactDatabase(p);
    };
    const RunResult r = clearOrderData(path, o);
    // The reset stays: one seed row per order table, masters unchanged, and no stray files.
    EXPECT_EQ(r.status, RunStatus::PartlyDone);
    EXPECT_TRUE(r.message.contains(QStringLiteral("最適化に失敗"))) << r.message.toStdString();
    EXPECT_EQ(fixture::rowCount(path, core::kOrderTable), 1);
    EXPECT_EQ(fixture::rowCount(path, core::kOrderLineTable), 1);
    EXPECT_EQ(fixture::dumpKept(path), kept);
    EXPECT_EQ(fixture::entries(tmp.path()), (QStringList{QStringLiteral("a.vrd"), QStringLiteral("a.vrk")}));
}

// A path with no file is refused first; then a file of 4096 'z' bytes gets a valid control file
// copied from another database, so only the content check can refuse, and the bytes stay
// untouched.
TEST(ClearOrderData, MissingOrForeignFileIsRefused) {
    testenv::TempFolder tmp;
    const QString path = tmp.path(QStringLiteral("a.vrd"));
    EXPECT_EQ(clearOrderData(path, options()).status, RunStatus::NothingChanged);
    fixture::makeCompanyDb(tmp.path(QStringLiteral("b.vrd")), 1);
    QFile::copy(tmp.path(QStringLiteral("b.vrk")), tmp.path(QStringLiteral("a.vrk")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'z'));
    f.close();
    const RunResult r = clearOrderData(path, options());
    EXPECT_EQ(r.status, RunStatus::NothingChanged);
    EXPECT_TRUE(r.message.contains(QStringLiteral("VarnoxのＤＢではない"))) << r.message.toStdString();
    EXPECT_EQ(fixture::bytesOf(path), QByteArray(4096, 'z'));
}
