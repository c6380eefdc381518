#pragma once

#include <array>
#include <cmath>
#include <utility>

#include "core/DiagonalPivotInverse.h"
#include "core/Vector.h"

namespace gentrans {

enum class SolveStatus : int { Solved = 0, ShapeMismatch = 9, Singular = 10 };

namespace elimination_detail {

// The one Gaussian elimination with partial pivoting (ties keep the earlier row) and back
// substitution, on any storage indexed [row][column] whose rows can be swapped whole: a and b
// are worked on in place, x must hold n rows of m zeros. Rows and columns below base take no
// part. The working copy keeps the reciprocal of each pivot on its diagonal, and the back
// substitution multiplies by it.
template <class Rows>
SolveStatus eliminate(int base, int n, int m, Rows& a, Rows& x, Rows& b, double tolerance) {
    for (int k = base; k < n; ++k) {
        int pivotRow = k;
        double magnitude = std::fabs(a[k][k]);
        for (int p = k + 1; p < n; ++p) {
            if (std::fabs(a[p][k]) > magnitude) {
                pivotRow = p;
                magnitude = std::fabs(a[p][k]);
            }
        }
        if (!(magnitude >= tolerance)) return SolveStatus::Singular;  // x is still all zeros
        if (pivotRow != k) {
            std::swap(b[k], b[pivotRow]);
            for (int c = n - 1; c >= k; --c) std::swap(a[k][c], a[pivotRow][c]);
        }
        a[k][k] = 1.0 / a[k][k];
        for (int p = k + 1; p < n; ++p) {
            const double l = a[p][k] * a[k][k];
            for (int c = base; c < m; ++c) b[p][c] = b[p][c] - b[k][c] * l;
            for (int c = k + 1; c < n; ++c) a[p][c] = a[p][c] - a[k][c] * l;
        }
    }
    for (int c = base; c < m; ++c) {
        for (int q = n - 1; q >= base; --q) {
            double s = b[q][c];
            for (int p = q + 1; p < n; ++p) s = s - x[p][c] * a[q][p];
            x[q][c] = a[q][q] * s;
        }
    }
    return SolveStatus::Solved;
}

}  // namespace elimination_detail

// Solves A * X = B by Gaussian elimination with partial pivoting (ties keep the earlier row)
// and back substitution. The working copy keeps the reciprocal of each pivot on its diagonal,
// and the back substitution multiplies by it. A and B are copies; the caller's stay unchanged.
// With zeroBased false, row 0 and column 0 take no part and stay 0.0 in X.
// Returns ShapeMismatch when row 0 of A is not n long or B has not n rows, and Singular when
// some pivot magnitude is not at least tolerance (NaN included); X is then all zeros.
// Does not check that rows other than row 0 have the right length, nor that A has a row.
SolveStatus SolveLinearSystem(bool zeroBased, Matrix a, Matrix& x, Matrix b, double tolerance);

using Matrix4 = std::array<std::array<double, 4>, 4>;

enum class PivotSearch {
    Full,           // the elimination above, as it is
    DiagonalFirst,  // first without row exchanges, in registers (the same bits when no row
                    // exchange is needed); the full elimination only when one is
};

// The zero-based 4 x 4 inverse (B = identity) with exactly the operations of SolveLinearSystem,
// in fixed storage for the model evaluations. Returns Solved or Singular (inverse all zeros).
SolveStatus InvertMatrix4(const Matrix4& a, Matrix4& inverse, double tolerance, PivotSearch search = PivotSearch::Full);

}  // namespace gentrans
