/*
 * Fills a PreparedModel from the parameter table for one of three problem types. The table's value
 * row is parsed into ParameterValues first, and the transformer, magnetic and remaining constants
 * are then computed from those values in that order. The linear generator builds and inverts its
 * inductance matrices between the last two steps. Everything is written straight into the caller's
 * state, so an exception partway leaves the steps already done in place.
 */
#include "model/PrepareModel.h"

#include "core/Error.h"
#include "core/FloatingPoint.h"
#include "core/SolveLinearSystem.h"
#include "model/InductanceMatrices.h"
#include "model/NumberText.h"

namespace gentrans {
namespace {

// Slots 0 to 5 are overwritten one by one, so a cell that fails to parse leaves the earlier slots
// already holding new values. Slots past the circuit's columns keep what they had.
void readRlcValues(PreparedModel& state, ParameterTable& table) {
    table.setColumnCount(RlcColumnCount);
    for (int c = 0; c < RlcColumnCount; ++c) table.setCell(c, 0, std::string(RlcHeaders[static_cast<std::size_t>(c)]));
    // The marker texts mean nothing to the circuit: they fail like any other non-number.
    for (int c = 0; c < RlcColumnCount; ++c)
        state.ParameterValues[static_cast<std::size_t>(c)] = ParseNumber(table.cell(c, 1));
}

// Column 0 is the data set's name and is never read.
void readGeneratorValues(PreparedModel& state, const ParameterTable& table) {
    const int columns = table.columnCount();
    // Stops at the shorter of the table and ParameterValues, so neither is indexed past its end.
    for (int c = 1; c < columns && c < static_cast<int>(state.ParameterValues.size()); ++c) {
        const std::string& text = table.cell(c, 1);
        // Both marker texts are stored as 0.0, so code that reads ParameterValues cannot tell one
        // from the other.
        state.ParameterValues[static_cast<std::size_t>(c)] =
            (text == ZeroText || text == InfinityText) ? 0.0 : ParseNumber(text);
    }
}

void showMatrix(MatrixGridTexts& grids, int grid, const Matrix4& m, int precision) {
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) grids[grid][i][k] = FormatGeneral(m[i][k], precision);
}

Matrix toMatrix(const Matrix4& m) {
    Matrix result = ZeroMatrix(4, 4);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) result[i][k] = m[i][k];
    return result;
}

// The constant matrices are the saturated ones with both inductances at the unsaturated value.
void prepareLinearMatrices(PreparedModel& state) {
    const ModelConstantsRecord& constants = state.ModelConstants;
    const InductanceParameters parameters = NetworkInductanceParameters(state.ParameterValues, constants);
    // Clears flags left by earlier arithmetic, so that the check after the two builds reports only
    // faults raised since here.
    ClearFloatingPointFlags();
    Matrix4 LD = BuildLD(parameters, constants.Lad, constants.Lad);
    Matrix4 LQ = BuildLQ(parameters, constants.Laq, constants.Laq);
    ThrowOnFloatingPointFault();
    // The windings go before the grids are filled and the matrices inverted, so the grids show the
    // same matrices that are inverted.
    RemoveWindingsByModelType(LD, constants.modelType);
    RemoveWindingsByModelType(LQ, constants.modelType);
    showMatrix(state.matrixGrids, 0, LD, 15);
    showMatrix(state.matrixGrids, 1, LQ, 15);

    // The grids of LD and LQ are already filled here, so they can still be read when an inversion
    // throws. LD_1 and LQ_1 are assigned only after both inversions and the fault check succeed,
    // and keep their previous values otherwise.
    const Matrix4 inverseLD = InvertInductanceMatrix(LD, constants.modelType, "LD");
    const Matrix4 inverseLQ = InvertInductanceMatrix(LQ, constants.modelType, "LQ");
    ThrowOnFloatingPointFault();
    state.LD_1 = toMatrix(inverseLD);
    state.LQ_1 = toMatrix(inverseLQ);
    showMatrix(state.matrixGrids, 2, inverseLD, 5);
    showMatrix(state.matrixGrids, 3, inverseLQ, 5);
}

}  // namespace

void PrepareModel(PreparedModel& state, ParameterTable& table, const PreparationOptions& options) {
    switch (options.problemType) {
        case ProblemType::RlcCircuit:
            state.currentDerivative = DerivativeKind::Rlc;
            readRlcValues(state, table);
            return;
        case ProblemType::LinearGenerator:
            state.currentDerivative = DerivativeKind::LinearGenerator;
            SetOperatingOptions(state.ModelConstants, options.separateWork);
            table.setColumnCount(GeneratorColumnCount);
            readGeneratorValues(state, table);
            SetTransformer(state.ModelConstants, state.ParameterValues, options.transformer);
            SetMagneticConstants(state.ModelConstants, state.ParameterValues);
            prepareLinearMatrices(state);
            SetRemainingConstants(state.ModelConstants, state.ParameterValues);
            return;
        case ProblemType::NonlinearGenerator:
            state.currentDerivative = DerivativeKind::NonlinearGenerator;
            SetOperatingOptions(state.ModelConstants, options.separateWork);
            table.setColumnCount(GeneratorColumnCount);
            // Only this case stores the option; the linear case leaves the field as it was.
            state.ModelConstants.dqSameNonlinearity = options.dqSameNonlinearity;
            readGeneratorValues(state, table);
            SetTransformer(state.ModelConstants, state.ParameterValues, options.transformer);
            SetMagneticConstants(state.ModelConstants, state.ParameterValues);
            SetRemainingConstants(state.ModelConstants, state.ParameterValues);
            return;
    }
}

void ApplyDataControl(PreparedModel& state, ParameterTable& table, const PreparationOptions& options, bool checked) {
    PrepareModel(state, table, options);
    // Reached only when preparation succeeded: if it throws, the row count stays as it was.
    if (!checked) {
        table.setRowCount(2);
        return;
    }
    table.setRowCount(3);
    // Row 2 shows the parsed numbers, so a generator cell holding a marker text appears here as
    // zero.
    for (int c = 0; c < table.columnCount() && c < static_cast<int>(state.ParameterValues.size()); ++c)
        table.setCell(c, 2, FormatGeneral(state.ParameterValues[static_cast<std::size_t>(c)], 15));
}

}  // namespace gentrans
