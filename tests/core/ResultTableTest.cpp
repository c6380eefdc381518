#include "core/ResultTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/Error.h"

namespace gentrans {
namespace {

constexpr std::size_t RowWidth = 20;

// Rows whose entries no address space holds fail with the count, not with std::bad_alloc or a
// product that wraps around to a small block.
TEST(ResultTable, TableBeyondMemoryNamesTheRowsItNeeded) {
    for (std::size_t rows : {SIZE_MAX, SIZE_MAX / 20 + 1, std::size_t{1} << 60}) {
        try {
            ResultTable table(rows, RowWidth);
            ADD_FAILURE() << rows;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), "Not enough memory for a result table of " + std::to_string(rows) + " rows");
        }
    }
    const ResultTable table(5001, RowWidth);
    EXPECT_EQ(table.rowCount(), 5001u);
}

}  // namespace
}  // namespace gentrans
