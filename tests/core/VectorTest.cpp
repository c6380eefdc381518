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

TEST(Vector, MatrixAssignmentTakesSourceSize) {
    Matrix five = ZeroMatrix(5, 2);
    const Matrix three = ZeroMatrix(3, 4);
    five = three;
    EXPECT_EQ(five.size(), 3u);
    EXPECT_EQ(five[0].size(), 4u);
}

}  // namespace
}  // namespace gentrans
