#pragma once

#include "core/DiagonalPivotInverse.h"
#include "core/SolveLinearSystem.h"
#include "core/Vector.h"
#include "model/ModelConstants.h"

namespace gentrans {

// Winding parameters of both axes, taken once from ParameterValues when a run is prepared
// (the table does not change during a run, so this equals re-reading it at every call).
struct InductanceParameters {
    int modelType = 0;  // c30 truncated toward zero
    double Ls = 0;      // c33 stator leakage, both axes
    double Lsf = 0;     // c35 field leakage
    double LD1 = 0;     // c37 leakage of damper D1
    double Lsf1 = 0;    // c39 mutual leakage of field, D1 and D2
    double LD2 = 0;     // c40 leakage of damper D2
    double Lsf2 = 0;    // c42 mutual leakage of field and D2
    double LQ1 = 0;     // c43 leakage of damper Q1
    double Lsmf1 = 0;   // c45 mutual leakage of Q1, Q2 and Q3
    double LQ2 = 0;     // c46 leakage of damper Q2
    double Lsmf2 = 0;   // c48 mutual leakage of Q2 and Q3
    double LQ3 = 0;     // c49 leakage of damper Q3
};

// parameterValues must hold at least 50 entries (slot c = table column c).
InductanceParameters ExtractInductanceParameters(const Vector& parameterValues);
// The windings as the power system's circuit sees them: the transformer's reactance constants.Lt
// in series with the stator, so it adds to the stator leakage Ls (the same bits without it).
InductanceParameters NetworkInductanceParameters(const Vector& parameterValues, const ModelConstantsRecord& constants);

// Winding order: d axis stator, field, D1, D2; q axis stator, Q1, Q2, Q3.
// Every winding links the magnetising flux L * (sum of the axis currents) plus its leakages.
// Column 0 holds the incremental inductance Ldyn = L + L' * (sum of currents) since L depends
// on the stator current; every other column holds L. With Ldyn = L = Lad (Laq) these are the
// constant matrices of the linear model. Entries are summed left to right exactly as written
// in the .cpp; the results are compared bit for bit.
Matrix4 BuildLD(const InductanceParameters& parameters, double L, double Ldyn);
Matrix4 BuildLQ(const InductanceParameters& parameters, double L, double Ldyn);

// Whole registers pass between always-inlined code only (see core/Lanes.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// BuildLD and BuildLQ written once over the value type (see core/LaneValues.h): p holds the
// winding parameters by InductanceParameters' names, as doubles or lane by lane; m is indexed
// [i][j].
namespace inductance_detail {
template <class M, class V>
[[gnu::always_inline]] inline void setRow(M& m, int i, const V& a, const V& b, const V& c, const V& d) {
    m[i][0] = a;
    m[i][1] = b;
    m[i][2] = c;
    m[i][3] = d;
}
}  // namespace inductance_detail

template <class M, class P, class V>
[[gnu::always_inline]] inline void FillLD(M& m, const P& p, const V& L, const V& Ldyn) {
    using inductance_detail::setRow;
    setRow<M, V>(m, 0, p.Ls + Ldyn, L, L, L);
    setRow<M, V>(m, 1, Ldyn, ((p.Lsf + L) + p.Lsf1) + p.Lsf2, p.Lsf1 + L, (p.Lsf1 + L) + p.Lsf2);
    setRow<M, V>(m, 2, Ldyn, p.Lsf1 + L, (p.LD1 + L) + p.Lsf1, p.Lsf1 + L);
    setRow<M, V>(m, 3, Ldyn, (p.Lsf1 + L) + p.Lsf2, p.Lsf1 + L, ((p.Lsf1 + L) + p.LD2) + p.Lsf2);
}

template <class M, class P, class V>
[[gnu::always_inline]] inline void FillLQ(M& m, const P& p, const V& L, const V& Ldyn) {
    using inductance_detail::setRow;
    setRow<M, V>(m, 0, p.Ls + Ldyn, L, L, L);
    setRow<M, V>(m, 1, Ldyn, (p.Lsmf1 + L) + p.LQ1, p.Lsmf1 + L, p.Lsmf1 + L);
    setRow<M, V>(m, 2, Ldyn, p.Lsmf1 + L, ((p.Lsmf1 + L) + p.Lsmf2) + p.LQ2, (p.Lsmf1 + L) + p.Lsmf2);
    setRow<M, V>(m, 3, Ldyn, p.Lsmf1 + L, (p.Lsmf1 + L) + p.Lsmf2, ((p.Lsmf1 + L) + p.Lsmf2) + p.LQ3);
}

// The inverse of an inductance matrix reduced to its first n windings, as the general elimination
// (InvertInductanceMatrix) gives it, for matrices side by side in T (a LanePair, lanes). The
// windings removed by the model type are identity rows and columns, and the general elimination
// leaves them so. Its other entries, worked out from the same operations: row q >= n of the
// inverse is the unit row; entry (q, c) with q < n <= c is the reciprocal of pivot q times +0, a
// zero with the sign of that reciprocal. The operations on the removed rows and columns change
// no kept entry and raise no flag as long as every kept entry is finite and far from overflow
// (partial pivoting bounds the growth), which is checked first. Returns false, with inverse
// unspecified, where that check or InvertWithDiagonalPivots fails in any lane: the caller then
// inverts each matrix in full.
template <int n, class T>
[[gnu::always_inline]] inline bool InvertKeptWindings(const T (&matrix)[4][4], T (&inverse)[4][4]) {
    constexpr double Bound = 1e300;
    T a[n][n];
    T x[n][n];
    T reciprocals[n];
#pragma GCC unroll 4
    for (int i = 0; i < n; ++i) {
#pragma GCC unroll 4
        for (int j = 0; j < n; ++j) {
            a[i][j] = matrix[i][j];
            if (elimination_detail::anyNotBelow(elimination_detail::magnitude(a[i][j]), Bound)) return false;
        }
    }
    if (!InvertWithDiagonalPivots<T, n>(a, x, reciprocals, 1e-10)) return false;
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
            if (q < n && c < n)
                inverse[q][c] = x[q][c];
            else if (q < n)
                inverse[q][c] = reciprocals[q] * 0.0;
            else
                inverse[q][c] = T{} + (q == c ? 1.0 : 0.0);
        }
    }
    return true;
}

#pragma GCC diagnostic pop

// modelType < 3 removes winding 3, modelType < 2 also winding 2: row and column become 0 with
// a unit self-inductance, so the winding is decoupled and stays an identity row of the inverse.
void RemoveWindingsByModelType(Matrix4& matrix, int modelType);

// The inverse of the saturated (incremental) d-axis matrix for state x (the 20-entry generator
// state; reads x[1]..x[4]), with L = Ladr(x[1]), L' = dLadr(x[1]),
// Ldyn = L + L' * (((x[1] + x[2]) + x[3]) + x[4]). No allocation.
// Throws Error("Inductance matrix LD is singular") when a pivot falls below 1e-10.
Matrix4 BuildInverseLD(const ModelConstantsRecord& constants, const InductanceParameters& parameters, const double* x);
// The same for the q axis from x[5]..x[8] with Laqr and dLaqr.
// Throws Error("Inductance matrix LQ is singular").
Matrix4 BuildInverseLQ(const ModelConstantsRecord& constants, const InductanceParameters& parameters, const double* x);

// Both inverses for state x with the magnetising inductances they use, Ld = Ladr(x[1]) and
// Lq = Laqr(x[5]): the same numbers as BuildInverseLD and BuildInverseLQ, computed side by side
// and written straight into result. Throws as they do, LD first; result is then unspecified.
struct SaturatedInverses {
    Matrix4 inverseLD;
    Matrix4 inverseLQ;
    double Ld;
    double Lq;
};
void BuildSaturatedInverses(const ModelConstantsRecord& constants, const InductanceParameters& parameters,
                            const double* x, SaturatedInverses& result);

// Reduces by modelType and inverts with the pivot tolerance 1e-10; throws
// Error("Inductance matrix <axisName> is singular") instead of returning zeros.
Matrix4 InvertInductanceMatrix(Matrix4 matrix, int modelType, const char* axisName);

}  // namespace gentrans
