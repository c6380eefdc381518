#pragma once

#include <array>

#include "core/Vector.h"

namespace gentrans {

enum SolveStatus : int { SolveOk = 0, SolveShapeMismatch = 9, SolveSingular = 10 };

// Solves A * X = B by Gaussian elimination with partial pivoting (ties keep the earlier row)
// and back substitution. The working copy keeps the reciprocal of each pivot on its diagonal,
// and the back substitution multiplies by it. A and B are copies; the caller's stay unchanged.
// With zeroBased false, row 0 and column 0 take no part and stay 0.0 in X.
// Returns SolveShapeMismatch when row 0 of A is not n long or B has not n rows, and
// SolveSingular when some pivot magnitude is not at least tolerance; X is then all zeros.
// Does not check that rows other than row 0 have the right length, nor that A has a row.
int SolveLinearSystem(bool zeroBased, Matrix a, Matrix& x, Matrix b, double tolerance);

using Matrix4 = std::array<std::array<double, 4>, 4>;

// The zero-based 4 x 4 inverse (B = identity) with exactly the operations of SolveLinearSystem,
// in fixed storage for the model evaluations. Returns SolveOk or SolveSingular.
int InvertMatrix4(const Matrix4& a, Matrix4& inverse, double tolerance);

}  // namespace gentrans
