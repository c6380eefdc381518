/*
 * Builds every result in a fresh container sized before it is filled, leaving the operands
 * unchanged.
 */
#include "core/Vector.h"

namespace gentrans {

Vector Sum(const Vector& a, const Vector& b) {
    Vector r(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) r[i] = a[i] + b[i];
    return r;
}

Vector Difference(const Vector& a, const Vector& b) {
    Vector r(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) r[i] = a[i] - b[i];
    return r;
}

Vector Scaled(const Vector& v, double s) {
    Vector r(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) r[i] = v[i] * s;
    return r;
}

Vector Divided(const Vector& v, double s) {
    Vector r(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) r[i] = v[i] / s;
    return r;
}

Vector MatrixTimesVector(const Matrix& m, const Vector& v) {
    // Sized up front because the multiplication assigns by index and never grows its result.
    Vector r(v.size());
    MultiplyMatrixVector(m, v, v.size(), r);
    return r;
}

// The zero row is copied for each matrix row, so a later write to one row leaves the others alone.
Matrix ZeroMatrix(int rows, int columns) { return Matrix(rows, Vector(columns, 0.0)); }

Matrix IdentityMatrix(int n) {
    Matrix m = ZeroMatrix(n, n);
    for (int i = 0; i < n; ++i) m[i][i] = 1.0;
    return m;
}

}  // namespace gentrans
