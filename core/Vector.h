#pragma once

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

// Entry i = sum over j < n of M[i][j] * v[j], accumulated from 0.0 in increasing j, with
// n = v.size(). Only the first n rows and the first n entries of each row take part.
Vector MatrixTimesVector(const Matrix& m, const Vector& v);

// An n x m matrix of zeros.
Matrix ZeroMatrix(int rows, int columns);
Matrix IdentityMatrix(int n);

}  // namespace gentrans
