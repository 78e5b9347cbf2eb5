/*
 * Fills and queries one column of FrmtTables at a time. load reads tokens from the layout text
 * with FrmtNextToken into 1-based rows, then gives the column a new generation and caches, for
 * each section kind, its first row and where that section ends. copyColumn takes all of one
 * column's cells and cached values from another table. scan is the linear lookup used for kinds
 * outside the cache.
 */
#include "reports/TokenTables.h"

#include "reports/Layout.h"
#include "text/Cp932.h"

#include <atomic>

namespace reports {

const FormatPattern& FrmtTables::noPattern() {
    static const FormatPattern none;
    return none;
}

void FrmtTables::load(const QString& text, int count, int column) {
    if (column < 1 || column > kColumns)
        return;
    if (!cells_)
        cells_ = std::make_unique<std::array<std::array<Cell, kRows + 1>, kColumns + 1>>();
    auto& cells = (*cells_)[size_t(column)];
    // A negative count loads nothing, and anything over kRows is capped at 300.
    const int rows = std::clamp(count, 0, kRows);
    int pos = 1;
    QString sval;
    int nval = 0;
    int row = 0;
    for (bool first = true; row < rows; first = false) {
        const int kind = FrmtNextToken(text, first, pos, sval, nval);
        // An empty line (a layout file whose first line is empty) is not a token of the layout.
        if (kind == kTokEmptyLine)
            continue;
        // The row is incremented before storing, so row 0 keeps its defaults.
        Cell& c = cells[size_t(++row)];
        c.kind = kind;
        if (kind == kTokHeaderText || kind == kTokFormat) {
            c.str = sval;
            c.cells = text::displayWidth(sval);
            c.pattern = kind == kTokFormat ? std::make_shared<FormatPattern>(sval) : nullptr;
        } else if (kind >= kTokMaxLine && kind <= kTokSpace) {
            c.num = nval;
        }
        // The end or error token is kept as the last row before the loop stops.
        if (kind == kTokEnd || kind == kTokError)
            break;
    }
    loaded_[size_t(column)] = row;
    // The counter is shared by every table, so no two loads get the same generation, and 0 means
    // never loaded.
    static std::atomic<std::uint64_t> loads{0};
    generation_[size_t(column)] = ++loads;
    for (int kind = 0; kind < kSectionKinds; ++kind) {
        const int first = scan(kind, column);
        int end = first + 1;
        // For example, a section found at row 3 with the next marker at row 7 gives end 7; with no
        // later marker, end is one past the last row.
        while (end <= row && !isSectionMarker(this->kind(end, column)))
            ++end;
        first_[size_t(column)][size_t(kind)] = std::int16_t(first);
        end_[size_t(column)][size_t(kind)] = std::int16_t(end);
    }
}

void FrmtTables::copyColumn(const FrmtTables& from, int column) {
    if (column < 1 || column > kColumns || !from.cells_)
        return;
    if (!cells_)
        cells_ = std::make_unique<std::array<std::array<Cell, kRows + 1>, kColumns + 1>>();
    (*cells_)[size_t(column)] = (*from.cells_)[size_t(column)];
    loaded_[size_t(column)] = from.loaded_[size_t(column)];
    first_[size_t(column)] = from.first_[size_t(column)];
    end_[size_t(column)] = from.end_[size_t(column)];
    generation_[size_t(column)] = from.generation_[size_t(column)];
}

int FrmtTables::scan(int kind, int column) const {
    for (int row = 1; row <= rows(column); ++row)
        if (this->kind(row, column) == kind)
            return row;
    return 0;
}

} // namespace reports
