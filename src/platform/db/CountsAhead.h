// The counts of key indexes a file's first keyed writes make (KeyedRows), made ahead as soon as the file is
// opened, on a thread and a connection of their own: the user's first save then costs what the next does. A
// write that comes before they are done waits for them, and a window that lets its events run meanwhile
// (WaitYield) stays painted.
#pragma once

#include "os/ThreadScoped.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace db {

class Database;

using KeyField = std::pair<QString, QString>; // table, field

// Starts counting the indexes of these fields of the file at path (what passed is known to every
// connection, Database::passedBefore), after the counts of another file are stopped.
void countAhead(const QString& path, std::vector<KeyField> keys);
// Stops the counts (their file is being closed) and waits for their thread. Never throws.
void stopCountsAhead();
// Whether a count is still being made ahead for the file at path.
bool countingAhead(const QString& path);

// While the count named check of db's file is being made ahead, waits until it is over, made or not (the
// caller then finds it passed, or counts itself). On a thread with a WaitYield outside any transaction, the
// yield runs every few milliseconds meanwhile.
void waitForCountAhead(Database& db, const QString& check);

// Installed for the thread while it lives (os::ThreadScoped): what a wait for work made ahead runs
// meanwhile, such as a window's events without the user's input. A wait inside the yield waits plainly.
class WaitYield : public os::ThreadScoped<WaitYield> {
  public:
    explicit WaitYield(std::function<void()> yield);

    // Runs the thread's yield; false when there is none to run here.
    static bool yieldNow();

  private:
    std::function<void()> yield_;
    bool yielding_ = false;
};

} // namespace db
