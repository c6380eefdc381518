#pragma once

#include <cstddef>
#include <vector>

namespace gentrans {

// Growable sequences with value semantics; indexing is 0-based and unchecked.
using Vector = std::vector<double>;
// Rows are independent Vectors; nothing forces equal lengths.
using Matrix = std::vector<Vector>;

// Entry-wise arithmetic. Each result has the length of the first operand and every entry is
// rounded to double when stored. b must be at least as long as a.
Vector Sum(const Vector& a, const Vector& b);
Vector Difference(const Vector& a, const Vector& b);
Vector Scaled(const Vector& v, double s);
// A true division, not a multiplication by 1/s.
Vector Divided(const Vector& v, double s);

// result[i] = sum over j < n of m[i][j] * v[j], accumulated from 0.0 in increasing j, each
// partial sum rounded to double; any storage indexed that way (Matrix, fixed arrays).
template <class M, class V, class R>
inline void MultiplyMatrixVector(const M& m, const V& v, std::size_t n, R& result) {
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0.0;
        for (std::size_t j = 0; j < n; ++j) sum = sum + m[i][j] * v[j];
        result[i] = sum;
    }
}

// MultiplyMatrixVector with n = v.size(): only the first n rows and the first n entries of each
// row take part.
Vector MatrixTimesVector(const Matrix& m, const Vector& v);

// An n x m matrix of zeros.
Matrix ZeroMatrix(int rows, int columns);
Matrix IdentityMatrix(int n);

}  // namespace gentrans
