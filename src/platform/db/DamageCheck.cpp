#include "db/DamageCheck.h"

#include "db/CheckWatch.h"
#include "db/DbError.h"
#include "db/SideFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>
#include <sqlite3.h>

namespace db {

namespace {

// The engine's check, stepped to its end: every row it gives (the findings of the trees come as one row of
// lines), and the engine's result code. The one place the check runs, so that a stop can reach it.
// A check the thread's watcher stopped ends as SQLITE_INTERRUPT.
int runCheck(sqlite3* db, const char* sql, QStringList& rows) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        rc = sqlite3_extended_errcode(db);
    } else if (!CheckWatch::run(db, [&] {
                   while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                       rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
                   if (rc != SQLITE_DONE) rc = sqlite3_extended_errcode(db); // before the finalize resets it
               })) {
        rc = SQLITE_INTERRUPT;
    }
    sqlite3_finalize(st);
    return rc;
}

// The table an index, or a tree's root page, belongs to; "" when none does.
QString tableOf(sqlite3* db, const char* sql, const QVariant& key) {
    sqlite3_stmt* st = nullptr;
    QString table;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        if (key.typeId() == QMetaType::LongLong) {
            sqlite3_bind_int64(st, 1, key.toLongLong());
        } else {
            const QByteArray name = key.toString().toUtf8();
            sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(st) == SQLITE_ROW)
            table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return table;
}

struct Findings {
    bool tables = false;  // a finding beyond the indexes
    bool indexes = false; // an index that disagrees with its table
    QStringList named;    // the tables concerned, as far as the findings tell
};

Findings weigh(sqlite3* db, const QStringList& rows) {
    static const QRegularExpression unused(QStringLiteral("^Page \\d+:? (?:is )?never used$"));
    static const QRegularExpression index(QStringLiteral("(?:from|in) index (.+)$"));
    static const QRegularExpression tree(QStringLiteral("^On (?:tree )?page (\\d+) "));
    static const QRegularExpression column(QStringLiteral("^(?:\\w+ value in |CHECK constraint failed in )([^.]+)"));
    Findings f;
    const auto name = [&](const QString& table) {
        if (!table.isEmpty() && !f.named.contains(table)) f.named << table;
    };
    for (const QString& row : rows)
        for (const QString& line : row.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line == QLatin1String("ok") || line.startsWith(QLatin1String("*** ")) || unused.match(line).hasMatch())
                continue; // a page no table uses loses nothing
            if (const QRegularExpressionMatch m = index.match(line); m.hasMatch()) {
                f.indexes = true;
                name(tableOf(db, "SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?", m.captured(1)));
                continue;
            }
            f.tables = true;
            if (const QRegularExpressionMatch m = tree.match(line); m.hasMatch())
                name(tableOf(db, "SELECT tbl_name FROM sqlite_master WHERE rootpage = ?", m.captured(1).toLongLong()));
            else if (const QRegularExpressionMatch c = column.match(line); c.hasMatch())
                name(c.captured(1));
        }
    return f;
}

} // namespace

void refuseDamagedFile(sqlite3* db, const QString& path) {
    const char* engineName = sqlite3_db_filename(db, "main");
    const QString file = path.isEmpty() && engineName ? QString::fromUtf8(engineName) : path;
    const char* sql =
        QFileInfo(file).size() <= kWholeCheckBytes ? "PRAGMA integrity_check(100)" : "PRAGMA quick_check(100)";
    QStringList rows;
    const int rc = runCheck(db, sql, rows);
    const int primary = rc & 0xff;
    Findings f;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        f.tables = true; // the check itself met pages it could not walk
    else if (primary == SQLITE_INTERRUPT) {
        // Stopped after a journal was played back, nothing would check the file again: the mark makes the
        // next opener, of any program, check it first.
        markDamaged(file);
        throw DbError(ErrorKind::Stopped, QStringLiteral("the check of the database was stopped: ") + file);
    } else if (rc != SQLITE_DONE)
        throwSqlite(rc, sqlite3_errmsg(db)); // could not check: busy, a read error, a journal in the way
    else
        f = weigh(db, rows);
    if (!f.tables && !f.indexes) {
        unmarkDamaged(file);
        return;
    }
    // Indexes alone are checked by every program's own writes through them (KeyedRows); damaged tables
    // refuse the file to every program that opens it.
    if (f.tables) markDamaged(file);
    QStringList named;
    for (const QString& t : f.named)
        named << QStringLiteral("テーブル「%1」").arg(t);
    throw DbError(f.tables ? ErrorKind::Corrupt : ErrorKind::Damaged, named.join(QStringLiteral("、")), file);
}

} // namespace db
