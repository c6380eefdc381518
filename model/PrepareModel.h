#pragma once

#include "model/ParameterTable.h"
#include "model/RunSettings.h"
#include "model/SimulationState.h"

namespace gentrans {

// Turns the table into the model of the chosen problem type: sets currentDerivative first,
// adapts the table's columns (6 with the RLC headers, or 60), parses the value row into
// ParameterValues and computes ModelConstants; the linear generator also builds, inverts and
// shows LD and LQ (state.matrixGrids, LD_1, LQ_1); with the transformer their stator entries
// hold Ls + Xtraf_r.
// Throws Error("'<text>' is not a valid floating point value") at the first unreadable cell,
// FloatingPointError from the constants, Error("Inductance matrix LD is singular") (or LQ)
// after the grids of LD and LQ were written.
void PrepareModel(PreparedModel& state, ParameterTable& table, const PreparationOptions& options);

// Data control: prepares the model, then shows (checked) or hides the check row; checked
// writes ParameterValues in the general 15-digit format into row 2 of every column.
void ApplyDataControl(PreparedModel& state, ParameterTable& table, const PreparationOptions& options, bool checked);

}  // namespace gentrans
