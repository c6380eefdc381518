#include "model/ParameterTable.h"

#include <gtest/gtest.h>

namespace gentrans {
namespace {

TEST(ParameterTable, StartsWithSixtyColumnsTwoRowsAndEmptyCells) {
    ParameterTable table;
    EXPECT_EQ(table.columnCount(), 60);
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.cell(59, 1), "");
    table.writeGeneratorHeaders();
    EXPECT_EQ(table.cell(0, 0), "Name");
    EXPECT_EQ(table.cell(16, 0), "16. Us");
    EXPECT_EQ(table.cell(30, 0), "model type");
    EXPECT_EQ(table.cell(59, 0), "wzb stat");
}

TEST(ParameterTable, SmallerCountsHideButKeepTexts) {
    ParameterTable table;
    table.setCell(40, 1, "  infinity");
    table.setCell(3, 2, "check");
    table.setColumnCount(6);
    table.setRowCount(2);
    EXPECT_EQ(table.columnCount(), 6);
    table.setColumnCount(60);
    table.setRowCount(3);
    EXPECT_EQ(table.cell(40, 1), "  infinity");
    EXPECT_EQ(table.cell(3, 2), "check");
}

TEST(ParameterTable, CountsBelowOneBecomeOne) {
    ParameterTable table;
    table.setColumnCount(-5);
    EXPECT_EQ(table.columnCount(), 1);
    table.setRowCount(0);
    EXPECT_EQ(table.rowCount(), 1);
}

}  // namespace
}  // namespace gentrans
