// Where a failure points: the cell of the value row, the file's line, and messages that show
// what a garbage file holds without its control bytes.
#include <gtest/gtest.h>

#include "model/DataSets.h"
#include "ui/FailurePlace.h"

namespace gentrans::test {
namespace {

TEST(FailurePlaceTest, MessagesShowControlCharactersAndForeignBytesAsHex) {
    struct Case {
        std::string message;
        QString shown;
    };
    const Case cases[] = {
        {"'abc' is not a valid integer value", "'abc' is not a valid integer value"},
        {"'a\tb\r' x", "'a\\x09b\\x0D' x"},
        {std::string("'\x00\x01\x7F'", 5), "'\\x00\\x01\\x7F'"},
        {"'\xFF\xFE\xC3' x", "'\\xFF\\xFE\\xC3' x"},           // not UTF-8
        {"'rz\xC4\x85\x64'", QString::fromUtf8("'rzą\x64'")},  // UTF-8 stays text
        {"'\xC2\x85'", "'\\xC2\\x85'"},                        // a C1 control
        {"'\xE0\x80\xAF'", "'\\xE0\\x80\\xAF'"},               // overlong
    };
    for (const Case& c : cases) EXPECT_EQ(VisibleMessageText(c.message), c.shown) << c.message;
}

TEST(FailurePlaceTest, UnreadableValuesPointToTheirColumn) {
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, 0);
    table.setCell(5, 1, "0.9");
    table.setCell(31, 1, "0.9");  // the first unreadable cell is the one preparation names

    const auto place = ValueCellOfFailure(table, "'0.9' is not a valid floating point value");
    ASSERT_TRUE(place);
    EXPECT_EQ(place->column, 5);
    EXPECT_EQ(place->description, "Column \"cosfin\" (number 5): use a decimal comma");
    // Only a text that a comma would make a number is told to take one.
    table.setCell(5, 1, "0.9.1");
    const auto notANumber = ValueCellOfFailure(table, "'0.9.1' is not a valid floating point value");
    ASSERT_TRUE(notANumber);
    EXPECT_EQ(notANumber->description, "Column \"cosfin\" (number 5)");

    const auto swept = ValueCellOfFailure(table, "Parameter 37 cannot be varied for this problem type");
    ASSERT_TRUE(swept);
    EXPECT_EQ(swept->description, "Column \"LD1\" (number 37)");

    EXPECT_FALSE(ValueCellOfFailure(table, "Parameter 100 cannot be varied for this problem type"));
    EXPECT_FALSE(ValueCellOfFailure(table, "'7' is not a valid floating point value"));  // no such cell
    EXPECT_FALSE(ValueCellOfFailure(table, "Invalid floating point operation"));
}

TEST(FailurePlaceTest, FileFailuresPointToTheLineTheReadStoppedAt) {
    const auto place = FileLineOfFailure("'x' is not a valid integer value (line 2)", "mine.txt");
    ASSERT_TRUE(place);
    EXPECT_EQ(place->description, "Line 2 of mine.txt");
    EXPECT_EQ(place->column, -1);
    EXPECT_EQ(WithoutFileLine("'x' is not a valid integer value (line 2)"), "'x' is not a valid integer value");
    const auto later = FileLineOfFailure("Read beyond end of file (line 61)", "mine.txt");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->description, "Line 61 of mine.txt");
    EXPECT_FALSE(FileLineOfFailure("Cannot open file /x/mine.txt", "mine.txt"));
    EXPECT_EQ(WithoutFileLine("Cannot open file /x/mine.txt"), "Cannot open file /x/mine.txt");
}

}  // namespace
}  // namespace gentrans::test
