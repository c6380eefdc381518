/*
 * Both functions prepare working copies and a zeroed result for elimination_detail::eliminate,
 * which changes its inputs in place. InvertMatrix4 can first try pivoting without row exchanges.
 */
#include "core/SolveLinearSystem.h"

namespace gentrans {

SolveStatus SolveLinearSystem(bool zeroBased, Matrix a, Matrix& x, Matrix b, double tolerance) {
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b[0].size());
    // Sized before the shape check, so a mismatch also leaves x all zeros.
    x = ZeroMatrix(n, m);
    if (static_cast<int>(a[0].size()) != n || static_cast<int>(b.size()) != n) return SolveStatus::ShapeMismatch;
    return elimination_detail::eliminate(zeroBased ? 0 : 1, n, m, a, x, b, tolerance);
}

SolveStatus InvertMatrix4(const Matrix4& input, Matrix4& inverse, double tolerance, PivotSearch search) {
    if (search == PivotSearch::DiagonalFirst) {
        double a[4][4];
        double x[4][4];
        double reciprocals[4];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) a[i][j] = input[i][j];
        if (InvertWithDiagonalPivots<double, 4>(a, x, reciprocals, tolerance)) {
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) inverse[i][j] = x[i][j];
            return SolveStatus::Solved;
        }
    }
    // Starts again from the untouched input; copying it before inverse is cleared lets both name
    // the same matrix.
    Matrix4 a = input;
    Matrix4 b{};
    for (int i = 0; i < 4; ++i) b[i][i] = 1.0;
    // eliminate returns Singular without writing x, so these zeros are the result then.
    inverse = Matrix4{};
    return elimination_detail::eliminate(0, 4, 4, a, inverse, b, tolerance);
}

}  // namespace gentrans
