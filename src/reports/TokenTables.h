// The token tables: one column per report kind, loaded from the report's layout text before every
// build and walked by the renderers. FORMAT patterns are compiled as they are loaded.
#pragma once

#include "reports/Format.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

namespace reports {

class FrmtTables {
public:
    static constexpr int kRows = 300;
    static constexpr int kColumns = 15;

    // Rows and columns count from 1, as the layout lines do.
    int kind(int row, int column) const { return cell(row, column).kind; }
    const QString& str(int row, int column) const { return cell(row, column).str; }
    // The half-width cells of a heading's text.
    int cells(int row, int column) const { return cell(row, column).cells; }
    std::int32_t num(int row, int column) const { return cell(row, column).num; }
    const FormatPattern& pattern(int row, int column) const {
        const auto& p = cell(row, column).pattern;
        return p ? *p : noPattern();
    }
    // Rows loaded into the column by the last load.
    int rows(int column) const { return loaded_[size_t(column)]; }
    // The first row of the kind in the column, 0 for none; a section's (kTokCommon to kTokMaxLine) found
    // at the load, since every record drawn looks its section up.
    int firstRow(int kind, int column) const {
        return kind >= 0 && kind < kSectionKinds ? first_[size_t(column)][size_t(kind)] : scan(kind, column);
    }
    // The row after the first section of the kind: the next section marker's, or one past the last row.
    int sectionEnd(int kind, int column) const { return end_[size_t(column)][size_t(kind)]; }

    // Fills the column from text: the first count tokens that are not empty lines, at most kRows.
    void load(const QString& text, int count, int column);
    // Tells the loads apart: a column loaded again, here or in another table, never has the same.
    std::uint64_t generation(int column) const { return generation_[size_t(column)]; }
    // Makes the column what it is in from.
    void copyColumn(const FrmtTables& from, int column);

private:
    static const FormatPattern& noPattern();
    static constexpr int kSectionKinds = 8;
    int scan(int kind, int column) const;

    struct Cell {
        int kind = 0;
        QString str;
        int cells = 0;
        std::int32_t num = 0;
        std::shared_ptr<const FormatPattern> pattern; // none: the empty pattern
    };
    const Cell& cell(int row, int column) const {
        static const Cell none;
        return cells_ ? (*cells_)[size_t(column)][size_t(row)] : none;
    }

    // Made by the first load, so that tables nothing is loaded into cost nothing and two tables trade
    // their cells at once.
    std::unique_ptr<std::array<std::array<Cell, kRows + 1>, kColumns + 1>> cells_;
    std::array<int, kColumns + 1> loaded_{};
    std::array<std::array<std::int16_t, kSectionKinds>, kColumns + 1> first_{};
    std::array<std::array<std::int16_t, kSectionKinds>, kColumns + 1> end_{};
    std::array<std::uint64_t, kColumns + 1> generation_{};
};

} // namespace reports
