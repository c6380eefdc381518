#include "core/SolveLinearSystem.h"

#include <cmath>
#include <utility>

namespace gentrans {

int SolveLinearSystem(bool zeroBased, Matrix a, Matrix& x, Matrix b, double tolerance) {
    const int base = zeroBased ? 0 : 1;
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b[0].size());
    x = ZeroMatrix(n, m);
    if (static_cast<int>(a[0].size()) != n || static_cast<int>(b.size()) != n) return SolveShapeMismatch;

    for (int k = base; k < n; ++k) {
        int pivotRow = k;
        double magnitude = std::fabs(a[k][k]);
        for (int p = k + 1; p < n; ++p) {
            if (std::fabs(a[p][k]) > magnitude) {
                pivotRow = p;
                magnitude = std::fabs(a[p][k]);
            }
        }
        if (!(magnitude >= tolerance)) return SolveSingular;  // x is still all zeros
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
    return SolveOk;
}

int InvertMatrix4(const Matrix4& input, Matrix4& inverse, double tolerance) {
    Matrix4 a = input;
    Matrix4 b{};
    for (int i = 0; i < 4; ++i) b[i][i] = 1.0;
    inverse = Matrix4{};

    for (int k = 0; k < 4; ++k) {
        int pivotRow = k;
        double magnitude = std::fabs(a[k][k]);
        for (int p = k + 1; p < 4; ++p) {
            if (std::fabs(a[p][k]) > magnitude) {
                pivotRow = p;
                magnitude = std::fabs(a[p][k]);
            }
        }
        if (!(magnitude >= tolerance)) return SolveSingular;
        if (pivotRow != k) {
            std::swap(b[k], b[pivotRow]);
            for (int c = 3; c >= k; --c) std::swap(a[k][c], a[pivotRow][c]);
        }
        a[k][k] = 1.0 / a[k][k];
        for (int p = k + 1; p < 4; ++p) {
            const double l = a[p][k] * a[k][k];
            for (int c = 0; c < 4; ++c) b[p][c] = b[p][c] - b[k][c] * l;
            for (int c = k + 1; c < 4; ++c) a[p][c] = a[p][c] - a[k][c] * l;
        }
    }

    for (int c = 0; c < 4; ++c) {
        for (int q = 3; q >= 0; --q) {
            double s = b[q][c];
            for (int p = q + 1; p < 4; ++p) s = s - inverse[p][c] * a[q][p];
            inverse[q][c] = a[q][q] * s;
        }
    }
    return SolveOk;
}

}  // namespace gentrans
