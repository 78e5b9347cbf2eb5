// The one judge of a company file's damage, for Varnox and VarnoxReplica alike: the engine's check is run
// and its findings weighed. Damaged tables are marked beside the file, so that every program opening the
// file later, of any user, checks it again before it reads anything.
#pragma once

#include <QString>

struct sqlite3;

namespace db {

// Up to this size a file gets the engine's whole check (every index against its table as well); a larger
// one its quick check, which reads every page once.
constexpr long long kWholeCheckBytes = 64LL * 1024 * 1024;

// Runs the engine's check on the file db has open (path: the file as the user named it, by default as the
// engine names it) and weighs every finding, however many, one at a time:
// - nothing is lost (no finding, or only pages no tree reaches that hold nothing: zeros, the free list's,
//   a leaf without cells): returns, and a mark of damage beside the file goes;
// - only indexes disagree with their tables: throws DbError(Damaged), the indexes may be made again;
// - any other finding (a tree, a page two tables share, the free list, a value against its rule, a value
//   held twice under a unique index, rows or entries on pages no tree reaches): throws DbError(Corrupt).
// Both name the tables concerned in the detail (Japanese, or ""), the tables of a page found wrong below its
// root too; rows no tree reaches are said on a second line of it. Corrupt leaves the mark beside the file.
// A check that could not run or finish throws its own cause (Busy, Io where the disk failed one of its
// reads, …): the file was not judged, nothing is marked, and the next check runs it again. One the thread's
// watcher stopped (CheckWatch) throws DbError(Stopped) and leaves the mark, so that the next opener checks
// the file before using it.
void refuseDamagedFile(sqlite3* db, const QString& path = {});

} // namespace db
