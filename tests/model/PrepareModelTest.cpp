/*
 * Checks how PrepareModel turns the texts in row 1 of a parameter table into numbers in the
 * simulation state, and for the linear generator into matrices shown as text grids. The derivative
 * kind and the table's column count are set before any cell is read, cells are then read in column
 * order, and matrices come last. An error therefore leaves the earlier steps' results in place,
 * which several tests rely on. ApplyDataControl is checked for showing the parsed numbers in row
 * 2.
 */
#include "model/PrepareModel.h"

#include <gtest/gtest.h>

#include "core/Error.h"
#include "model/DataSets.h"

namespace gentrans {
namespace {

// GoogleTest builds a new fixture for each test, so state and table carry nothing over.
class PrepareModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        table.writeGeneratorHeaders();
        LoadDataSet(table, 1);
    }
    static PreparationOptions options(ProblemType type) {
        PreparationOptions o;
        o.problemType = type;
        return o;
    }
    std::vector<std::string> gridRow(int grid, int row) const {
        const auto& r = state.matrixGrids[grid][row];
        return {r[0], r[1], r[2], r[3]};
    }
    SimulationState state;
    ParameterTable table;
};

// Grids 2 and 3 are the inverses of grids 0 and 1. First row times first column: 2,619 * 5,549 -
// 2,48 * 1,6453 - 2,48 * 3,8115 is about 1. The texts are rounded and use a decimal comma.
TEST_F(PrepareModelTest, LinearDataSetOneShowsKnownGrids) {
    PrepareModel(state, table, options(ProblemType::LinearGenerator));
    EXPECT_EQ(state.currentDerivative, DerivativeKind::LinearGenerator);
    EXPECT_EQ(state.ModelConstants.modelType, 2);
    using Row = std::vector<std::string>;
    // clang-format off
    const Row expected[4][4] = {
        {{"2,619", "2,48", "2,48", "0"}, {"2,48", "2,619", "2,48", "0"}, {"2,48", "2,48", "2,54", "0"}, {"0", "0", "0", "1"}},
        {{"2,619", "2,48", "2,48", "0"}, {"2,48", "2,812", "2,48", "0"}, {"2,48", "2,48", "2,592", "0"}, {"0", "0", "0", "1"}},
        {{"5,549", "-1,6453", "-3,8115", "0"}, {"-1,6453", "5,549", "-3,8115", "0"}, {"-3,8115", "-3,8115", "7,8367", "0"}, {"0", "0", "0", "1"}},
        {{"4,5452", "-1,1091", "-3,2876", "0"}, {"-1,1091", "2,5477", "-1,3765", "0"}, {"-3,2876", "-1,3765", "4,8484", "0"}, {"0", "0", "0", "1"}},
    };
    // clang-format on
    for (int g = 0; g < 4; ++g)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(gridRow(g, i), expected[g][i]) << "SG" << g + 1 << " row " << i;
    // The text is accepted but stored as 0, not as a floating point infinity.
    EXPECT_EQ(state.ParameterValues[40], 0.0);  // "  infinity"
    EXPECT_EQ(state.ParameterValues[2], 230e6);
}

TEST_F(PrepareModelTest, RlcFailsOnNameAfterCuttingTable) {
    // A marker value: still 7 afterwards, it shows that the failed read of column 0 stored
    // nothing.
    state.ParameterValues[0] = 7.0;
    try {
        PrepareModel(state, table, options(ProblemType::RlcCircuit));
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "'  DO_22' is not a valid floating point value");
    }
    EXPECT_EQ(state.currentDerivative, DerivativeKind::Rlc);
    EXPECT_EQ(table.columnCount(), 6);
    EXPECT_EQ(table.cell(0, 0), "  U=");
    EXPECT_EQ(table.cell(5, 0), "  I0=");
    EXPECT_EQ(state.ParameterValues[0], 7.0);

    // A generator brings the hidden columns back, the RLC headers stay.
    table.setCell(0, 1, "name");
    PrepareModel(state, table, options(ProblemType::NonlinearGenerator));
    EXPECT_EQ(table.columnCount(), 60);
    EXPECT_EQ(table.cell(0, 0), "  U=");
    // The six RLC headers cover columns 0 to 5, so column 6 is the first to keep its generator
    // header.
    EXPECT_EQ(table.cell(6, 0), "fn");
    EXPECT_EQ(table.cell(40, 1), "  infinity");
}

TEST_F(PrepareModelTest, UnreadableCellStopsAtThatColumn) {
    // Cells take a decimal comma, so a decimal point makes the text unreadable.
    table.setCell(31, 1, "2.48");
    // Column 32 comes after the bad cell; the marker must survive, while column 30 has already
    // been read as 2.
    state.ParameterValues[32] = -1.0;
    EXPECT_THROW(PrepareModel(state, table, options(ProblemType::LinearGenerator)), Error);
    EXPECT_EQ(state.ParameterValues[30], 2.0);
    EXPECT_EQ(state.ParameterValues[32], -1.0);
    EXPECT_EQ(state.ModelConstants.Lad, 0.0);
    table.setCell(31, 1, "");
    EXPECT_THROW(PrepareModel(state, table, options(ProblemType::LinearGenerator)), Error);
}

TEST_F(PrepareModelTest, SingularMatrixIsReportedAfterShowingIt) {
    // Zeros here turn the first grid's top row to zeros and leave LD without an inverse. The grid
    // is filled before the inversion fails, so the user can still see the matrix.
    for (int c : {31, 32, 33, 35, 37}) table.setCell(c, 1, "0");
    try {
        PrepareModel(state, table, options(ProblemType::LinearGenerator));
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Inductance matrix LD is singular");
    }
    EXPECT_EQ(gridRow(0, 0), (std::vector<std::string>{"0", "0", "0", "0"}));
    EXPECT_TRUE(state.LD_1.empty());
}

TEST_F(PrepareModelTest, NonlinearCopiesDqOptionAndLeavesMatrices) {
    PreparationOptions o = options(ProblemType::NonlinearGenerator);
    o.dqSameNonlinearity = false;
    o.separateWork = true;
    PrepareModel(state, table, o);
    EXPECT_FALSE(state.ModelConstants.dqSameNonlinearity);
    EXPECT_TRUE(state.ModelConstants.separateWork);
    // The nonlinear model computes no inverse and fills no grid, so both keep their initial empty
    // state.
    EXPECT_TRUE(state.LD_1.empty());
    EXPECT_EQ(state.matrixGrids[0][0][0], "");
}

TEST_F(PrepareModelTest, DataControlShowsParsedValuesInThirdRow) {
    ApplyDataControl(state, table, options(ProblemType::LinearGenerator), true);
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.cell(1, 2), "270000000");
    // Column 40 holds "  infinity" and so shows its stored value, 0.
    for (int c : {40, 41, 49, 50}) EXPECT_EQ(table.cell(c, 2), "0");
    EXPECT_EQ(table.cell(0, 2), "0");
    ApplyDataControl(state, table, options(ProblemType::LinearGenerator), false);
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.cell(1, 2), "270000000") << "hidden, not cleared";

    // The RLC circuit reads column 0 as a number, so the name there must be replaced before the
    // call can succeed.
    for (int c = 0; c < 6; ++c) table.setCell(c, 1, std::to_string(c + 1));
    ApplyDataControl(state, table, options(ProblemType::RlcCircuit), true);
    EXPECT_EQ(table.columnCount(), 6);
    EXPECT_EQ(table.cell(0, 2), "1");
    EXPECT_EQ(table.cell(5, 2), "6");
}

}  // namespace
}  // namespace gentrans
