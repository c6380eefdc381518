#pragma once

#include "model/ParameterTable.h"
#include "model/SimulationState.h"

namespace gentrans {

// What preparation reads from the window's option controls.
struct PreparationOptions {
    ProblemType problemType = ProblemType::LinearGenerator;
    bool separateWork = false;        // "sepatated work" chosen
    bool dqSameNonlinearity = true;   // "Nonlinearity for axes d/q is the same" checked
};

// Turns the table into the model of the chosen problem type: sets currentDerivative first,
// adapts the table's columns (6 with the RLC headers, or 60), parses the value row into
// ParameterValues and computes ModelConstants; the linear generator also builds, inverts and
// shows LD and LQ (state.matrixGrids, LD_1, LQ_1).
// Throws Error("'<text>' is not a valid floating point value") at the first unreadable cell,
// FloatingPointError from the constants, Error("Inductance matrix LD is singular") (or LQ)
// after the grids of LD and LQ were written.
void PrepareModel(SimulationState& state, ParameterTable& table, const PreparationOptions& options);

// Data control: prepares the model, then shows (checked) or hides the check row; checked
// writes ParameterValues in the general 15-digit format into row 2 of every column.
void ApplyDataControl(SimulationState& state, ParameterTable& table, const PreparationOptions& options,
                      bool checked);

}  // namespace gentrans
