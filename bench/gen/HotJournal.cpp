/*
 * Reads the root page number of 受注データ through the engine, copies that page from the file as it is,
 * and writes it beside the database as a journal: a header padded to 512 bytes, the page number,
 * the page and a checksum.
 */
#include "gen/HotJournal.h"

#include <QByteArray>
#include <QFile>
#include <sqlite3.h>

namespace benchgen {

namespace {

QByteArray bigEndian(quint32 v) {
    return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
}

} // namespace

bool plantHotJournal(const QString& db) {
    sqlite3* h = nullptr;
    sqlite3_open_v2(QFile::encodeName(db).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT rootpage FROM sqlite_master WHERE name = '受注データ'", -1, &st, nullptr);
    const quint32 root = sqlite3_step(st) == SQLITE_ROW ? quint32(sqlite3_column_int(st, 0)) : 0;
    sqlite3_finalize(st);
    sqlite3_close(h);
    QFile f(db);
    // Pages are taken as 4096 bytes, numbered from 1, so page 3 starts at byte 8192; a root of 0
    // means the table was not found.
    if (root == 0 || !f.open(QIODevice::ReadOnly) || !f.seek(qint64(root - 1) * 4096)) return false;
    const QByteArray page = f.read(4096);
    quint32 sum = 0;
    // The checksum adds the bytes at offsets 3896, 3696, down to 96.
    for (int i = 4096 - 200; i > 0; i -= 200)
        sum += quint8(page[i]);
    const QByteArray head = QByteArray::fromHex("d9d505f920a163d70000000100000000") +
                            bigEndian(quint32(f.size() / 4096)) + bigEndian(512) + bigEndian(4096);
    QFile j(db + QStringLiteral("-journal"));
    const QByteArray bytes =
        head + QByteArray(512 - head.size(), '\0') + bigEndian(root) + page + bigEndian(sum);
    return j.open(QIODevice::WriteOnly | QIODevice::Truncate) && j.write(bytes) == bytes.size();
}

} // namespace benchgen
