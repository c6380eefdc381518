#pragma once

#include <optional>
#include <string>

#include "core/ResultTable.h"
#include "model/ModelDerivative.h"
#include "model/ParameterTable.h"
#include "model/PrepareModel.h"
#include "model/RunSettings.h"
#include "model/SimulationState.h"

namespace gentrans {

// What the caller does between the steps of a command.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // After the first preparation, once the initial state is formed and before any run.
    virtual void initialStateFormed(ProblemType /*problemType*/) {}
    // After each run, in order: StoredResults holds it and the swept cell holds the run's
    // value; change is the sweep's relative change (-band, 0, +band) or empty for a single run.
    virtual void runFinished(const ResultTable& /*results*/, std::optional<double> /*change*/) {}
    // True: the rows go to rowsMade as they are made and no run keeps its whole table, so a run
    // of any length takes the same memory. The runs of a sweep are then made one after the other;
    // runFinished still follows each run, with a table of its last rows only.
    virtual bool streamsRows() const { return false; }
    // Rows of the current run in order, each once (count rows of width entries).
    virtual void rowsMade(const double* /*rows*/, std::size_t /*count*/, std::size_t /*width*/,
                          std::optional<double> /*change*/) {}
    // True: stepsMade hears how far a single or streamed run has got, every few thousand steps,
    // from the thread that makes it (for a progress display).
    virtual bool watchesSteps() const { return false; }
    virtual void stepsMade(std::size_t /*steps*/, std::size_t /*stepCount*/, std::optional<double> /*change*/) {}
};

// The Calculate command without its window: load the data set if one is given, prepare, form
// y0, one run or the three-run sweep (the swept cell rewritten in the table for each run and
// written back afterwards; the runs go side by side on all cores, each on its own prepared copy,
// and are handed to the observer in order).
// Throws the failures of preparation and integration; what changed before stays, as if the runs
// had gone one after the other: the runs before the failing one were handed over, the swept
// cell and the state are those of the failing run.
// A steady start without its initial state (see analysis/SteadyStart.h) throws Error before
// anything is prepared. Events with the RLC circuit throw SettingError
// (model/RunVocabulary.h). A sweep of a column the model does not read throws
// Error("Parameter <n> cannot be varied for this problem type") before any run; a band of 0
// makes one run reported as a change of 0.
RunSummary Calculate(SimulationState& state, ParameterTable& table, const RunSettings& settings, RunObserver& observer);

// The initial state of a run of the prepared model: time 0; the circuit's charge and current
// from parameters 4 and 5; a generator at the power system's speed with alfa = beta = pi/2.
Vector InitialState(const PreparedModel& model, ProblemType problemType);

// What the Calculate command does before its runs: loads the data set if the settings name one,
// prepares the model and forms the first row. Throws as Calculate does.
Vector PrepareSingleRun(SimulationState& state, ParameterTable& table, const RunSettings& settings);

// One run of the prepared model from y0 to settings.duration in StepCount(settings) steps.
// Throws FloatingPointError from a diverging run; Error when no model has been prepared.
ResultTable Integrate(const PreparedModel& model, const Vector& y0, const RunSettings& settings);

// stepCount steps of the scheme from y0 to tEnd: the integration of every run, for callers
// that keep a derivative between integrations (the analysis' single steps).
ResultTable IntegrateSteps(ModelDerivative& derivative, IntegrationScheme scheme, const Vector& y0, double tEnd,
                           int stepCount);

// One run of `table` as the Calculate command makes it, seen by no one: any sweep in the
// settings is left out, and the table the run leaves behind stays in `table`. Throws the
// run's failure.
ResultTable RunOnce(ParameterTable& table, const RunSettings& settings);

// Whether a run of this problem type reads the value of `column` (what a sweep or a study may vary).
bool CanVaryParameter(ProblemType problemType, int column);

// The text of the display after a run: "no change" or "change = -25,00 %".
std::string ChangeText(std::optional<double> change);

}  // namespace gentrans
