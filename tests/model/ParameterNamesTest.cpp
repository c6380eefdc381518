/*
 * Checks both directions between header cells and column numbers: ParameterName takes a column to
 * its name, ParameterColumn takes a name back and answers -1 for no match, and FindParameter
 * accepts digits or a name and throws UnknownParameter where nothing fits. The suites run over
 * tables of cases on data set 1. Two further tests cut the table to the RLC columns, since the
 * column count decides which numbers are accepted.
 */
#include "model/ParameterNames.h"

#include <gtest/gtest.h>

#include <string>

#include "model/DataSets.h"

namespace gentrans {
namespace {

// Returned by value, so a test that cuts the columns changes only its own table.
ParameterTable dataSet1() {
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, 1);
    return table;
}

struct NameCase {
    int column;
    const char* name;  // empty: the column has no name
};

class ParameterNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ParameterNames, DropNumbersUnitsAndBlanksAndFindTheirColumn) {
    const ParameterTable table = dataSet1();
    const NameCase& c = GetParam();
    EXPECT_EQ(ParameterName(table, c.column), c.name);
    // An empty name cannot be looked up again: FindParameter throws for "", as the cases further
    // down show.
    if (*c.name) {
        EXPECT_EQ(ParameterColumn(table, c.name), c.column);
        EXPECT_EQ(FindParameter(table, c.name), c.column);
    }
}

// The header "37. LD1" loses its number and gives "LD1", while "Name", "model type" and "wzb stat"
// carry no number and are names as they stand.
INSTANTIATE_TEST_SUITE_P(DataSet1, ParameterNames,
                         ::testing::Values(NameCase{0, "Name"}, NameCase{17, "fs"}, NameCase{37, "LD1"},
                                           NameCase{53, "TI"}, NameCase{30, "model type"}, NameCase{9, ""},
                                           NameCase{59, "wzb stat"}));

TEST(ParameterNamesTest, WholeHeadersFindTheirColumnAndReservedOnesNone) {
    const ParameterTable table = dataSet1();
    EXPECT_EQ(ParameterColumn(table, "37. LD1"), 37);
    EXPECT_EQ(ParameterColumn(table, "***"), -1);
    // Names are case-sensitive: "LD1" is found, "ld1" is not.
    EXPECT_EQ(ParameterColumn(table, "ld1"), -1);

    // This table never gets the generator headers, so LD1 has no column to match.
    ParameterTable rlc;
    for (int c = 0; c < RlcColumnCount; ++c) rlc.setCell(c, 0, std::string(RlcHeaders[static_cast<std::size_t>(c)]));
    rlc.setColumnCount(RlcColumnCount);
    EXPECT_EQ(ParameterColumn(rlc, "I0"), 5);
    EXPECT_EQ(ParameterColumn(rlc, "LD1"), -1);
}

// The one rule of the command line and scripts: digits are a column number among the shown
// columns, anything else a name.
struct LookupCase {
    const char* key;
    int column;           // -1: refused
    const char* message;  // of the refusal
    // Applies to refused keys only; cases refused as numbers override it.
    UnknownParameter::Reason reason = UnknownParameter::Reason::Name;
};

class FindParameterTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(FindParameterTest, ReadsDigitsAsNumbersAndAnythingElseAsNames) {
    const ParameterTable table = dataSet1();
    const LookupCase& c = GetParam();
    if (c.column >= 0) {
        EXPECT_EQ(FindParameter(table, c.key), c.column);
        return;
    }
    try {
        FindParameter(table, c.key);
        // Reached only if nothing was thrown, since a returned column is wrong for these keys.
        ADD_FAILURE() << "found";
    } catch (const UnknownParameter& e) {
        EXPECT_EQ(e.message(), c.message);
        EXPECT_EQ(e.reason, c.reason);
    }
}

using Reason = UnknownParameter::Reason;
// A leading zero changes nothing, so "037" is 37. The long digit string exceeds 64 bits, yet is
// refused as a number with its digits intact. "-1" is not all digits, so it counts as a name.
INSTANTIATE_TEST_SUITE_P(DataSet1, FindParameterTest,
                         ::testing::Values(LookupCase{"37", 37, ""}, LookupCase{"037", 37, ""}, LookupCase{"0", 0, ""},
                                           LookupCase{"59", 59, ""}, LookupCase{"LD1", 37, ""},
                                           LookupCase{"37. LD1", 37, ""},
                                           LookupCase{"60", -1, "Column 60 is not between 0 and 59", Reason::Number},
                                           LookupCase{"99999999999999999999999", -1,
                                                      "Column 99999999999999999999999 is not between 0 and 59",
                                                      Reason::Number},
                                           LookupCase{"-1", -1, "No parameter is named '-1'"},
                                           LookupCase{"nope", -1, "No parameter is named 'nope'"},
                                           LookupCase{"", -1, "No parameter is named ''"},
                                           LookupCase{"***", -1, "No parameter is named '***'"}));

TEST(FindParameterTest, NumbersStayAmongTheShownColumns) {
    ParameterTable table = dataSet1();
    EXPECT_EQ(FindParameter(table, 59LL), 59);
    // As an integer, -1 is refused too, with no text to be read as a name.
    EXPECT_THROW(FindParameter(table, -1LL), UnknownParameter);
    table.setColumnCount(RlcColumnCount);  // the generator's columns stay stored but hidden
    EXPECT_EQ(FindParameter(table, 5LL), 5);
    try {
        FindParameter(table, "37");
        ADD_FAILURE() << "a hidden column was found";
    } catch (const UnknownParameter& e) {
        // The upper limit in the message follows the shown column count, 6 - 1 = 5.
        EXPECT_EQ(e.message(), "Column 37 is not between 0 and 5");
    }
}

}  // namespace
}  // namespace gentrans
