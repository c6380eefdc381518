#pragma once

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
