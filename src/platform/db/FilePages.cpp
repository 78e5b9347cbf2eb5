#include "db/FilePages.h"

#include <deque>
#include <sqlite3.h>

namespace db {

namespace {

// The kinds of a b-tree page, as its first byte says.
constexpr char kIndexInner = 2, kTableInner = 5, kIndexLeaf = 10, kTableLeaf = 13;

quint32 be32(const QByteArray& p, int at) {
    if (at < 0 || at + 4 > p.size()) return 0;
    const auto* b = reinterpret_cast<const uchar*>(p.constData()) + at;
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3];
}
int be16(const QByteArray& p, int at) {
    return at >= 0 && at + 2 <= p.size() ? (uchar(p[at]) << 8 | uchar(p[at + 1])) : 0;
}

// One of the engine's variable-length numbers at `at`, moving `at` past it; false where the page ends first.
bool varint(const QByteArray& p, int& at, quint64& v) {
    v = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= p.size()) return false;
        const uchar b = uchar(p[at++]);
        if (i == 8) {
            v = v << 8 | b;
            return true;
        }
        v = v << 7 | (b & 0x7f);
        if (!(b & 0x80)) return true;
    }
    return true;
}

int pragmaInt(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    int value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return value;
}

// Where a b-tree page's own header starts: past the file's header on the first page.
int headerAt(quint32 no) {
    return no == 1 ? 100 : 0;
}

bool inner(char kind) {
    return kind == kIndexInner || kind == kTableInner;
}

} // namespace

FilePages::FilePages(sqlite3* db) {
    sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file_);
    size_ = pragmaInt(db, "PRAGMA page_size");
    count_ = quint32(pragmaInt(db, "PRAGMA page_count"));
    usable_ = size_;
    const QByteArray first = page(1);
    if (first.size() > 20) usable_ = size_ - uchar(first[20]); // bytes each page keeps for extensions
}

QByteArray FilePages::page(quint32 no) {
    error_ = SQLITE_OK;
    if (!file_ || !file_->pMethods || size_ <= 0 || no == 0) return {};
    QByteArray p(size_, '\0');
    const int rc = file_->pMethods->xRead(file_, p.data(), size_, sqlite3_int64(no - 1) * size_);
    if (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ) return p; // a short read comes filled with zeros
    error_ = rc;
    return {};
}

FilePages::Held FilePages::held(const QByteArray& p) const {
    if (p.count('\0') == p.size()) return Held::Nothing;
    const char kind = p[0];
    const int cells = be16(p, 3);
    if ((kind == kTableLeaf || kind == kIndexLeaf) && cells == 0) return Held::Nothing;
    // A trunk of the free list: the next trunk, then the leaves it lists, every one a page of the file.
    const quint32 leaves = be32(p, 4);
    if (be32(p, 0) <= count_ && leaves <= quint32(usable_ / 4 - 2)) {
        bool listed = true;
        for (quint32 i = 0; i < leaves && listed; ++i) {
            const quint32 leaf = be32(p, 8 + 4 * int(i));
            listed = leaf >= 2 && leaf <= count_;
        }
        if (listed) return Held::Nothing;
    }
    if (kind == kTableLeaf || kind == kTableInner) return Held::TableRows;
    if (kind == kIndexLeaf || kind == kIndexInner) return Held::IndexEntries;
    return Held::Content;
}

int FilePages::firstRecordValues(const QByteArray& p) {
    const char kind = p.isEmpty() ? 0 : p[0];
    if (kind != kTableLeaf && kind != kIndexLeaf && kind != kIndexInner) return 0;
    if (be16(p, 3) == 0) return 0;
    int at = be16(p, inner(kind) ? 12 : 8);
    if (at <= 0) return 0;
    if (kind == kIndexInner) at += 4; // the child's page number
    quint64 v = 0;
    if (!varint(p, at, v)) return 0;                       // the payload's size
    if (kind == kTableLeaf && !varint(p, at, v)) return 0; // the row's number
    const int start = at;
    quint64 headerSize = 0;
    if (!varint(p, at, headerSize) || headerSize > quint64(p.size() - start)) return 0;
    int values = 0;
    while (at < start + int(headerSize)) {
        if (!varint(p, at, v)) return 0;
        ++values;
    }
    return values;
}

std::map<quint32, quint32> FilePages::rootsOf(const std::set<quint32>& pages,
                                              const std::vector<quint32>& roots) {
    std::map<quint32, quint32> found;
    for (const quint32 root : roots)
        if (pages.contains(root)) found[root] = root;
    std::set<quint32> seen; // a damaged tree may lead back into itself, or into another
    for (const quint32 root : roots) {
        std::deque<quint32> todo{root};
        while (!todo.empty() && found.size() < pages.size()) {
            const quint32 no = todo.front();
            todo.pop_front();
            if (no == 0 || no > count_ || !seen.insert(no).second) continue;
            const QByteArray p = page(no);
            const int head = headerAt(no);
            if (p.isEmpty() || !inner(p[head])) continue;
            std::vector<quint32> children;
            for (int i = 0, cells = be16(p, head + 3); i < cells; ++i)
                children.push_back(be32(p, be16(p, head + 12 + 2 * i)));
            children.push_back(be32(p, head + 8)); // the right-most child
            for (const quint32 child : children)
                if (pages.contains(child)) found.emplace(child, root);
            // Leaves all stand at one depth: below the last inner pages only the first child is read.
            const QByteArray first = page(children.front());
            if (!first.isEmpty() && inner(first[headerAt(children.front())]))
                todo.insert(todo.end(), children.begin(), children.end());
        }
    }
    return found;
}

} // namespace db
