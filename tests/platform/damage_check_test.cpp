// The judge of damage names the table a damaged page belongs to, however far below its root the page lies.
#include "db/DamageCheck.h"
#include "db/DbError.h"
#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

TEST(DamageCheck, NamesTheTableOfAPageBelowItsRoot) {
    testenv::TempFolder dir;
    const QString path = dir.path("d.vrd");
    sqlite3* db = nullptr;
    // t (root page 2) of a few hundred rows over leaves from page 4 on; no index to name it otherwise.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "CREATE TABLE t(a INTEGER PRIMARY KEY, c); CREATE TABLE u(x); INSERT INTO u VALUES (1); "
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                     "INSERT INTO t(c) SELECT printf('%0100d', i) FROM n",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    QFile f(path); // the cells of page 6 pointing past its end
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(5 * 4096 + 8) &&
                f.write(QByteArray::fromHex("ffffff00")) == 4);
    f.close();
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    try {
        db::refuseDamagedFile(db, path);
        ADD_FAILURE() << "passed";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), db::ErrorKind::Corrupt);
        EXPECT_EQ(e.detail(), QStringLiteral("テーブル「t」"));
    }
    sqlite3_close(db);
}
