#include "core/Vector.h"

#include <gtest/gtest.h>

namespace gentrans {
namespace {

TEST(Vector, ArithmeticOfEmptyVectorsIsEmpty) {
    const Vector empty;
    EXPECT_TRUE(Sum(empty, empty).empty());
    EXPECT_TRUE(Difference(empty, empty).empty());
    EXPECT_TRUE(Scaled(empty, 2.0).empty());
    EXPECT_TRUE(Divided(empty, 2.0).empty());
    EXPECT_TRUE(MatrixTimesVector(IdentityMatrix(4), empty).empty());
}

TEST(Vector, EntryWiseOperations) {
    const Vector a = {1.0, 2.0, 3.0}, b = {0.5, 0.25, 4.0};
    EXPECT_EQ(Sum(a, b), (Vector{1.5, 2.25, 7.0}));
    EXPECT_EQ(Difference(a, b), (Vector{0.5, 1.75, -1.0}));
    EXPECT_EQ(Scaled(a, 3.0), (Vector{3.0, 6.0, 9.0}));
    // a true division: 1/3 scaled by 3 is not 1/3 * 3 in general
    EXPECT_EQ(Divided(Vector{1.0}, 3.0)[0], 1.0 / 3.0);
    EXPECT_EQ(Divided(Vector{0.1}, 81.0)[0], 0.1 / 81.0);
}

TEST(Vector, MatrixTimesVectorUsesOnlyLeadingBlock) {
    const Vector v = {1.0, 2.0, 3.0, 4.0};
    EXPECT_EQ(MatrixTimesVector(IdentityMatrix(4), v), v);
    Matrix m = IdentityMatrix(6);  // surplus rows and entries take no part
    m[0][5] = 100.0;
    m[5][0] = 100.0;
    EXPECT_EQ(MatrixTimesVector(m, v), v);
    const Matrix full = {{1, 2}, {3, 4}};
    EXPECT_EQ(MatrixTimesVector(full, Vector{1, 1}), (Vector{3, 7}));
}

TEST(Vector, ZeroAndIdentityMatricesHaveTheAskedShape) {
    const Matrix zero = ZeroMatrix(3, 4);
    ASSERT_EQ(zero.size(), 3u);
    for (const Vector& row : zero) EXPECT_EQ(row, Vector(4, 0.0));
    const Matrix identity = IdentityMatrix(3);
    ASSERT_EQ(identity.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(identity[i][j], i == j ? 1.0 : 0.0) << i << "," << j;
    EXPECT_TRUE(IdentityMatrix(0).empty());
}

// The products are summed from 0.0 in increasing j, each product and each partial sum rounded,
// as the engine's bits need.
TEST(Vector, MatrixTimesVectorRoundsEachStepInOrder) {
    // 1 + 1e17 rounds to 1e17 before -1e17 comes: 0, where another order gives 1.
    const Matrix sum = {{1.0, 1e17, -1e17}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    EXPECT_EQ(MatrixTimesVector(sum, Vector{1.0, 1.0, 1.0})[0], 0.0);
    // a * a rounds to 1 + 2^-29 before it is added: 0, where a fused multiply-add gives 2^-60.
    const double a = 1.0 + 0x1p-30;
    const Matrix product = {{-(1.0 + 0x1p-29), a}, {0.0, 0.0}};
    EXPECT_EQ(MatrixTimesVector(product, Vector{1.0, a})[0], 0.0);
}

}  // namespace
}  // namespace gentrans
