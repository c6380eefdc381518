#include "model/Calculate.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/ParallelFor.h"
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

ResultTable integrate(const SimulationState& state, const Vector& y0, double duration, int stepCount) {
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

ResultTable run(const SimulationState& prepared, const Vector& y0, const RunSettings& settings) {
    const int stepCount = static_cast<int>(std::trunc(settings.stepsPerSecond * settings.duration));
    return integrate(prepared, y0, settings.duration, stepCount);
}

void runOnce(SimulationState& state, const Vector& y0, const RunSettings& settings) {
    state.StoredResults.clear();
    state.StoredResults = run(state, y0, settings);
}

// One run of a sweep: its change, the model prepared for it (a copy, so the runs are independent
// of each other and of the command's state) and what the run gave.
struct SweepRun {
    double change;
    SimulationState prepared;
    ResultTable results;
    std::exception_ptr failure;
};

// The runs of a sweep at once, on all cores. Preparation stays in order on the command's state
// (it is cheap and reads the table); the integrations run side by side, each on its own copy;
// the results are handed over in order, as one run after the other would: up to the first
// failure (of a preparation or a run), which then ends the command with the table cell and the
// state of that run, as if the later runs had never started.
void sweep(SimulationState& state, ParameterTable& table, const RunSettings& settings, const Vector& y0,
           const std::vector<double>& changes, RunObserver& observer) {
    const int n = settings.parameterNumber;
    const double base = state.ParameterValues[static_cast<std::size_t>(n)];
    auto cellText = [&](double x) { return FormatGeneral((x + 1) * base, 15); };

    state.StoredResults.clear();
    std::vector<SweepRun> runs;
    runs.reserve(changes.size());
    std::exception_ptr preparationFailure;
    for (double x : changes) {
        table.setCell(n, 1, cellText(x));
        try {
            PrepareModel(state, table, settings.preparation);
        } catch (...) {
            preparationFailure = std::current_exception();
            break;
        }
        runs.push_back({x, state, {}, nullptr});
    }

    ParallelFor(runs.size(), [&](std::size_t k) {
        try {
            runs[k].results = run(runs[k].prepared, y0, settings);
        } catch (...) {
            runs[k].failure = std::current_exception();
        }
    });

    const std::string lastPreparedText = table.cell(n, 1);
    for (SweepRun& finished : runs) {
        table.setCell(n, 1, cellText(finished.change));
        if (finished.failure) {
            state = std::move(finished.prepared);
            std::rethrow_exception(finished.failure);
        }
        state.StoredResults = std::move(finished.results);
        observer.runFinished(state.StoredResults, finished.change);
    }
    if (preparationFailure) {
        table.setCell(n, 1, lastPreparedText);
        std::rethrow_exception(preparationFailure);
    }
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
    PrepareModel(state, table, options);
    const Vector y0 = initialState(state, options.problemType);
    observer.initialStateFormed(options.problemType);

    if (!settings.sweep) {
        runOnce(state, y0, settings);
        observer.runFinished(state.StoredResults, std::nullopt);
        return;
    }

    const int n = settings.parameterNumber;
    if (!canVary(options.problemType, n))
        throw Error("Parameter " + std::to_string(n) + " cannot be varied for this problem type");
    const double band = settings.sweepBand;

    std::vector<double> changes;
    if (band > 0) {
        // -band + band is exactly 0 and 0 + band exactly band: three runs.
        for (double x = -band; x <= band; x = band + x) changes.push_back(x);
    } else {
        changes.push_back(0.0);  // a zero band would never advance
    }
    const double base = state.ParameterValues[static_cast<std::size_t>(n)];
    sweep(state, table, settings, y0, changes, observer);
    table.setCell(n, 1, FormatGeneral(base, 15));
}

}  // namespace gentrans
