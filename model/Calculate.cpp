#include "model/Calculate.h"

#include <cmath>
#include <string>

#include "core/Error.h"
#include "core/RungeKuttaIntegrate.h"
#include "model/GeneratorDerivative.h"
#include "model/NumberText.h"
#include "model/RlcDerivative.h"

namespace gentrans {
namespace {

constexpr double HalfPi = 1.5707963267948966;

Vector initialState(const SimulationState& state, ProblemType problemType) {
    Vector y0(ResultColumnCount, 0.0);
    if (problemType == ProblemType::RlcCircuit) {
        y0[1] = state.ParameterValues[4];  // q0
        y0[2] = state.ParameterValues[5];  // I0
    } else {
        y0[9] = state.ModelConstants.omegaS;
        y0[11] = HalfPi;
        y0[12] = HalfPi;
    }
    return y0;
}

ResultTable integrate(SimulationState& state, const Vector& y0, double duration, int stepCount) {
    const bool sixStage = state.IntegrationMethod;
    switch (state.currentDerivative) {
        case DerivativeKind::Rlc:
            return RungeKuttaIntegrate(sixStage, OutputStartColumn, RlcDerivative(state.ParameterValues), y0, duration,
                                       stepCount);
        case DerivativeKind::LinearGenerator:
            return RungeKuttaIntegrate(sixStage, OutputStartColumn,
                                       LinearGeneratorDerivative(state.ModelConstants, state.LD_1, state.LQ_1), y0,
                                       duration, stepCount);
        case DerivativeKind::NonlinearGenerator:
            return RungeKuttaIntegrate(sixStage, OutputStartColumn,
                                       NonlinearGeneratorDerivative(state.ModelConstants, state.ParameterValues), y0,
                                       duration, stepCount);
        case DerivativeKind::None:
            break;
    }
    throw Error("No model has been prepared");
}

void runOnce(SimulationState& state, const Vector& y0, const RunSettings& settings) {
    state.StoredResults.clear();
    const int stepCount = static_cast<int>(std::trunc(settings.stepsPerSecond * settings.duration));
    state.StoredResults = integrate(state, y0, settings.duration, stepCount);
}

// Column 0 is the data set's name for the generators; the circuit reads only columns 0 to 5.
bool canVary(ProblemType problemType, int column) {
    if (problemType == ProblemType::RlcCircuit) return column >= 0 && column < RlcColumnCount;
    return column >= 1 && column < GeneratorColumnCount;
}

}  // namespace

int StepsPerSecondForItem(int item) {
    switch (item) {
        case 1: return 2000;
        case 2: return 5000;
        default: return 1000;
    }
}

std::string ChangeText(std::optional<double> change) {
    if (!change) return "no change";
    return "change = " + FormatFixed(*change * 100, 2) + " %";
}

void Calculate(SimulationState& state, ParameterTable& table, const RunSettings& settings, RunObserver& observer) {
    const PreparationOptions& options = settings.preparation;
    if (settings.initialState && settings.initialState->size() != static_cast<std::size_t>(ResultColumnCount))
        throw Error("The initial state has " + std::to_string(settings.initialState->size()) + " entries, not " +
                    std::to_string(ResultColumnCount));
    PrepareModel(state, table, options);
    const Vector y0 = settings.initialState ? *settings.initialState : initialState(state, options.problemType);
    observer.initialStateFormed(options.problemType);

    if (!settings.sweep) {
        runOnce(state, y0, settings);
        observer.runFinished(state.StoredResults, std::nullopt);
        return;
    }

    const int n = settings.parameterNumber;
    if (!canVary(options.problemType, n))
        throw Error("Parameter " + std::to_string(n) + " cannot be varied for this problem type");
    const double base = state.ParameterValues[static_cast<std::size_t>(n)];
    const double band = settings.sweepBand;

    auto sweepRun = [&](double x) {
        table.setCell(n, 1, FormatGeneral((x + 1) * base, 15));
        PrepareModel(state, table, options);
        runOnce(state, y0, settings);
        observer.runFinished(state.StoredResults, x);
    };
    if (band > 0) {
        // -band + band is exactly 0 and 0 + band exactly band: three runs.
        for (double x = -band; x <= band; x = band + x) sweepRun(x);
    } else {
        sweepRun(0.0);  // a zero band would never advance
    }
    table.setCell(n, 1, FormatGeneral(base, 15));
}

}  // namespace gentrans
