#include "model/InductanceMatrices.h"

#include <string>

#include "core/Error.h"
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
    if (InvertMatrix4(matrix, inverse, 1e-10) != SolveOk)
        throw Error(std::string("Inductance matrix ") + axisName + " is singular");
    return inverse;
}

Matrix4 BuildInverseLD(const ModelConstantsRecord& constants, const InductanceParameters& parameters,
                       const double* x) {
    const double L = Ladr(constants, x[1]);
    const double slope = dLadr(constants, x[1]);
    const double Ldyn = L + slope * (((x[1] + x[2]) + x[3]) + x[4]);
    return InvertInductanceMatrix(BuildLD(parameters, L, Ldyn), parameters.modelType, "LD");
}

Matrix4 BuildInverseLQ(const ModelConstantsRecord& constants, const InductanceParameters& parameters,
                       const double* x) {
    const double L = Laqr(constants, x[5]);
    const double slope = dLaqr(constants, x[5]);
    const double Ldyn = L + slope * (((x[5] + x[6]) + x[7]) + x[8]);
    return InvertInductanceMatrix(BuildLQ(parameters, L, Ldyn), parameters.modelType, "LQ");
}

}  // namespace gentrans
