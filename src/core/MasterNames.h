// Code -> name look-ups of a master, read once, for lists that show names beside order codes.
#pragma once

#include "db/Database.h"
#include "db/Batches.h"

#include <QString>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace core {

// A text's hash for the look-ups a report makes for each of its rows: Qt's own hash of a QString costs
// twenty times as much here, more than the row's reading.
struct TextHash {
    std::size_t operator()(const QString& s) const {
        return std::hash<std::u16string_view>()(
            std::u16string_view(reinterpret_cast<const char16_t*>(s.constData()), std::size_t(s.size())));
    }
};

// Code -> name.
using CodeNames = std::unordered_map<QString, QString, TextHash>;

// The row's first two columns as code and name, unless the code is there already: the first row with a
// code wins, as a search from the top finds it.
inline void addCodeName(CodeNames& names, const db::Query& q) {
    names.try_emplace(q.toText(0), q.toText(1));
}

// Read in short reads: sql selects code, name and the row id, and ends as db::readInBatches asks.
inline CodeNames loadCodeNames(db::Database& db, const QString& sql) {
    CodeNames names;
    db::readInBatches(db, sql, {}, [&](const db::Query& q) { addCodeName(names, q); });
    return names;
}

// The name, or the prefix and the code when the master has no such row.
inline QString nameOrCode(const CodeNames& names, const QString& code,
                          const QString& prefix = QStringLiteral("Code=")) {
    const auto it = names.find(code);
    return it != names.end() ? it->second : prefix + code;
}

} // namespace core
