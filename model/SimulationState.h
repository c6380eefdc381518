#pragma once

#include <array>
#include <string>

#include "core/ResultTable.h"
#include "core/Vector.h"
#include "model/ModelConstants.h"
#include "model/ModelKinds.h"
#include "model/ParameterTable.h"
#include "model/ResultLayout.h"

namespace gentrans {

// Texts of the four matrix grids: LD, LQ (15 significant digits), LD_1, LQ_1 (5 digits);
// grid g, row i, column k.
using MatrixGridTexts = std::array<std::array<std::array<std::string, 4>, 4>, 4>;

// The model as preparation leaves it: everything a run reads. A run never changes it, so runs
// can share it or each take a copy.
struct PreparedModel {
    Vector ParameterValues = Vector(GeneratorColumnCount, 0.0);
    Matrix LD_1;
    Matrix LQ_1;
    ModelConstantsRecord ModelConstants;
    DerivativeKind currentDerivative = DerivativeKind::None;
    MatrixGridTexts matrixGrids;  // written by the linear preparation only

    // The right-hand side at (t, y): y has ResultColumnCount entries (layout in ResultLayout.h)
    // and may be changed in place (the control angle is limited); out receives ResultColumnCount
    // entries. Each call is an evaluation of its own: the power system has failed in it only if
    // t > 4. Throws Error("No model has been prepared") before any preparation.
    void derivative(double t, double* y, double* out) const;
};

// Everything that lives from one command to the next: the prepared model and the table of the
// last run. The application (window, batch runner) owns one and passes it to the commands.
struct SimulationState : PreparedModel {
    ResultTable StoredResults;
};

}  // namespace gentrans
