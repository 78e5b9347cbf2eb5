#include "db/DamageCheck.h"

#include "db/CheckWatch.h"
#include "db/DbError.h"
#include "db/FilePages.h"
#include "db/SideFiles.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>
#include <QVariant>
#include <climits>
#include <map>
#include <sqlite3.h>

namespace db {

namespace {

// What the check found, weighed line by line as the engine gives them: nothing is kept of a line but what
// the verdict needs, so no number of findings fills memory. Names are looked up once the check is over.
struct Findings {
    bool tables = false;               // a finding beyond the indexes
    bool indexes = false;              // an index that disagrees with its table
    bool lostRows = false;             // a page no tree reaches holds rows or entries
    int failed = SQLITE_OK;            // the disk failed a read of the check: the file was not judged
    qint64 lines = 0;                  // every finding, to see whether the limit stopped the check
    std::vector<quint32> unreached;    // pages no tree reaches, to be looked at
    std::set<quint32> treePages;       // pages of trees found wrong
    QStringList indexNames;            // of indexes found wrong
    QStringList wrongCount;            // indexes whose count of entries differs from their table's rows
    std::map<QString, qint64> missing; // rows of a table found missing from an index, by index
    QStringList named;                 // the tables concerned, as far as the findings tell
    QStringList lostFrom;              // the tables whose rows stand on pages no tree reaches, as they tell
};

void name(QStringList& named, const QString& table) {
    if (!table.isEmpty() && !named.contains(table)) named << table;
}

void weighLine(const QString& line, Findings& f) {
    static const QRegularExpression unused(QStringLiteral("^Page (\\d+):? (?:is )?never used$"));
    static const QRegularExpression failedRead(QStringLiteral("error code=(\\d+)"));
    static const QRegularExpression twice(QStringLiteral("^non-unique entry in index (.+)$"));
    static const QRegularExpression index(QStringLiteral("(?:from|in) index (.+)$"));
    static const QRegularExpression tree(QStringLiteral("^(?:On (?:tree )?page|Tree \\d+ page) (\\d+)"));
    static const QRegularExpression column(
        QStringLiteral("^(?:\\w+ value in |CHECK constraint failed in )([^.]+)"));
    if (line == QLatin1String("ok") || line.startsWith(QLatin1String("*** "))) return;
    ++f.lines;
    if (const QRegularExpressionMatch m = unused.match(line); m.hasMatch()) {
        f.unreached.push_back(m.captured(1).toUInt()); // lost, unless it holds nothing
        return;
    }
    // A page the engine could not get for the disk's error (or for want of memory) is not known damaged.
    if (const QRegularExpressionMatch m = failedRead.match(line); m.hasMatch()) {
        const int code = m.captured(1).toInt();
        if ((code & 0xff) == SQLITE_IOERR || (code & 0xff) == SQLITE_NOMEM) {
            f.failed = code;
            return;
        }
    }
    // A value held twice where a unique index allows it once: the table holds it so, and a new index
    // would refuse it.
    const QRegularExpressionMatch two = twice.match(line);
    if (const QRegularExpressionMatch m = index.match(line); m.hasMatch() && !two.hasMatch()) {
        f.indexes = true;
        if (!f.indexNames.contains(m.captured(1))) f.indexNames << m.captured(1);
        if (line.startsWith(QLatin1String("wrong # of entries")))
            f.wrongCount << m.captured(1);
        else if (line.contains(QLatin1String(" missing from index ")))
            ++f.missing[m.captured(1)];
        return;
    }
    f.tables = true;
    if (two.hasMatch()) {
        if (!f.indexNames.contains(two.captured(1))) f.indexNames << two.captured(1);
    } else if (const QRegularExpressionMatch m = tree.match(line); m.hasMatch()) {
        f.treePages.insert(m.captured(1).toUInt());
    } else if (const QRegularExpressionMatch c = column.match(line); c.hasMatch()) {
        name(f.named, c.captured(1));
    }
}

// The engine's check with at most `limit` findings, stepped to its end, every line weighed into f; and the
// engine's result code. The one place the check runs, so that a stop can reach it. A check the thread's
// watcher stopped ends as SQLITE_INTERRUPT.
int runCheck(sqlite3* db, bool whole, qint64 limit, Findings& f) {
    const QByteArray sql =
        (whole ? "PRAGMA integrity_check(" : "PRAGMA quick_check(") + QByteArray::number(limit) + ')';
    // The findings of the trees come as one value, which the connection's limit of a value (kMaxValueBytes)
    // would drop whole without a word: room for every line the limit lets through, meanwhile.
    const int valueLimit =
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, int(qMin<qint64>(limit * 256 + 4096, 1'000'000'000)));
    const auto restore = qScopeGuard([&] { sqlite3_limit(db, SQLITE_LIMIT_LENGTH, valueLimit); });
    sqlite3_stmt* st = nullptr;
    bool answered = false; // the check gives "ok" or its findings: nothing at all is findings lost
    int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        rc = sqlite3_extended_errcode(db);
    } else if (!CheckWatch::run(db, [&] {
                   while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                       answered = true;
                       const QString row =
                           QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
                       for (const QString& line : row.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                           weighLine(line, f);
                   }
                   if (rc != SQLITE_DONE) rc = sqlite3_extended_errcode(db); // before the finalize resets it
               })) {
        rc = SQLITE_INTERRUPT;
    }
    if (rc == SQLITE_DONE && !answered) f.tables = true;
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
            const QByteArray text = key.toString().toUtf8();
            sqlite3_bind_text(st, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(st) == SQLITE_ROW)
            table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return table;
}

// Every tree of the schema: its root page, its table, and how many values a record of it holds (an index's
// keys and the row's number).
struct Tree {
    quint32 root;
    QString table;
    bool index;
    int values;
};
std::vector<Tree> trees(sqlite3* db) {
    std::vector<Tree> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(
            db,
            "SELECT m.rootpage, m.tbl_name, m.type = 'index', "
            "CASE m.type WHEN 'index' THEN (SELECT count(*) + 1 FROM pragma_index_info(m.name)) "
            "ELSE (SELECT count(*) FROM pragma_table_info(m.name)) END "
            "FROM sqlite_master m WHERE m.rootpage > 0",
            -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            out.push_back({quint32(sqlite3_column_int64(st, 0)),
                           QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                           sqlite3_column_int(st, 2) != 0, sqlite3_column_int(st, 3)});
    sqlite3_finalize(st);
    return out;
}

// The table whose rows (or index entries) a page holds, where only one table's records are of that shape.
QString tableByShape(const std::vector<Tree>& all, const QByteArray& page, bool index) {
    const int values = FilePages::firstRecordValues(page);
    QString table;
    for (const Tree& t : all)
        if (values > 0 && t.index == index && t.values == values) {
            if (!table.isEmpty() && table != t.table) return {};
            table = t.table;
        }
    return table;
}

[[noreturn]] void throwDiskFailed(int code) {
    if ((code & 0xff) == SQLITE_NOMEM)
        throw DbError(ErrorKind::NoMemory, QString::fromUtf8(sqlite3_errstr(code)));
    // As every other read the disk failed is said (see diskFailed).
    throw DbError(ErrorKind::Io, QString::fromUtf8(sqlite3_errstr(SQLITE_IOERR)));
}

qint64 countOf(sqlite3* db, const QByteArray& sql) {
    sqlite3_stmt* st = nullptr;
    qint64 n = -1;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

QByteArray quoted(const QString& name) {
    return '"' + name.toUtf8().replace('"', "\"\"") + '"';
}

// An index holding entries for rows its table no longer has: the table lost them (its root written back
// empty, a leaf lost), and a new index would only hide that. Counted over each tree alone.
bool tableLostRows(sqlite3* db, const QString& index, const QString& table, qint64 missing) {
    const qint64 rows = countOf(db, "SELECT sum(1) FROM " + quoted(table) + " NOT INDEXED");
    const qint64 entries =
        countOf(db, "SELECT sum(1) FROM " + quoted(table) + " INDEXED BY " + quoted(index));
    return rows < 0 || entries < 0 || entries > rows - missing;
}

// Pages no tree reaches that hold something are rows lost from their table; and every finding named.
void lookCloser(sqlite3* db, Findings& f) {
    if (f.unreached.empty() && f.indexNames.isEmpty() && f.treePages.empty()) return;
    FilePages pages(db);
    const std::vector<Tree> all = trees(db);
    for (const quint32 no : f.unreached) {
        const QByteArray p = pages.page(no);
        if (p.isEmpty()) throwDiskFailed(pages.error());
        const FilePages::Held held = pages.held(p);
        if (held == FilePages::Held::Nothing) continue;
        f.tables = f.lostRows = true;
        if (held == FilePages::Held::Content) continue;
        const QString table = tableByShape(all, p, held == FilePages::Held::IndexEntries);
        name(f.named, table);
        name(f.lostFrom, table);
    }
    for (const QString& i : f.indexNames) {
        const QString table =
            tableOf(db, "SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?", i);
        name(f.named, table);
        if (f.wrongCount.contains(i) && tableLostRows(db, i, table, f.missing[i])) f.tables = true;
    }
    if (f.treePages.empty()) return;
    std::vector<quint32> roots;
    for (const Tree& t : all)
        roots.push_back(t.root);
    for (const auto& [page, root] : pages.rootsOf(f.treePages, roots))
        name(f.named, tableOf(db, "SELECT tbl_name FROM sqlite_master WHERE rootpage = ?", qint64(root)));
}

// A read transaction over the check and the looks after it, where the caller holds none: the pages looked
// at are the ones the check walked.
struct ReadHeld {
    sqlite3* db;
    bool own;
    explicit ReadHeld(sqlite3* d)
        : db(d),
          own(sqlite3_get_autocommit(d) && sqlite3_exec(d, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) {
    }
    ~ReadHeld() {
        // Nothing was written: a reader of the caller's under way goes on.
        if (own && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
};

} // namespace

void refuseDamagedFile(sqlite3* db, const QString& path) {
    const char* engineName = sqlite3_db_filename(db, "main");
    const QString file = path.isEmpty() && engineName ? QString::fromUtf8(engineName) : path;
    const bool whole = QFileInfo(file).size() <= kWholeCheckBytes;
    const ReadHeld held(db);
    // Room for a finding on every page and a hundred more: past that only index findings (one a row) can go,
    // which are not kept; a check they fill runs again without a limit, its trees' findings as few as before.
    const qint64 limit = qMax<qint64>(100, qint64(FilePages(db).count()) + 100);
    Findings f;
    int rc = runCheck(db, whole, limit, f);
    if (rc == SQLITE_DONE && f.lines >= limit && !f.tables && !f.failed) {
        f = {};
        rc = runCheck(db, whole, INT_MAX, f);
    }
    const int primary = rc & 0xff;
    if (f.failed) throwDiskFailed(f.failed);
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        f.tables = true; // the check itself met pages it could not walk
    else if (primary == SQLITE_INTERRUPT) {
        // Stopped after a journal was played back, nothing would check the file again: the mark makes the
        // next opener, of any program, check it first.
        markDamaged(file);
        throw DbError(ErrorKind::Stopped, QStringLiteral("the check of the database was stopped: ") + file);
    } else if (rc != SQLITE_DONE)
        throwSqlite(rc, sqlite3_errmsg(db)); // could not check: busy, a read error, a journal in the way
    lookCloser(db, f);
    if (!f.tables && !f.indexes) {
        unmarkDamaged(file);
        return;
    }
    // Indexes alone are checked by every program's own writes through them (KeyedRows); damaged tables
    // refuse the file to every program that opens it.
    if (f.tables) markDamaged(file);
    const auto listed = [](const QStringList& tables) {
        QStringList named;
        for (const QString& t : tables)
            named << QStringLiteral("テーブル「%1」").arg(t);
        return named.join(QStringLiteral("、"));
    };
    // The rows of the second line are said apart: the cure reads out only what the trees reach.
    QString detail = listed(f.named);
    if (f.lostRows)
        detail += QLatin1Char('\n') +
                  (f.lostFrom.isEmpty() ? QStringLiteral("あるテーブル") : listed(f.lostFrom)) +
                  QStringLiteral("の行が、テーブルからたどれないページに残っています。");
    throw DbError(f.tables ? ErrorKind::Corrupt : ErrorKind::Damaged, detail, file);
}

} // namespace db
