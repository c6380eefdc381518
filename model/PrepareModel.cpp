#include "model/PrepareModel.h"

#include "core/Error.h"
#include "core/FloatingPoint.h"
#include "core/SolveLinearSystem.h"
#include "model/NumberText.h"

namespace gentrans {
namespace {

constexpr double PivotTolerance = 1e-10;

void readRlcValues(SimulationState& state, ParameterTable& table) {
    table.setColumnCount(RlcColumnCount);
    for (int c = 0; c < RlcColumnCount; ++c) table.setCell(c, 0, std::string(RlcHeaders[static_cast<std::size_t>(c)]));
    // The marker texts mean nothing to the circuit: they fail like any other non-number.
    for (int c = 0; c < RlcColumnCount; ++c) state.ParameterValues[static_cast<std::size_t>(c)] = ParseNumber(table.cell(c, 1));
}

// Column 0 is the data set's name and is never read.
void readGeneratorValues(SimulationState& state, const ParameterTable& table) {
    const int columns = table.columnCount();
    for (int c = 1; c < columns && c < static_cast<int>(state.ParameterValues.size()); ++c) {
        const std::string& text = table.cell(c, 1);
        state.ParameterValues[static_cast<std::size_t>(c)] =
            (text == ZeroText || text == InfinityText) ? 0.0 : ParseNumber(text);
    }
}

// A removed rotor circuit becomes a decoupled unit self-inductance.
void reduceByModelType(Matrix& m, int modelType) {
    auto removeCircuit = [&m](int index) {
        for (int k = 0; k < 4; ++k) {
            m[index][k] = 0.0;
            m[k][index] = 0.0;
        }
        m[index][index] = 1.0;
    };
    if (modelType < 3) removeCircuit(3);
    if (modelType < 2) removeCircuit(2);
}

Matrix buildLD(const Vector& c, double Lad) {
    const double c33 = c[33], c35 = c[35], c37 = c[37], c39 = c[39], c40 = c[40], c42 = c[42];
    return {
        {c33 + Lad, Lad, Lad, Lad},
        {Lad, Lad + c35 + c39 + c42, Lad + c39, Lad + c39 + c42},
        {Lad, Lad + c39, Lad + c37 + c39, Lad + c39},
        {Lad, Lad + c39 + c42, Lad + c39, Lad + c39 + c40 + c42},
    };
}

Matrix buildLQ(const Vector& c, double Laq) {
    const double c33 = c[33], c43 = c[43], c45 = c[45], c46 = c[46], c48 = c[48], c49 = c[49];
    return {
        {c33 + Laq, Laq, Laq, Laq},
        {Laq, Laq + c45 + c43, Laq + c45, Laq + c45},
        {Laq, Laq + c45, Laq + c45 + c48 + c46, Laq + c45 + c48},
        {Laq, Laq + c45, Laq + c45 + c48, Laq + c45 + c48 + c49},
    };
}

void showMatrix(MatrixGridTexts& grids, int grid, const Matrix& m, int precision) {
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) grids[grid][i][k] = FormatGeneral(m[i][k], precision);
}

Matrix invert(const Matrix& m, const char* name) {
    Matrix inverse;
    if (SolveLinearSystem(true, m, inverse, IdentityMatrix(4), PivotTolerance) != SolveOk)
        throw Error(std::string("Inductance matrix ") + name + " is singular");
    return inverse;
}

void prepareLinearMatrices(SimulationState& state) {
    const ModelConstantsRecord& constants = state.ModelConstants;
    ClearFloatingPointFlags();
    Matrix LD = buildLD(state.ParameterValues, constants.Lad);
    Matrix LQ = buildLQ(state.ParameterValues, constants.Laq);
    ThrowOnFloatingPointFault();
    reduceByModelType(LD, constants.modelType);
    reduceByModelType(LQ, constants.modelType);
    showMatrix(state.matrixGrids, 0, LD, 15);
    showMatrix(state.matrixGrids, 1, LQ, 15);

    Matrix inverseLD = invert(LD, "LD");
    Matrix inverseLQ = invert(LQ, "LQ");
    ThrowOnFloatingPointFault();
    state.LD_1 = std::move(inverseLD);
    state.LQ_1 = std::move(inverseLQ);
    showMatrix(state.matrixGrids, 2, state.LD_1, 5);
    showMatrix(state.matrixGrids, 3, state.LQ_1, 5);
}

}  // namespace

void PrepareModel(SimulationState& state, ParameterTable& table, const PreparationOptions& options) {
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
            SetMagneticConstants(state.ModelConstants, state.ParameterValues);
            prepareLinearMatrices(state);
            SetRemainingConstants(state.ModelConstants, state.ParameterValues);
            return;
        case ProblemType::NonlinearGenerator:
            state.currentDerivative = DerivativeKind::NonlinearGenerator;
            SetOperatingOptions(state.ModelConstants, options.separateWork);
            table.setColumnCount(GeneratorColumnCount);
            state.ModelConstants.dqSameNonlinearity = options.dqSameNonlinearity;
            readGeneratorValues(state, table);
            SetMagneticConstants(state.ModelConstants, state.ParameterValues);
            SetRemainingConstants(state.ModelConstants, state.ParameterValues);
            return;
    }
}

void ApplyDataControl(SimulationState& state, ParameterTable& table, const PreparationOptions& options,
                      bool checked) {
    PrepareModel(state, table, options);
    if (!checked) {
        table.setRowCount(2);
        return;
    }
    table.setRowCount(3);
    for (int c = 0; c < table.columnCount() && c < static_cast<int>(state.ParameterValues.size()); ++c)
        table.setCell(c, 2, FormatGeneral(state.ParameterValues[static_cast<std::size_t>(c)], 15));
}

}  // namespace gentrans
