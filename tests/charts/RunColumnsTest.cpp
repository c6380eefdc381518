/*
 * Checks that RunColumns holds the values of a ResultTable by column and gives them back
 * unchanged. A table of numbered cells is turned into columns, read both directly and through the
 * table built back from them, and compared with the source bit by bit. A second test covers a
 * chosen subset of columns, a column number out of range and an empty table.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "charts/RunColumns.h"
#include "core/ResultTable.h"

namespace gentrans {
namespace {

// Compared as integers, because == fails for two identical NaN and takes -0.0 for 0.0.
std::uint64_t bitsOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

ResultTable numberedTable(std::size_t rows, std::size_t columns) {
    ResultTable table(rows, columns);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            // Row 4, column 17 holds 4017; cells stay distinct below 1000 columns.
            table(r, c) = 1000.0 * static_cast<double>(r) + static_cast<double>(c);
        }
    }
    return table;
}

// Small tables live on the heap, a sweep run's (16 MB) in mapped huge pages: both read back.
TEST(RunColumns, ColumnsAndTableReadBackBitForBit) {
    for (const std::size_t rows : {std::size_t{1}, std::size_t{3}, std::size_t{300}, std::size_t{100'001}}) {
        ResultTable table = numberedTable(rows, 20);
        // The three special values sit in different columns, so even with a single row none
        // overwrites another.
        table(rows - 1, 3) = -0.0;
        table(rows / 2, 19) = std::numeric_limits<double>::quiet_NaN();
        table(0, 7) = -std::numeric_limits<double>::infinity();
        const RunColumns columns(table);
        ASSERT_EQ(columns.rowCount(), rows);
        ASSERT_EQ(columns.columnCount(), 20u);
        const ResultTable back = columns.table();
        ASSERT_EQ(back.rowCount(), rows);
        ASSERT_EQ(back.columnCount(), 20u);
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t c = 0; c < 20; ++c) {
                ASSERT_EQ(bitsOf(columns.column(c)[r]), bitsOf(table(r, c))) << rows << " rows, " << r << ", " << c;
                ASSERT_EQ(bitsOf(back(r, c)), bitsOf(table(r, c))) << rows << " rows, " << r << ", " << c;
            }
        }
    }
}

TEST(RunColumns, ChosenColumnsInTheOrderGiven) {
    const ResultTable table = numberedTable(5, 20);
    const RunColumns columns(table, {0, 17, 2});
    ASSERT_EQ(columns.columnCount(), 3u);
    EXPECT_EQ(columns.column(1)[4], 4017.0);
    EXPECT_EQ(columns.column(2)[0], 2.0);
    EXPECT_THROW(RunColumns(table, {0, 20}), std::out_of_range);

    // The braces matter: with parentheses this line would declare a function.
    const RunColumns empty{ResultTable()};
    EXPECT_EQ(empty.rowCount(), 0u);
    EXPECT_TRUE(empty.table().empty());
}

}  // namespace
}  // namespace gentrans
