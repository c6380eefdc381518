#pragma once

#include <array>
#include <string>

#include "core/ResultTable.h"
#include "core/Vector.h"
#include "model/ModelConstants.h"
#include "model/ParameterTable.h"

namespace gentrans {

// Item order of the problem-type selector.
enum class ProblemType : int { RlcCircuit = 0, LinearGenerator = 1, NonlinearGenerator = 2 };

// Which right-hand side the next run integrates.
enum class DerivativeKind { None, Rlc, LinearGenerator, NonlinearGenerator };

// Texts of the four matrix grids: LD, LQ (15 significant digits), LD_1, LQ_1 (5 digits);
// grid g, row i, column k.
using MatrixGridTexts = std::array<std::array<std::array<std::string, 4>, 4>, 4>;

// Everything that lives from one command to the next. The application (window or batch runner)
// owns one and passes it to the commands.
struct SimulationState {
    Vector ParameterValues = Vector(GeneratorColumnCount, 0.0);
    Matrix LD_1;
    Matrix LQ_1;
    ResultTable StoredResults;
    ModelConstantsRecord ModelConstants;
    DerivativeKind currentDerivative = DerivativeKind::None;
    bool IntegrationMethod = true;  // true: six-stage scheme
    MatrixGridTexts matrixGrids;    // written by the linear preparation only
};

}  // namespace gentrans
