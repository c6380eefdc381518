#include "model/Calculate.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/ParallelFor.h"
#include "core/RungeKuttaIntegrate.h"
#include "model/DataSets.h"
#include "model/GeneratorDerivative.h"
#include "model/NumberText.h"
#include "model/RlcDerivative.h"

namespace gentrans {
namespace {

int stepCountOf(const RunSettings& settings) {
    return static_cast<int>(std::trunc(settings.stepsPerSecond * settings.duration));
}

}  // namespace

// Column 0 is the data set's name for the generators; the circuit reads only columns 0 to 5.
bool CanVaryParameter(ProblemType problemType, int column) {
    if (problemType == ProblemType::RlcCircuit) return column >= 0 && column < RlcColumnCount;
    return column >= 1 && column < GeneratorColumnCount;
}

namespace {

void runOnce(SimulationState& state, const Vector& y0, const RunSettings& settings) {
    state.StoredResults.clear();
    state.StoredResults = Integrate(state, y0, settings);
}

// One run of a sweep: its change, the model prepared for it (a copy, so the runs are independent
// of each other and of the command's state) and what the run gave.
struct SweepRun {
    double change;
    PreparedModel prepared;
    ResultTable results;
    std::exception_ptr failure;
};

// The runs of a sweep at once. Preparation stays in order on the command's state (it is cheap
// and reads the table); the integrations run side by side, each on its own copy; the results are
// handed over in order, as one run after the other would: up to the first failure (of a
// preparation or a run), which then ends the command with the table cell and the state of that
// run, as if the later runs had never started.
void sweep(SimulationState& state, ParameterTable& table, const RunSettings& settings, const Vector& y0,
           const std::vector<double>& changes, RunObserver& observer) {
    const int n = *settings.sweepColumn;
    const double base = state.ParameterValues[static_cast<std::size_t>(n)];
    auto cellText = [&](double x) { return FormatGeneral((x + 1) * base, 15); };

    state.StoredResults.clear();
    std::vector<SweepRun> runs;
    runs.reserve(changes.size());
    std::exception_ptr preparationFailure;
    for (double x : changes) {
        table.setCell(n, 1, cellText(x));
        try {
            PrepareModel(state, table, settings.preparation());
        } catch (...) {
            preparationFailure = std::current_exception();
            break;
        }
        runs.push_back({x, state, {}, nullptr});
    }

    ParallelFor(runs.size(), [&](std::size_t k) {
        try {
            runs[k].results = Integrate(runs[k].prepared, y0, settings);
        } catch (...) {
            runs[k].failure = std::current_exception();
        }
    });

    const std::string lastPreparedText = table.cell(n, 1);
    for (SweepRun& finished : runs) {
        table.setCell(n, 1, cellText(finished.change));
        if (finished.failure) {
            static_cast<PreparedModel&>(state) = std::move(finished.prepared);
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

}  // namespace

void PreparedModel::derivative(double t, double* y, double* out) const {
    switch (currentDerivative) {
        case DerivativeKind::Rlc: {
            const RlcDerivative f(ParameterValues);
            return f(t, y, out);
        }
        case DerivativeKind::LinearGenerator: {
            LinearGeneratorDerivative f(ModelConstants, LD_1, LQ_1);
            return f(t, y, out);
        }
        case DerivativeKind::NonlinearGenerator: {
            NonlinearGeneratorDerivative f(ModelConstants, ParameterValues);
            return f(t, y, out);
        }
        case DerivativeKind::None:
            break;
    }
    throw Error("No model has been prepared");
}

Vector InitialState(const PreparedModel& model, ProblemType problemType) {
    Vector y0(ResultColumnCount, 0.0);
    if (problemType == ProblemType::RlcCircuit) {
        y0[1] = model.ParameterValues[4];  // q0
        y0[2] = model.ParameterValues[5];  // I0
    } else {
        y0[9] = model.ModelConstants.omegaS;
        y0[11] = HalfPi;
        y0[12] = HalfPi;
    }
    return y0;
}

ResultTable Integrate(const PreparedModel& model, const Vector& y0, const RunSettings& settings) {
    const bool sixStage = settings.scheme == IntegrationScheme::SixStage;
    const double duration = settings.duration;
    const int stepCount = stepCountOf(settings);
    switch (model.currentDerivative) {
        case DerivativeKind::Rlc:
            return RungeKuttaIntegrate(sixStage, OutputStartColumn, RlcDerivative(model.ParameterValues), y0, duration,
                                       stepCount);
        case DerivativeKind::LinearGenerator:
            return RungeKuttaIntegrate(sixStage, OutputStartColumn,
                                       LinearGeneratorDerivative(model.ModelConstants, model.LD_1, model.LQ_1, &settings.events), y0,
                                       duration, stepCount);
        case DerivativeKind::NonlinearGenerator:
            return RungeKuttaIntegrate(sixStage, OutputStartColumn,
                                       NonlinearGeneratorDerivative(model.ModelConstants, model.ParameterValues, &settings.events),
                                       y0,
                                       duration, stepCount);
        case DerivativeKind::None:
            break;
    }
    throw Error("No model has been prepared");
}

std::string ChangeText(std::optional<double> change) {
    if (!change) return "no change";
    return "change = " + FormatFixed(*change * 100, 2) + " %";
}

RunSummary Calculate(SimulationState& state, ParameterTable& table, const RunSettings& settings,
                     RunObserver& observer) {
    if (settings.dataSet) LoadDataSet(table, *settings.dataSet);
    const PreparationOptions options = settings.preparation();
    if (settings.initialState && settings.initialState->size() != static_cast<std::size_t>(ResultColumnCount))
        throw Error("The initial state has " + std::to_string(settings.initialState->size()) + " entries, not " +
                    std::to_string(ResultColumnCount));
    PrepareModel(state, table, options);
    const Vector y0 = settings.initialState ? *settings.initialState : InitialState(state, options.problemType);
    observer.initialStateFormed(options.problemType);

    RunSummary summary;
    summary.stepCount = stepCountOf(settings);
    auto finish = [&](int runCount) {
        summary.stepSize = (settings.duration - y0[0]) / summary.stepCount;  // as the integrator formed it
        summary.runCount = runCount;
        summary.rowCount = state.StoredResults.rowCount();
        return summary;
    };
    if (!settings.sweepColumn) {
        runOnce(state, y0, settings);
        observer.runFinished(state.StoredResults, std::nullopt);
        return finish(1);
    }

    const int n = *settings.sweepColumn;
    if (!CanVaryParameter(options.problemType, n))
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
    return finish(static_cast<int>(changes.size()));
}

}  // namespace gentrans
