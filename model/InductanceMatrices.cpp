#include "model/InductanceMatrices.h"

#include <cmath>
#include <string>

#include "core/Error.h"
#include "core/FloatingPoint.h"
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

// InvertMatrix4 for the usual case in which every pivot is already on the diagonal (the
// self-inductances dominate their columns): the same operations in the same order, hence the
// same bits, but on locals the compiler keeps in registers instead of rows exchanged in memory.
// Returns false as soon as a pivot would need a row exchange or falls below the tolerance;
// the caller then runs InvertMatrix4 from the start (the work done so far raised no flag that
// InvertMatrix4 would not raise too).
[[gnu::always_inline]] inline bool invertWithDiagonalPivots(const Matrix4& input, Matrix4& inverse) {
    double a[4][4];
    double b[4][4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            a[i][j] = input[i][j];
            b[i][j] = i == j ? 1.0 : 0.0;
        }
    }
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        const double magnitude = std::fabs(a[k][k]);
#pragma GCC unroll 4
        for (int p = k + 1; p < 4; ++p)
            if (std::fabs(a[p][k]) > magnitude) return false;
        if (!(magnitude >= PivotTolerance)) return false;
        a[k][k] = 1.0 / a[k][k];
#pragma GCC unroll 4
        for (int p = k + 1; p < 4; ++p) {
            const double l = a[p][k] * a[k][k];
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c) b[p][c] = b[p][c] - b[k][c] * l;
#pragma GCC unroll 4
            for (int c = k + 1; c < 4; ++c) a[p][c] = a[p][c] - a[k][c] * l;
        }
    }
    double x[4][4];
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) {
#pragma GCC unroll 4
        for (int q = 3; q >= 0; --q) {
            double s = b[q][c];
#pragma GCC unroll 4
            for (int p = q + 1; p < 4; ++p) s = s - x[p][c] * a[q][p];
            x[q][c] = a[q][q] * s;
        }
    }
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) inverse[i][j] = x[i][j];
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
    if (invertWithDiagonalPivots(matrix, inverse)) return inverse;
    if (InvertMatrix4(matrix, inverse, PivotTolerance) != SolveOk) throwCannotInvert(matrix, axisName);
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

Matrix4 BuildInverseLD(const ModelConstantsRecord& constants, const InductanceParameters& parameters,
                       const double* x) {
    double L, Ldyn;
    saturatedLD(constants, x, L, Ldyn);
    return InvertInductanceMatrix(BuildLD(parameters, L, Ldyn), parameters.modelType, "LD");
}

Matrix4 BuildInverseLQ(const ModelConstantsRecord& constants, const InductanceParameters& parameters,
                       const double* x) {
    double L, Ldyn;
    saturatedLQ(constants, x, L, Ldyn);
    return InvertInductanceMatrix(BuildLQ(parameters, L, Ldyn), parameters.modelType, "LQ");
}

void BuildSaturatedInverses(const ModelConstantsRecord& constants, const InductanceParameters& parameters,
                            const double* x, SaturatedInverses& result) {
    double LdynD, LdynQ;
    saturatedLD(constants, x, result.Ld, LdynD);
    saturatedLQ(constants, x, result.Lq, LdynQ);
    Matrix4 LD = BuildLD(parameters, result.Ld, LdynD);
    Matrix4 LQ = BuildLQ(parameters, result.Lq, LdynQ);
    RemoveWindingsByModelType(LD, parameters.modelType);
    RemoveWindingsByModelType(LQ, parameters.modelType);
    // Two independent eliminations next to each other: the processor overlaps their chains.
    const bool doneD = invertWithDiagonalPivots(LD, result.inverseLD);
    const bool doneQ = invertWithDiagonalPivots(LQ, result.inverseLQ);
    if (!doneD && InvertMatrix4(LD, result.inverseLD, PivotTolerance) != SolveOk) throwCannotInvert(LD, "LD");
    if (!doneQ && InvertMatrix4(LQ, result.inverseLQ, PivotTolerance) != SolveOk) throwCannotInvert(LQ, "LQ");
}

}  // namespace gentrans
