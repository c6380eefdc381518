/*
 * Checks the general solver and the fixed-size 4x4 inverse. The right-hand side is mostly the
 * identity, so the solution is the inverse of the matrix. Failures must return a status together
 * with a zeroed result, and the two solvers, like the two index bases, must agree exactly.
 */
#include "core/SolveLinearSystem.h"

#include <gtest/gtest.h>

namespace gentrans {
namespace {

struct SolveCase {
    // Becomes part of the generated test name, so it must be unique and free of spaces and
    // punctuation.
    const char* name;
    Matrix a;
    SolveStatus expectedStatus;
    Matrix expected;
};

class SolveLinearSystemCases : public ::testing::TestWithParam<SolveCase> {};

TEST_P(SolveLinearSystemCases, InvertsOrReportsStatus) {
    const SolveCase& c = GetParam();
    const Matrix a = c.a;
    const Matrix b = IdentityMatrix(static_cast<int>(c.a.size()));
    // Starts with the wrong size and value, so a solver that returns early without resizing and
    // zeroing the result fails the comparison.
    Matrix x = {{42.0}};
    EXPECT_EQ(SolveLinearSystem(true, a, x, b, 1e-10), c.expectedStatus);
    EXPECT_EQ(x, c.expected);
    EXPECT_EQ(a, c.a) << "the caller's matrix must stay unchanged";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SolveLinearSystemCases, ::testing::Values(
    SolveCase{"identity", IdentityMatrix(3), SolveStatus::Solved, IdentityMatrix(3)},
    SolveCase{"scalar", {{4.0}}, SolveStatus::Solved, {{0.25}}},
    SolveCase{"zeroDiagonalNeedsExchange", {{0, 1}, {1, 0}}, SolveStatus::Solved, {{0, 1}, {1, 0}}},
    SolveCase{"singular", {{1, 2}, {2, 4}}, SolveStatus::Singular, {{0, 0}, {0, 0}}},
    SolveCase{"notSquare", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, SolveStatus::ShapeMismatch, ZeroMatrix(4, 4)}),
    [](const auto& testCase) { return std::string(testCase.param.name); });
// clang-format on

TEST(SolveLinearSystem, AcceptsPivotEqualToTolerance) {
    Matrix x;
    // The tolerance itself still counts as a usable pivot; only a smaller one, such as 0.99e-10,
    // is singular.
    EXPECT_EQ(SolveLinearSystem(true, {{1e-10}}, x, {{1.0}}, 1e-10), SolveStatus::Solved);
    EXPECT_EQ(SolveLinearSystem(true, {{0.99e-10}}, x, {{1.0}}, 1e-10), SolveStatus::Singular);
}

TEST(SolveLinearSystem, OneBasedIgnoresRowAndColumnZero) {
    const Matrix inner = {{4, 1, 0, 2}, {1, 3, 1, 0}, {0, 1, 5, 1}, {2, 0, 1, 6}};
    Matrix a = ZeroMatrix(5, 5), b = IdentityMatrix(5);
    // With b[0][0] = 1, a solver that wrongly included row 0 would give x5[0][0] = 1/7 instead of
    // 0.
    a[0][0] = 7;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) a[i + 1][j + 1] = inner[i][j];
    Matrix x5, x4;
    ASSERT_EQ(SolveLinearSystem(false, a, x5, b, 1e-10), SolveStatus::Solved);
    ASSERT_EQ(SolveLinearSystem(true, inner, x4, IdentityMatrix(4), 1e-10), SolveStatus::Solved);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(x5[0][i], 0.0);
        EXPECT_EQ(x5[i][0], 0.0);
    }
    // Compared without a tolerance: shifting the indices by one must not change the rounding.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(x5[i + 1][j + 1], x4[i][j]);
}

TEST(SolveLinearSystem, FixedSizeInverseMatchesGeneralOne) {
    const Matrix a = {{2.619, 2.48, 2.48, 0}, {2.48, 2.619, 2.48, 0}, {2.48, 2.48, 2.54, 0}, {0, 0, 0, 1}};
    Matrix x;
    ASSERT_EQ(SolveLinearSystem(true, a, x, IdentityMatrix(4), 1e-10), SolveStatus::Solved);
    Matrix4 a4{}, x4{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) a4[i][j] = a[i][j];
    ASSERT_EQ(InvertMatrix4(a4, x4, 1e-10), SolveStatus::Solved);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(x4[i][j], x[i][j]);
    Matrix4 singular{};
    // x4 still holds the inverse from above, so the zero check below proves that a failure
    // overwrites old output.
    EXPECT_EQ(InvertMatrix4(singular, x4, 1e-10), SolveStatus::Singular);
    EXPECT_EQ(x4, Matrix4{});
}

}  // namespace
}  // namespace gentrans
