// The pages of a company file as they lie, read through the engine's own file of it: what a page no tree
// reaches holds, and which tree a damaged page belongs to, for the judge of damage.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <map>
#include <set>
#include <vector>

struct sqlite3;
struct sqlite3_file;

namespace db {

class FilePages {
  public:
    explicit FilePages(sqlite3* db);

    quint32 count() const { return count_; }
    // Page no as the file holds it (past its end: zeros); empty when the disk failed the read, whose result
    // code error() then gives.
    QByteArray page(quint32 no);
    int error() const { return error_; }

    // What a page no tree reaches holds: nothing (zeros, a page of the free list, a leaf without cells), or
    // rows, index entries, or other content (a row's overflow, a tree's inner page) lost from their tree.
    enum class Held { Nothing, TableRows, IndexEntries, Content };
    Held held(const QByteArray& page) const;
    // The number of values of the first record a leaf of a table or a page of an index holds; 0 if none.
    static int firstRecordValues(const QByteArray& page);

    // The root of the tree each of pages belongs to, as far as a walk down from roots reaches it.
    std::map<quint32, quint32> rootsOf(const std::set<quint32>& pages, const std::vector<quint32>& roots);

  private:
    sqlite3_file* file_ = nullptr;
    int size_ = 0;
    int usable_ = 0;
    quint32 count_ = 0;
    int error_ = 0;
};

} // namespace db
