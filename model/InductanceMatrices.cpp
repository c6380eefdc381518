#include "model/InductanceMatrices.h"

#include <cmath>
#include <string>

#include "core/DiagonalPivotInverse.h"
#include "core/Error.h"
#include "core/FloatingPoint.h"
#include "core/LanePair.h"
#include "model/Saturation.h"

namespace gentrans {

InductanceParameters ExtractInductanceParameters(const Vector& pv) {
    InductanceParameters p;
    p.modelType = TruncateModelType(pv[30]);
    p.Ls = pv[33];
    p.Lsf = pv[35];
    p.LD1 = pv[37];
    p.Lsf1 = pv[39];
    p.LD2 = pv[40];
    p.Lsf2 = pv[42];
    p.LQ1 = pv[43];
    p.Lsmf1 = pv[45];
    p.LQ2 = pv[46];
    p.Lsmf2 = pv[48];
    p.LQ3 = pv[49];
    return p;
}

InductanceParameters NetworkInductanceParameters(const Vector& parameterValues, const ModelConstantsRecord& constants) {
    InductanceParameters p = ExtractInductanceParameters(parameterValues);
    if (constants.Lt != 0.0) p.Ls = p.Ls + constants.Lt;
    return p;
}

Matrix4 BuildLD(const InductanceParameters& p, double L, double Ldyn) {
    return {{
        {p.Ls + Ldyn, L, L, L},
        {Ldyn, ((p.Lsf + L) + p.Lsf1) + p.Lsf2, p.Lsf1 + L, (p.Lsf1 + L) + p.Lsf2},
        {Ldyn, p.Lsf1 + L, (p.LD1 + L) + p.Lsf1, p.Lsf1 + L},
        {Ldyn, (p.Lsf1 + L) + p.Lsf2, p.Lsf1 + L, ((p.Lsf1 + L) + p.LD2) + p.Lsf2},
    }};
}

Matrix4 BuildLQ(const InductanceParameters& p, double L, double Ldyn) {
    return {{
        {p.Ls + Ldyn, L, L, L},
        {Ldyn, (p.Lsmf1 + L) + p.LQ1, p.Lsmf1 + L, p.Lsmf1 + L},
        {Ldyn, p.Lsmf1 + L, ((p.Lsmf1 + L) + p.Lsmf2) + p.LQ2, (p.Lsmf1 + L) + p.Lsmf2},
        {Ldyn, p.Lsmf1 + L, (p.Lsmf1 + L) + p.Lsmf2, ((p.Lsmf1 + L) + p.Lsmf2) + p.LQ3},
    }};
}

namespace {

constexpr double PivotTolerance = 1e-10;

// Both axes at once, the d axis in lane 0 and the q axis in lane 1, over the first n windings
// only: the windings removed by the model type are identity rows and columns, and the general
// elimination leaves them so. Its other entries, worked out from the same operations:
// row q >= n of the inverse is the unit row; entry (q, c) with q < n <= c is the reciprocal of
// pivot q times +0, a zero with the sign of that reciprocal. The operations on the removed rows
// and columns change no kept entry and raise no flag as long as every kept entry is finite and
// far from overflow (partial pivoting bounds the growth), which is checked first.
template <int n>
[[gnu::always_inline]] inline bool invertKeptWindingsSideBySide(const Matrix4& LD, const Matrix4& LQ,
                                                                Matrix4& inverseLD, Matrix4& inverseLQ) {
    constexpr double Bound = 1e300;
    LanePair a[n][n];
    LanePair x[n][n];
    LanePair reciprocals[n];
#pragma GCC unroll 4
    for (int i = 0; i < n; ++i) {
#pragma GCC unroll 4
        for (int j = 0; j < n; ++j) {
            a[i][j] = LanePair{LD[i][j], LQ[i][j]};
            if (elimination_detail::anyNotBelow(elimination_detail::magnitude(a[i][j]), Bound)) return false;
        }
    }
    if (!InvertWithDiagonalPivots<LanePair, n>(a, x, reciprocals, PivotTolerance)) return false;
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
            LanePair value;
            if (q < n && c < n)
                value = x[q][c];
            else if (q < n)
                value = reciprocals[q] * 0.0;
            else
                value = LanePair{} + (q == c ? 1.0 : 0.0);
            inverseLD[q][c] = value[0];
            inverseLQ[q][c] = value[1];
        }
    }
    return true;
}

// A pivot that is not a number comes from a floating-point fault earlier in the same computation:
// that fault is reported, as it would have ended the command where it happened. Only a finite
// matrix can be singular.
[[noreturn]] void throwCannotInvert(const Matrix4& m, const char* axisName) {
    ThrowOnFloatingPointFault();
    for (const auto& row : m)
        for (double entry : row)
            if (!std::isfinite(entry)) throw FloatingPointError("Invalid floating point operation");
    throw Error(std::string("Inductance matrix ") + axisName + " is singular");
}

void decouple(Matrix4& m, int winding) {
    for (int k = 0; k < 4; ++k) {
        m[winding][k] = 0.0;
        m[k][winding] = 0.0;
    }
    m[winding][winding] = 1.0;
}

}  // namespace

void RemoveWindingsByModelType(Matrix4& matrix, int modelType) {
    if (modelType < 3) decouple(matrix, 3);
    if (modelType < 2) decouple(matrix, 2);
}

Matrix4 InvertInductanceMatrix(Matrix4 matrix, int modelType, const char* axisName) {
    RemoveWindingsByModelType(matrix, modelType);
    Matrix4 inverse;
    if (InvertMatrix4(matrix, inverse, PivotTolerance, PivotSearch::DiagonalFirst) != SolveStatus::Solved)
        throwCannotInvert(matrix, axisName);
    return inverse;
}

namespace {

// L, L' and Ldyn of each axis; Ldyn = L + L' * (((i0 + i1) + i2) + i3).
inline void saturatedLD(const ModelConstantsRecord& constants, const double* x, double& L, double& Ldyn) {
    L = Ladr(constants, x[1]);
    const double slope = dLadr(constants, x[1]);
    Ldyn = L + slope * (((x[1] + x[2]) + x[3]) + x[4]);
}

inline void saturatedLQ(const ModelConstantsRecord& constants, const double* x, double& L, double& Ldyn) {
    L = Laqr(constants, x[5]);
    const double slope = dLaqr(constants, x[5]);
    Ldyn = L + slope * (((x[5] + x[6]) + x[7]) + x[8]);
}

}  // namespace

Matrix4 BuildInverseLD(const ModelConstantsRecord& constants, const InductanceParameters& parameters, const double* x) {
    double L, Ldyn;
    saturatedLD(constants, x, L, Ldyn);
    return InvertInductanceMatrix(BuildLD(parameters, L, Ldyn), parameters.modelType, "LD");
}

Matrix4 BuildInverseLQ(const ModelConstantsRecord& constants, const InductanceParameters& parameters, const double* x) {
    double L, Ldyn;
    saturatedLQ(constants, x, L, Ldyn);
    return InvertInductanceMatrix(BuildLQ(parameters, L, Ldyn), parameters.modelType, "LQ");
}

// Built plain and for AVX, like the generator equations: the same bits either way.
[[gnu::target_clones("avx", "default")]] void BuildSaturatedInverses(const ModelConstantsRecord& constants,
                                                                     const InductanceParameters& parameters,
                                                                     const double* x, SaturatedInverses& result) {
    double LdynD, LdynQ;
    saturatedLD(constants, x, result.Ld, LdynD);
    saturatedLQ(constants, x, result.Lq, LdynQ);
    Matrix4 LD = BuildLD(parameters, result.Ld, LdynD);
    Matrix4 LQ = BuildLQ(parameters, result.Lq, LdynQ);
    RemoveWindingsByModelType(LD, parameters.modelType);
    RemoveWindingsByModelType(LQ, parameters.modelType);
    bool done;
    if (parameters.modelType >= 3)
        done = invertKeptWindingsSideBySide<4>(LD, LQ, result.inverseLD, result.inverseLQ);
    else if (parameters.modelType == 2)
        done = invertKeptWindingsSideBySide<3>(LD, LQ, result.inverseLD, result.inverseLQ);
    else
        done = invertKeptWindingsSideBySide<2>(LD, LQ, result.inverseLD, result.inverseLQ);
    if (done) return;
    if (InvertMatrix4(LD, result.inverseLD, PivotTolerance, PivotSearch::DiagonalFirst) != SolveStatus::Solved)
        throwCannotInvert(LD, "LD");
    if (InvertMatrix4(LQ, result.inverseLQ, PivotTolerance, PivotSearch::DiagonalFirst) != SolveStatus::Solved)
        throwCannotInvert(LQ, "LQ");
}

}  // namespace gentrans
