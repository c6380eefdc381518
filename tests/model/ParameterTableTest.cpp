#include "model/ParameterTable.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Error.h"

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

// A line end or any other control character in a cell would shift a saved file's lines: no
// text with one gets in, whatever writes it, and the cell keeps its text.
TEST(ParameterTable, RefusesControlCharactersAndKeepsTheCell) {
    ParameterTable table;
    table.setCell(0, 1, "DO_22");
    for (const std::string& text : {std::string("a\nb"), std::string("\r"), std::string("nul\0!", 5),
                                    std::string("\x7f"), std::string("end\x1b")}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(table.setCell(0, 1, text), Error);
        EXPECT_EQ(table.cell(0, 1), "DO_22");
    }
    try {
        table.setCell(37, 0, "LD\x01");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Column 37: a parameter text holds no control character, not \\x01 at character 3");
    }
    // Letters beyond ASCII, blanks and tabs keep to their line.
    table.setCell(0, 1,
                  "  \xc5\x81\xc3\xb3"
                  "d\xc5\xba\t1,5e+3 ");
    EXPECT_EQ(table.cell(0, 1),
              "  \xc5\x81\xc3\xb3"
              "d\xc5\xba\t1,5e+3 ");
}

}  // namespace
}  // namespace gentrans
