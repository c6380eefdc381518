/*
 * Fills the 4x4 winding matrices of both axes, decouples the windings the model type leaves out
 * and inverts the result. For one axis the path is L and Ldyn, then the matrix, then
 * InvertInductanceMatrix. BuildSaturatedInverses takes both axes through one paired elimination
 * and falls back to the general one when the pair is refused. A matrix that still cannot be
 * inverted ends in throwCannotInvert, and nothing is kept between calls.
 */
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
    // Throws for a value that an int cannot hold; a fraction is cut off, so 2.9 gives type 2.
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
    // The test leaves Ls untouched when Lt is 0, as even adding 0.0 would turn -0.0 into +0.0.
    if (constants.Lt != 0.0) p.Ls = p.Ls + constants.Lt;
    return p;
}

Matrix4 BuildLD(const InductanceParameters& p, double L, double Ldyn) {
    Matrix4 m;
    FillLD(m, p, L, Ldyn);
    return m;
}

Matrix4 BuildLQ(const InductanceParameters& p, double L, double Ldyn) {
    Matrix4 m;
    FillLQ(m, p, L, Ldyn);
    return m;
}

namespace {

// InvertKeptWindings has the same 1e-10 written out; changed here alone, the paired and the
// general elimination would judge small pivots differently.
constexpr double PivotTolerance = 1e-10;

// Both axes at once, the d axis in lane 0 and the q axis in lane 1 (InvertKeptWindings).
template <int n>
[[gnu::always_inline]] inline bool invertKeptWindingsSideBySide(const Matrix4& LD, const Matrix4& LQ,
                                                                Matrix4& inverseLD, Matrix4& inverseLQ) {
    LanePair a[4][4];
    LanePair inverse[4][4];
#pragma GCC unroll 4
    for (int i = 0; i < n; ++i) {
#pragma GCC unroll 4
        // InvertKeptWindings<n> reads nothing outside the first n rows and columns, so the rest of
        // a is not filled.
        for (int j = 0; j < n; ++j) a[i][j] = LanePair{LD[i][j], LQ[i][j]};
    }
    // A refusal in either lane refuses both axes, before anything is written to the two results.
    if (!InvertKeptWindings<n>(a, inverse)) return false;
#pragma GCC unroll 4
    // Runs over all four rows and columns, because the inverse also carries the unit rows of the
    // removed windings.
    for (int q = 0; q < 4; ++q) {
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
            inverseLD[q][c] = inverse[q][c][0];
            inverseLQ[q][c] = inverse[q][c][1];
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
    // Must follow the loop, which zeroes the diagonal too; without this 1 the matrix would be
    // singular.
    m[winding][winding] = 1.0;
}

}  // namespace

void RemoveWindingsByModelType(Matrix4& matrix, int modelType) {
    if (modelType < 3) decouple(matrix, 3);
    if (modelType < 2) decouple(matrix, 2);
}

Matrix4 InvertInductanceMatrix(Matrix4 matrix, int modelType, const char* axisName) {
    // Reduces the by-value copy, so the caller's matrix keeps its couplings.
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
    // This is the derivative of L(x[1]) * (sum of currents) by x[1]. With L = 1.5, slope = -0.2
    // and currents 1.0, -0.4, 0, 0 the sum is 0.6 and Ldyn = 1.5 - 0.12 = 1.38.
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
    SaturatedInductances(constants.Lad, constants.Laq, constants.dqSameNonlinearity, x, result.Ld, LdynD, result.Lq,
                         LdynQ);
    Matrix4 LD = BuildLD(parameters, result.Ld, LdynD);
    Matrix4 LQ = BuildLQ(parameters, result.Lq, LdynQ);
    // The paired elimination reads only the kept block, but the fallback below inverts LD and LQ
    // in full and needs them already reduced.
    RemoveWindingsByModelType(LD, parameters.modelType);
    RemoveWindingsByModelType(LQ, parameters.modelType);
    bool done;
    // The template argument is the number of windings kept and must agree with
    // RemoveWindingsByModelType: type 3 or more keeps 4, type 2 keeps 3, anything lower keeps 2.
    if (parameters.modelType >= 3)
        done = invertKeptWindingsSideBySide<4>(LD, LQ, result.inverseLD, result.inverseLQ);
    else if (parameters.modelType == 2)
        done = invertKeptWindingsSideBySide<3>(LD, LQ, result.inverseLD, result.inverseLQ);
    else
        done = invertKeptWindingsSideBySide<2>(LD, LQ, result.inverseLD, result.inverseLQ);
    if (done) return;
    // The pair does not tell which axis failed, so both are inverted again in full. LD goes first,
    // so its error is the one thrown when both are singular.
    if (InvertMatrix4(LD, result.inverseLD, PivotTolerance, PivotSearch::DiagonalFirst) != SolveStatus::Solved)
        throwCannotInvert(LD, "LD");
    if (InvertMatrix4(LQ, result.inverseLQ, PivotTolerance, PivotSearch::DiagonalFirst) != SolveStatus::Solved)
        throwCannotInvert(LQ, "LQ");
}

}  // namespace gentrans
