#include "model/Calculate.h"
#include "model/RunWatch.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include "core/Error.h"
#include "core/RungeKuttaIntegrate.h"
#include "model/DataSets.h"
#include "model/ManyRuns.h"
#include "model/ModelDerivative.h"
#include "model/NumberText.h"
#include "model/RunVocabulary.h"

namespace gentrans {

// Column 0 is the data set's name for the generators; the circuit reads only columns 0 to 5.
bool CanVaryParameter(ProblemType problemType, int column) {
    if (problemType == ProblemType::RlcCircuit) return column >= 0 && column < RlcColumnCount;
    return column >= 1 && column < GeneratorColumnCount;
}

namespace {

constexpr const char* CancelledText = "The calculation was cancelled";

bool Watched(const RunWatch& watch) { return watch.cancelled != nullptr || watch.stepsMade != nullptr; }

// Each step of a watched run: counted, and the end of the run once cancelled.
void WatchSteps(const RunWatch& watch, ManyRunsCalls& calls) {
    calls.stopAfter = [watch](std::size_t, const double*) {
        if (watch.stepsMade) watch.stepsMade->fetch_add(1, std::memory_order_relaxed);
        return watch.cancelled != nullptr && watch.cancelled->load(std::memory_order_relaxed);
    };
}

void runOnce(SimulationState& state, const Vector& y0, const RunSettings& settings, const RunWatch& watch) {
    state.StoredResults.clear();
    if (!Watched(watch)) {
        state.StoredResults = Integrate(state, y0, settings);
        return;
    }
    // The same table as Integrate's, step by step where the watcher can see and stop it.
    ManyRunsCalls calls;
    calls.prepare = [&](std::size_t, SimulationState& prepared, Vector& start) {
        static_cast<PreparedModel&>(prepared) = state;
        start = y0;
    };
    std::exception_ptr failure;
    calls.done = [&](std::size_t, ResultTable&& results) { state.StoredResults = std::move(results); };
    calls.failed = [&](std::size_t, std::exception_ptr runFailure) { failure = runFailure; };
    WatchSteps(watch, calls);
    RunMany(1, settings, calls, {.threads = 1, .lanes = 1, .cancelled = watch.cancelled});
    ThrowIfCancelled(watch.cancelled, CancelledText);
    if (failure) std::rethrow_exception(failure);
}

constexpr std::size_t StepsBetweenReports = 4096;

std::size_t stepCountOf(const RunSettings& settings) {
    return static_cast<std::size_t>(std::max(StepCount(settings), 0));
}

// A run's equations as they are, their rows handed to the observer in pieces of this many rows.
template <class Equations>
class HandingOverRows : public Equations {
public:
    HandingOverRows(const Equations& equations, RunObserver& observer, std::optional<double> change,
                    std::size_t stepCount)
        : Equations(equations), observer_(observer), change_(change), stepCount_(stepCount) {}
    static constexpr std::size_t rowWindow() { return StepsBetweenReports; }
    void rowsMade(const double* rows, std::size_t count, std::size_t width) {
        observer_.rowsMade(rows, count, width, change_);
        rows_ += count;
        if (observer_.watchesSteps()) observer_.stepsMade(rows_ - 1, stepCount_, change_);
    }

private:
    RunObserver& observer_;
    std::optional<double> change_;
    std::size_t stepCount_;
    std::size_t rows_ = 0;
};

// A run's equations as they are, the observer told every few thousand steps how far they got.
template <class Equations>
class ReportingSteps : public Equations {
public:
    ReportingSteps(const Equations& equations, RunObserver& observer, std::size_t stepCount)
        : Equations(equations), observer_(observer), stepCount_(stepCount) {}
    bool stopAfter(const double* /*row*/) {
        if (++steps_ % StepsBetweenReports == 0) observer_.stepsMade(steps_, stepCount_, std::nullopt);
        return false;
    }

private:
    RunObserver& observer_;
    std::size_t stepCount_;
    std::size_t steps_ = 0;
};

// runOnce with the observer told how far the run has got.
void runWatched(SimulationState& state, const Vector& y0, const RunSettings& settings, RunObserver& observer) {
    state.StoredResults.clear();
    ModelDerivative derivative(state, &settings.events);
    state.StoredResults = derivative.visit([&](auto& equations) {
        ReportingSteps<std::remove_cvref_t<decltype(equations)>> f(equations, observer, stepCountOf(settings));
        return RungeKuttaIntegrate(settings.scheme == IntegrationScheme::SixStage, OutputStartColumn, f, y0,
                                   settings.duration, StepCount(settings));
    });
}

// runOnce with the rows handed over as they are made; StoredResults keeps the last of them.
void runStreamed(SimulationState& state, const Vector& y0, const RunSettings& settings, RunObserver& observer,
                 std::optional<double> change) {
    state.StoredResults.clear();
    ModelDerivative derivative(state, &settings.events);
    state.StoredResults = derivative.visit([&](auto& equations) {
        HandingOverRows<std::remove_cvref_t<decltype(equations)>> f(equations, observer, change, stepCountOf(settings));
        return RungeKuttaIntegrate(settings.scheme == IntegrationScheme::SixStage, OutputStartColumn, f, y0,
                                   settings.duration, StepCount(settings));
    });
    observer.runFinished(state.StoredResults, change);
}

// The sweep's runs one after the other, each streamed: what changed when one fails is what the
// side-by-side sweep leaves.
void sweepStreamed(SimulationState& state, ParameterTable& table, const RunSettings& settings, const Vector& y0,
                   const std::vector<double>& changes, RunObserver& observer) {
    const int n = *settings.sweepColumn;
    const double base = state.ParameterValues[static_cast<std::size_t>(n)];
    for (double x : changes) {
        table.setCell(n, 1, FormatGeneral((x + 1) * base, 15));
        PrepareModel(state, table, settings.preparation());
        runStreamed(state, y0, settings, observer, x);
    }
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
// and reads the table); the integrations run side by side (model/ManyRuns.h), each on its own
// copy; the results are handed over in order, as one run after the other would: up to the first
// failure (of a preparation or a run), which then ends the command with the table cell and the
// state of that run, as if the later runs had never started.
void sweep(SimulationState& state, ParameterTable& table, const RunSettings& settings, const Vector& y0,
           const std::vector<double>& changes, RunObserver& observer, const RunWatch& watch) {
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

    ManyRunsCalls calls;
    calls.prepare = [&](std::size_t k, SimulationState& prepared, Vector& start) {
        static_cast<PreparedModel&>(prepared) = runs[k].prepared;
        start = y0;
    };
    calls.done = [&](std::size_t k, ResultTable&& results) { runs[k].results = std::move(results); };
    calls.failed = [&](std::size_t k, std::exception_ptr failure) { runs[k].failure = failure; };
    ManyRunsControl control;
    if (Watched(watch)) {
        WatchSteps(watch, calls);
        control.cancelled = watch.cancelled;
    }
    RunMany(runs.size(), settings, calls, control);
    if (watch.cancelled && watch.cancelled->load()) {
        table.setCell(n, 1, FormatGeneral(base, 15));
        throw Cancelled(CancelledText);
    }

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
    ModelDerivative equations(*this);
    equations(t, y, out);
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

ResultTable IntegrateSteps(ModelDerivative& derivative, IntegrationScheme scheme, const Vector& y0, double tEnd,
                           int stepCount) {
    const bool sixStage = scheme == IntegrationScheme::SixStage;
    return derivative.visit([&](auto& equations) {
        return RungeKuttaIntegrate(sixStage, OutputStartColumn, equations, y0, tEnd, stepCount);
    });
}

ResultTable Integrate(const PreparedModel& model, const Vector& y0, const RunSettings& settings) {
    ModelDerivative derivative(model, &settings.events);
    return IntegrateSteps(derivative, settings.scheme, y0, settings.duration, StepCount(settings));
}

ResultTable RunOnce(ParameterTable& table, const RunSettings& settings) {
    RunObserver quiet;
    SimulationState state;
    RunSettings single = settings;
    single.sweepColumn.reset();
    Calculate(state, table, single, quiet);
    return std::move(state.StoredResults);
}

std::string ChangeText(std::optional<double> change) {
    if (!change) return "no change";
    return "change = " + FormatFixed(PercentOf(*change), 2) + " %";
}

Vector PrepareSingleRun(SimulationState& state, ParameterTable& table, const RunSettings& settings) {
    CheckEventsFitProblem(settings.problemType, !settings.events.empty());
    if (settings.dataSet) LoadDataSet(table, *settings.dataSet);
    const PreparationOptions options = settings.preparation();
    if (settings.initialState && settings.initialState->size() != static_cast<std::size_t>(ResultColumnCount))
        throw Error("The initial state has " + std::to_string(settings.initialState->size()) + " entries, not " +
                    std::to_string(ResultColumnCount));
    if (settings.start == StartKind::Steady && !settings.initialState)
        throw Error("A steady start needs the operating point's row as the initial state");
    PrepareModel(state, table, options);
    return settings.initialState ? *settings.initialState : InitialState(state, options.problemType);
}

RunSummary Calculate(SimulationState& state, ParameterTable& table, const RunSettings& settings,
                     RunObserver& observer) {
    return Calculate(state, table, settings, observer, RunWatch{});
}

RunSummary Calculate(SimulationState& state, ParameterTable& table, const RunSettings& settings, RunObserver& observer,
                     const RunWatch& watch) {
    const PreparationOptions options = settings.preparation();
    const Vector y0 = PrepareSingleRun(state, table, settings);
    observer.initialStateFormed(options.problemType);

    RunSummary summary;
    summary.stepCount = StepCount(settings);
    auto finish = [&](int runCount) {
        summary.stepSize = StepSize(settings, y0[0]);
        summary.runCount = runCount;
        // A streamed run keeps only its last rows; a run that ends keeps every step's row.
        summary.rowCount = observer.streamsRows() ? stepCountOf(settings) + 1 : state.StoredResults.rowCount();
        return summary;
    };
    if (!settings.sweepColumn) {
        if (observer.streamsRows()) {
            runStreamed(state, y0, settings, observer, std::nullopt);
            return finish(1);
        }
        if (observer.watchesSteps() && !Watched(watch))
            runWatched(state, y0, settings, observer);
        else
            runOnce(state, y0, settings, watch);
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
    if (observer.streamsRows())
        sweepStreamed(state, table, settings, y0, changes, observer);
    else
        sweep(state, table, settings, y0, changes, observer, watch);
    table.setCell(n, 1, FormatGeneral(base, 15));
    return finish(static_cast<int>(changes.size()));
}

}  // namespace gentrans
