// The journal a write killed half way leaves beside a database, as the benches plant it.
#pragma once

#include <QString>

namespace benchgen {

// A hot journal holding the root page of 受注データ as it is now: playing it back leaves the file whole, but
// the engine plays it back and Varnox checks the file. False when it could not be written.
bool plantHotJournal(const QString& db);

} // namespace benchgen
