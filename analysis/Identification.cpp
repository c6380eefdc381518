/*
 * Fits machine parameters to a recorded time course by repeating the recorded experiment in
 * simulation and comparing it at the recorded times, and ranks parameters by how strongly they
 * move that comparison. comparisonOf checks the recording and fixes the points, scales and run
 * length; runFor and runsFor carry out one run or a batch; residualsOf turns a run into scaled
 * differences. Identify drives these through RecordingModel and RecordingCost inside Ceres, while
 * SensitivityRanking uses the batch directly. Cancellation travels as an exception that the cost
 * function turns into a refused evaluation, so Identify checks the flag again after the solver.
 */
#include "analysis/Identification.h"

#include <ceres/ceres.h>

#include <Eigen/Dense>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>

#include "analysis/AnalysisReport.h"
#include "analysis/ModelEvaluation.h"
#include "analysis/OperatingPoint.h"
#include "analysis/ShortCircuitScenario.h"
#include "core/Error.h"
#include "model/ManyRuns.h"
#include "model/NumberText.h"
#include "model/ParameterNames.h"
#include "model/Study.h"
#include "model/StudyPlan.h"

namespace gentrans {
namespace {

constexpr double JacobianStep = 1e-4;     // of the parameter's scale
constexpr double SensitivityStep = 1e-3;  // relative
constexpr double CorrelationWarning = 0.95;
// A variable that hardly moves (the regulator's integral term, a speed held by the power system)
// is weighed as if it moved by this much, so that rounding does not drive the fit.
constexpr double ScaleFloor = 1e-3;

// Names a parameter in messages by column and, if it has one, by name; without a name the column
// number stands alone.
std::string parameterLabel(const ParameterTable& table, int column) {
    const std::string name = ParameterName(table, column);
    return "Parameter " + std::to_string(column) + (name.empty() ? "" : " (" + name + ")");
}

// The recorded points the model is compared at, and the scale of each variable.
struct Comparison {
    std::vector<std::size_t> variables;  // indices into curves.columns
    // Parallel to variables: scales[v] belongs to curves.columns[variables[v]].
    std::vector<double> scales;
    std::size_t points = 0;  // reference times used (from the first)
    double duration = 0;     // of the runs
    std::string beyondRun;   // a warning: the recording goes on after the command's run
    std::size_t residualCount() const { return variables.size() * points; }
};

// Decides whether a recording can be compared at all and throws AnalysisError otherwise, so the
// later steps can rely on at least one variable, two points and a run that reaches the last point.
Comparison comparisonOf(const Recording& recording) {
    const ReferenceCurves& curves = recording.curves;
    Comparison c;
    std::size_t first = 0;
    while (first < curves.time.size() && curves.time[first] < 0) ++first;
    // A negative first time rejects the whole recording; nothing is trimmed, so the points used
    // are the full time column.
    if (first > 0 || curves.time.empty())
        throw AnalysisError("The recording has no usable time: its times must start at 0 or later (the run's start)");
    c.points = curves.time.size();
    for (std::size_t j = 0; j < curves.columns.size(); ++j) {
        const int column = curves.columns[j];
        // Skips the time column and columns that are no result of a run. They are left out without
        // a message unless nothing else remains.
        if (column < 1 || column >= static_cast<int>(ResultColumnCount)) continue;
        double sum = 0;
        for (double v : curves.values[j]) sum += v;
        const double mean = sum / static_cast<double>(c.points);
        double squares = 0;
        for (double v : curves.values[j]) squares += (v - mean) * (v - mean);
        c.variables.push_back(j);
        // The scale is the standard deviation over the recording, so variables of different size
        // weigh alike. The values 1 and 3 give 1; a constant column gives 0 and is lifted to the
        // floor of 0.001.
        c.scales.push_back(std::max(std::sqrt(squares / static_cast<double>(c.points)), ScaleFloor));
    }
    if (c.variables.empty())
        throw AnalysisError(
            "The recording has no usable variable: it needs at least one of the 19 result variables "
            "besides time");
    if (c.points < 2)
        throw AnalysisError("The recording has " + std::to_string(c.points) + " time point; it needs at least 2");
    // The runs reach the recording's end whatever the command's duration; a recording that
    // begins only after the run the user asked for is another experiment, not this one.
    const double asked = recording.settings.duration;
    const std::string spans = "The recording spans t = " + ReportNumber(curves.time.front()) + " to " +
                              ReportNumber(curves.time.back()) + " s and the run t = 0 to " + ReportNumber(asked) +
                              " s";
    // The negated form also rejects a time or duration that is NaN.
    if (!(curves.time.front() < asked))
        throw AnalysisError(spans + ": no common time span (the recording's time counts from the run's start)");
    // Only a warning, since the run is lengthened to cover the recording; Identify hands it on to
    // the user.
    if (curves.time.back() > asked) c.beyondRun = spans + ": the runs go on to its end";
    const double rate = recording.settings.stepsPerSecond;
    // The whole steps that reach the last recorded time: a recording made by a run (whose times
    // are accumulated, a little off the nominal grid) gets back that run's duration, hence its
    // very grid, and an event at the same step.
    c.duration = std::ceil(curves.time.back() * rate - 1e-6) / rate;
    if (c.duration > 1000) throw AnalysisError("The recording lasts longer than a run can (1000 s)");
    // Points from before the short alone would say nothing about it, and scenarioSettings needs
    // time left after it.
    if (recording.shortCircuitScenario && !(curves.time.back() > ShortCircuitTime))
        throw AnalysisError("A recording of the short-circuit test must reach beyond the short at 4 s");
    return c;
}

// Runs the recorded experiment once with the given values in the value row. The table is copied
// first, so the recording keeps its own values for the next run. Columns and values must have
// equal length.
ResultTable runFor(const Recording& recording, const Comparison& comparison, const std::vector<int>& columns,
                   const std::vector<double>& values) {
    ParameterTable table = recording.table;
    for (std::size_t k = 0; k < columns.size(); ++k) table.setCell(columns[k], 1, FormatRoundTrip(values[k]));
    return RunRecordingScenario(table, recording.settings, recording.startSteady, recording.shortCircuitScenario,
                                comparison.duration);
}

// The settings of the recording's run of `table` (which the short-circuit scenario rewrites).
RunSettings scenarioSettings(ParameterTable& table, const RunSettings& baseSettings, bool startSteady,
                             bool shortCircuitScenario, double duration);

// One parameter set of a batch: its columns and values side by side.
struct ParameterSet {
    std::vector<int> columns;
    std::vector<double> values;
};
// What runFor gives for one set: its table or its failure.
struct ScenarioRun {
    // Meaningful only while failure is null; otherwise it stays as constructed.
    ResultTable table;
    std::exception_ptr failure;
};

constexpr const char* FitCancelled = "The fit was cancelled";
constexpr const char* RankingCancelled = "The sensitivity ranking was cancelled";

void throwIfCancelled(const ManyRunsControl& spread, const char* message) {
    ThrowIfCancelled(spread.cancelled, message);
}

// runFor for every set, the runs side by side as `spread` says. Throws Cancelled(message) when
// spread.cancelled is set before they all ran (the runs not started were not made).
std::vector<ScenarioRun> runsFor(const Recording& recording, const Comparison& comparison,
                                 const std::vector<ParameterSet>& sets, const ManyRunsControl& spread,
                                 const char* message) {
    // Sized before the runs start, because the callbacks write by index from several threads: each
    // touches only the entry of its own run, and no vector may grow meanwhile.
    std::vector<ScenarioRun> runs(sets.size());
    std::vector<RunSettings> own(sets.size());
    ManyRunsCalls calls;
    // Follows the same steps as runFor, split so that RunMany can do the computing. A change to
    // how values enter the table must be made in both, or single and batched runs of the same x
    // would differ.
    calls.prepare = [&](std::size_t i, SimulationState& state, Vector& y0) {
        ParameterTable table = recording.table;
        for (std::size_t k = 0; k < sets[i].columns.size(); ++k)
            table.setCell(sets[i].columns[k], 1, FormatRoundTrip(sets[i].values[k]));
        // Must precede PrepareSingleRun, since the short-circuit scenario replaces both the table
        // and the settings that it is given.
        own[i] = scenarioSettings(table, recording.settings, recording.startSteady, recording.shortCircuitScenario,
                                  comparison.duration);
        y0 = PrepareSingleRun(state, table, own[i]);
    };
    // Called after prepare, on its thread.
    calls.adjust = [&](std::size_t i, RunSettings& settings) { settings = own[i]; };
    calls.done = [&](std::size_t i, ResultTable&& table) { runs[i].table = std::move(table); };
    // Kept rather than thrown, so one failing set does not end the batch. RecordingModel rethrows
    // it later, whereas the ranking records it against its parameter.
    calls.failed = [&](std::size_t i, std::exception_ptr failure) { runs[i].failure = failure; };
    throwIfCancelled(spread, message);
    RunMany(sets.size(), recording.settings, calls, spread);
    // Needed again after the batch: a cancelled one leaves entries with neither table nor failure,
    // which must not be read as results.
    throwIfCancelled(spread, message);
    return runs;
}

// The run linearly interpolated at the recorded times; exact where the times coincide.
std::vector<double> residualsOf(const Recording& recording, const Comparison& comparison, const ResultTable& run) {
    const ReferenceCurves& curves = recording.curves;
    std::vector<double> r(comparison.residualCount());
    const std::size_t rows = run.rowCount();
    // Carried from point to point, so the run is walked through once. This relies on the recorded
    // times being in ascending order.
    std::size_t k = 0;
    for (std::size_t i = 0; i < comparison.points; ++i) {
        const double t = curves.time[i];
        while (k + 1 < rows && run(k + 1, 0) <= t) ++k;
        // At or past the last row its values are held instead of extrapolated, which also keeps
        // row k + 1 from being read beyond the end.
        const bool exact = run(k, 0) == t || k + 1 >= rows;
        // The share of the way to the next row: between 1.00 s and 1.01 s a recorded time of 1.004
        // s gives 0.4, so values of 2.0 and 2.5 are read as 2.2.
        const double weight = exact ? 0.0 : (t - run(k, 0)) / (run(k + 1, 0) - run(k, 0));
        for (std::size_t v = 0; v < comparison.variables.size(); ++v) {
            const std::size_t j = comparison.variables[v];
            const std::size_t column = static_cast<std::size_t>(curves.columns[j]);
            const double model =
                exact ? run(k, column) : run(k, column) + weight * (run(k + 1, column) - run(k, column));
            // One variable after the other, each with all its points: with 100 points, variable 1
            // at point 3 is r[103].
            r[v * comparison.points + i] = (model - curves.values[j][i]) / comparison.scales[v];
        }
    }
    return r;
}

// The mean is over all variables and points, in units of the scales, so 1 means an error as large
// as the recording's own spread.
double rmsOf(const std::vector<double>& r) {
    double squares = 0;
    for (double v : r) squares += v * v;
    return r.empty() ? 0.0 : std::sqrt(squares / static_cast<double>(r.size()));
}

// Student's t quantile for 97.5 % by the Cornish-Fisher expansion around the normal one
// (better than 1e-3 relative from 5 degrees of freedom on).
double studentT975(double dof) {
    const double z = 1.959963984540054;
    // Below one degree of freedom no finite width is justified; the negation also catches NaN.
    if (!(dof >= 1)) return std::numeric_limits<double>::infinity();
    const double z3 = z * z * z, z5 = z3 * z * z;
    // For 10 degrees of freedom the terms are 1.960 + 0.237 + 0.028, about 2.225.
    return z + (z3 + z) / (4 * dof) + (5 * z5 + 16 * z3 + 3 * z) / (96 * dof * dof);
}

// Residuals and, on request, the Jacobian (row-major m x n, per unit of x) at x, the runs side by
// side. Keeps the last evaluations, since Ceres asks again for the point it has just accepted.
class RecordingModel {
public:
    // Recording and comparison are kept by reference and must outlive the model; columns, scales
    // and the run control are its own.
    RecordingModel(const Recording& recording, const Comparison& comparison, std::vector<int> columns,
                   std::vector<double> scales, const ManyRunsControl& spread)
        : recording_(recording),
          comparison_(comparison),
          columns_(std::move(columns)),
          scales_(std::move(scales)),
          spread_(spread) {}

    std::size_t parameterCount() const { return columns_.size(); }
    int runs() const { return runs_.load(); }

    // Throws the run's failure.
    std::vector<double> residuals(const std::vector<double>& x) {
        // Comes before the look at the kept result, so a cancelled fit stops even where no run
        // would be needed.
        throwIfCancelled(spread_, FitCancelled);
        {
            std::lock_guard lock(mutex_);
            // Compares x exactly, as the solver repeats identical numbers. Before the first
            // evaluation lastX_ is empty and cannot match, because a fit has at least one
            // parameter.
            if (lastX_ == x) return lastResiduals_;
        }
        // Made without holding the lock, so a long simulation does not block other users of the
        // kept result.
        std::vector<double> r =
            residualsOf(recording_, comparison_, runFor(recording_, comparison_, columns_, values(x)));
        // Reached only when the run succeeded, since a failure throws above.
        ++runs_;
        std::lock_guard lock(mutex_);
        lastX_ = x;
        lastResiduals_ = r;
        return r;
    }

    // Throws the first failing run's failure (in index order).
    void jacobian(const std::vector<double>& x, std::vector<double>& r, std::vector<double>& J) {
        // Central differences from one batch of 2n + 1 runs: the point itself and two moved points
        // per parameter. The point's own residuals come along, so no extra run is needed for them.
        const std::size_t n = columns_.size();
        std::vector<ParameterSet> sets(2 * n + 1);
        for (std::size_t job = 0; job < sets.size(); ++job) {
            std::vector<double> moved = x;
            // Job 0 stays at x, odd jobs step up and even ones down: with two parameters, jobs 1
            // and 2 move the first, 3 and 4 the second. A parameter of 0.2 with scale 0.2 runs at
            // 0.20002 and 0.19998.
            if (job > 0) moved[(job - 1) / 2] += (job % 2 ? JacobianStep : -JacobianStep);
            sets[job] = {columns_, values(moved)};
        }
        std::vector<ScenarioRun> runs = runsFor(recording_, comparison_, sets, spread_, FitCancelled);
        // Counts the runs that worked before any failure is thrown, so the total includes them
        // even if the batch is given up.
        for (const ScenarioRun& run : runs)
            if (!run.failure) ++runs_;
        for (const ScenarioRun& run : runs)
            if (run.failure) std::rethrow_exception(run.failure);
        std::vector<std::vector<double>> results(sets.size());
        for (std::size_t job = 0; job < sets.size(); ++job)
            results[job] = residualsOf(recording_, comparison_, runs[job].table);
        r = results[0];
        const std::size_t m = r.size();
        J.assign(m * n, 0.0);
        // The scale of each column cancels out here, because both the step and x are in units of
        // it; the derivative is per unit of x.
        for (std::size_t k = 0; k < n; ++k)
            for (std::size_t i = 0; i < m; ++i)
                J[i * n + k] = (results[2 * k + 1][i] - results[2 * k + 2][i]) / (2 * JacobianStep);
        // Keeps the centre point so that a following request for residuals at the same x costs no
        // run.
        std::lock_guard lock(mutex_);
        lastX_ = x;
        lastResiduals_ = r;
    }

    // Turns the solver's scaled numbers into table values: x = 1.1 with scale 0.2 is 0.22.
    std::vector<double> values(const std::vector<double>& x) const {
        std::vector<double> p(x.size());
        for (std::size_t k = 0; k < x.size(); ++k) p[k] = x[k] * scales_[k];
        return p;
    }

private:
    const Recording& recording_;
    const Comparison& comparison_;
    std::vector<int> columns_;
    std::vector<double> scales_;
    ManyRunsControl spread_;
    std::atomic<int> runs_{0};
    std::mutex mutex_;
    std::vector<double> lastX_;
    std::vector<double> lastResiduals_;
};

class RecordingCost : public ceres::CostFunction {
public:
    // A single parameter block holds all fitted parameters; the residual count must be that of the
    // comparison, since Evaluate copies that many numbers.
    explicit RecordingCost(RecordingModel& model, std::size_t residualCount) : model_(model) {
        set_num_residuals(static_cast<int>(residualCount));
        mutable_parameter_block_sizes()->push_back(static_cast<int>(model.parameterCount()));
    }
    bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
        const std::vector<double> x(parameters[0], parameters[0] + model_.parameterCount());
        try {
            std::vector<double> r;
            // When the Jacobian is wanted, the residuals come from the same batch.
            if (jacobians && jacobians[0]) {
                std::vector<double> J;
                model_.jacobian(x, r, J);
                // Copied as it stands, both sides being row-major. Output is written only after
                // all runs worked, so a failure leaves the solver's arrays untouched.
                std::copy(J.begin(), J.end(), jacobians[0]);
            } else {
                r = model_.residuals(x);
            }
            std::copy(r.begin(), r.end(), residuals);
            return true;
        } catch (const std::exception&) {
            // A parameter set the model cannot run: Ceres shortens its step. Cancelled too:
            // AbortWhenCancelled then ends the solver.
            return false;
        }
    }

private:
    RecordingModel& model_;
};

class AbortWhenCancelled : public ceres::IterationCallback {
public:
    explicit AbortWhenCancelled(const std::atomic<bool>& cancelled) : cancelled_(cancelled) {}
    ceres::CallbackReturnType operator()(const ceres::IterationSummary&) override {
        // Asked after each iteration, so a cancelled solve ends there rather than trying ever
        // shorter steps against refused evaluations.
        return cancelled_.load() ? ceres::SOLVER_ABORT : ceres::SOLVER_CONTINUE;
    }

private:
    // The caller's own flag, by reference, so a change made during the solve is seen.
    const std::atomic<bool>& cancelled_;
};

}  // namespace

namespace {

// Derives the settings of one evaluation from those of the recording. The table is taken by
// reference because the short-circuit scenario replaces it; callers therefore pass a copy and must
// go on with that copy.
RunSettings scenarioSettings(ParameterTable& table, const RunSettings& baseSettings, bool startSteady,
                             bool shortCircuitScenario, double duration) {
    RunSettings settings = baseSettings;
    // Removes what would start the run elsewhere or turn it into several, leaving one run whose
    // start is decided below.
    settings.sweepColumn.reset();
    settings.dataSet.reset();
    settings.initialState.reset();
    settings.start = StartKind::Zero;  // the steady start, if asked for, is formed here
    settings.duration = duration;
    if (shortCircuitScenario) {
        if (!(duration > ShortCircuitTime))
            throw AnalysisError("The short-circuit scenario must last beyond the short at 4 s");
        // Takes the time after the short, not the whole duration: a run of 6 s with the short at 4
        // s passes 2 s.
        ShortCircuitScenario scenario = MakeShortCircuitScenario(table, settings, duration - ShortCircuitTime);
        table = std::move(scenario.table);
        // The scenario's settings replace the ones prepared above as a whole. This branch comes
        // first, so startSteady has no effect on a short-circuit recording.
        settings = std::move(scenario.settings);
    } else if (startSteady) {
        // Found from the table with the values being tried, so each parameter set starts from its
        // own steady state and the run shows no false transient at the beginning.
        const ModelEvaluation model(table, settings);
        settings.initialState = FindOperatingPoint(model).runStart;
    }
    return settings;
}

}  // namespace

ResultTable RunRecordingScenario(const ParameterTable& base, const RunSettings& baseSettings, bool startSteady,
                                 bool shortCircuitScenario, double duration) {
    ParameterTable table = base;
    const RunSettings settings = scenarioSettings(table, baseSettings, startSteady, shortCircuitScenario, duration);
    return RunOnce(table, settings);
}

// Checks the recording on each call and makes one run, independent of any fit. Columns and values
// must match in length.
std::vector<double> RecordingResiduals(const Recording& recording, const std::vector<int>& columns,
                                       const std::vector<double>& values) {
    const Comparison comparison = comparisonOf(recording);
    return residualsOf(recording, comparison, runFor(recording, comparison, columns, values));
}

IdentificationResult Identify(const Recording& recording, const std::vector<FittedParameter>& parameters,
                              const ManyRunsControl& spread) {
    const std::size_t n = parameters.size();
    if (n == 0) throw AnalysisError("Name at least one parameter to fit");
    const Comparison comparison = comparisonOf(recording);
    const ParameterTable& table = recording.table;
    IdentificationResult result;
    if (!comparison.beyondRun.empty()) result.warnings.push_back(comparison.beyondRun);
    std::vector<int> columns;
    std::vector<double> scales, x0, lower(n), upper(n);
    for (std::size_t k = 0; k < n; ++k) {
        const FittedParameter& p = parameters[k];
        const std::string label = parameterLabel(table, p.column);
        // Column 30 is the model type, a choice among circuits and not a quantity that can vary
        // continuously.
        if (!CanVaryParameter(recording.settings.problemType, p.column) || p.column == 30)
            throw AnalysisError(label + " cannot be fitted for this problem type");
        // A column named twice would give two equal Jacobian columns, and the later value would
        // overwrite the earlier one in the table.
        for (std::size_t j = 0; j < k; ++j)
            if (columns[j] == p.column) throw AnalysisError(label + " is named twice");
        const double start = BaseValue(table, p.column);
        double low = p.lower, high = p.upper;
        // Without given bounds the value may move a decade either way. The two cases keep low
        // below high: a start of -0.5 gives -5 to -0.05. Zero has no decade, hence the demand for
        // bounds.
        if (!p.bounded) {
            if (start == 0) throw AnalysisError(label + " is 0: give it bounds (NAME:LOW:HIGH) to fit it");
            low = start > 0 ? start / 10 : start * 10;
            high = start > 0 ? start * 10 : start / 10;
        }
        // Checked for given and derived bounds alike; with low below high at least one of them is
        // not 0, so the scale below is positive.
        if (!(low < high) || !std::isfinite(low) || !std::isfinite(high))
            throw AnalysisError("The bounds of " + label + " must be finite with LOW < HIGH");
        if (!(low <= start && start <= high))
            throw AnalysisError("The bounds [" + ReportNumber(low) + ", " + ReportNumber(high) + "] of " + label +
                                " exclude its start value " + ReportNumber(start));
        // With this scale a start other than 0 becomes x = 1 or -1. A start of 0 with bounds -0.1
        // and 0.3 takes the scale 0.3 and begins at x = 0.
        const double scale = start != 0 ? std::fabs(start) : std::max(std::fabs(low), std::fabs(high));
        columns.push_back(p.column);
        scales.push_back(scale);
        x0.push_back(start / scale);
        lower[k] = low / scale;
        upper[k] = high / scale;
        result.parameters.push_back({p.column, ParameterName(table, p.column), start, start, 0, 0, low, high});
    }
    const std::size_t m = comparison.residualCount();
    // m - n divides the variance and gives the degrees of freedom, so equality is refused too.
    if (m <= n)
        throw AnalysisError("The recording has " + std::to_string(m) + " values for " + std::to_string(n) +
                            " parameters; it needs more values than parameters");

    RecordingModel model(recording, comparison, columns, scales, spread);
    std::vector<double> r, J;
    try {
        // Also the test that the model runs at all from the start values; for three parameters it
        // makes 7 runs.
        model.jacobian(x0, r, J);
    } catch (const Cancelled&) {
        // Caught ahead of the general handler, which would report a cancelled fit as a model that
        // cannot reproduce the recording.
        throw;
    } catch (const std::exception& e) {
        throw AnalysisError(std::string("The model cannot reproduce the recording at the start values: ") + e.what());
    }
    result.rmseBefore = rmsOf(r);
    using RowMajorMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    // Used at the start and again at the solution, as parameters that can be told apart at one
    // point need not be at another.
    auto checkJacobian = [&](const std::vector<double>& jacobian) {
        const Eigen::Map<const RowMajorMatrix> A(jacobian.data(), static_cast<Eigen::Index>(m),
                                                 static_cast<Eigen::Index>(n));
        double largest = 0;
        // The largest column sets the measure: a parameter whose effect is a billionth of the
        // strongest one counts as having none.
        for (std::size_t k = 0; k < n; ++k) largest = std::max(largest, A.col(static_cast<Eigen::Index>(k)).norm());
        for (std::size_t k = 0; k < n; ++k)
            if (!(A.col(static_cast<Eigen::Index>(k)).norm() > 1e-9 * std::max(largest, 1e-300) &&
                  A.col(static_cast<Eigen::Index>(k)).norm() > 1e-12))
                throw AnalysisError(parameterLabel(table, columns[k]) + " does not affect the recording");
        // A general m x n matrix: column-pivoting QR tells its rank.
        Eigen::ColPivHouseholderQR<RowMajorMatrix> qr(A);
        // Pivots below this share of the largest count as zero.
        qr.setThreshold(1e-10);
        if (qr.rank() < static_cast<Eigen::Index>(n))
            throw AnalysisError("The Jacobian is singular (rank " + std::to_string(qr.rank()) + " of " +
                                std::to_string(n) + "): the recording cannot tell these parameters apart");
    };
    checkJacobian(J);

    std::vector<double> x = x0;
    ceres::Problem problem;
    // The problem owns the cost object, which refers to model; model is declared first and so is
    // destroyed last.
    problem.AddResidualBlock(new RecordingCost(model, m), nullptr, x.data());
    for (std::size_t k = 0; k < n; ++k) {
        problem.SetParameterLowerBound(x.data(), static_cast<int>(k), lower[k]);
        problem.SetParameterUpperBound(x.data(), static_cast<int>(k), upper[k]);
    }
    ceres::Solver::Options options;
    options.linear_solver_type = ceres::DENSE_QR;
    options.num_threads = 1;
    // Kept low because every step costs simulations, and each Jacobian 2n + 1 of them.
    options.max_num_iterations = 50;
    options.function_tolerance = 1e-14;
    options.gradient_tolerance = 1e-14;
    options.parameter_tolerance = 1e-12;
    options.logging_type = ceres::SILENT;
    // Declared outside the if because the options hold only a pointer to the callback, which must
    // live until Solve has returned.
    std::optional<AbortWhenCancelled> abort;
    if (spread.cancelled) options.callbacks.push_back(&abort.emplace(*spread.cancelled));
    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);
    // However the solver ended (aborted, or failed on evaluations refused once cancelled).
    throwIfCancelled(spread, FitCancelled);
    if (!summary.IsSolutionUsable()) throw AnalysisError("The least-squares fit failed: " + summary.message);
    // The first entry of the summary is the evaluation at the start, not a step.
    result.iterations = static_cast<int>(summary.iterations.size()) - 1;

    // r and J still belong to the start values; errors and correlations need them at the solution.
    model.jacobian(x, r, J);
    checkJacobian(J);
    result.rmseAfter = rmsOf(r);
    result.residualCount = m;
    const Eigen::Map<const RowMajorMatrix> A(J.data(), static_cast<Eigen::Index>(m), static_cast<Eigen::Index>(n));
    double squares = 0;
    for (double v : r) squares += v * v;
    // The variance of one scaled residual, with a degree of freedom taken off per fitted
    // parameter.
    const double sigma2 = squares / static_cast<double>(m - n);
    // J^T J is symmetric positive definite once J has full rank: LDLT.
    const Eigen::MatrixXd normal = A.transpose() * A;
    const Eigen::LDLT<Eigen::MatrixXd> ldlt(normal);
    if (ldlt.info() != Eigen::Success) throw AnalysisError("The Jacobian is singular at the solution");
    // Solving against the identity gives the inverse of J^T J; times the variance it is the
    // covariance of x, still in scaled units.
    const Eigen::MatrixXd covariance =
        sigma2 * ldlt.solve(Eigen::MatrixXd::Identity(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(n)));
    const double t = studentT975(static_cast<double>(m - n));
    for (std::size_t k = 0; k < n; ++k) {
        IdentifiedParameter& p = result.parameters[k];
        p.value = x[k] * scales[k];
        // Multiplied by the scale to return to the parameter's own units: 0.01 at a scale of 0.2
        // is 0.002. Scales are positive, so no absolute value is needed.
        p.standardError =
            std::sqrt(std::max(covariance(static_cast<Eigen::Index>(k), static_cast<Eigen::Index>(k)), 0.0)) *
            scales[k];
        p.halfWidth = t * p.standardError;
        // An error estimate means little at a bound, since the solver was held there and did not
        // find a minimum.
        if (x[k] <= lower[k] || x[k] >= upper[k])
            result.warnings.push_back(parameterLabel(table, p.column) + " ends on its bound " + ReportNumber(p.value));
    }
    result.correlations.assign(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const auto I = static_cast<Eigen::Index>(i), K = static_cast<Eigen::Index>(j);
            const double denominator = std::sqrt(covariance(I, I) * covariance(K, K));
            // Correlations need no conversion, since the scales cancel between covariance and
            // denominator. A zero variance gives 0 instead of a division by zero.
            result.correlations[i][j] = i == j ? 1.0 : denominator > 0 ? covariance(I, K) / denominator : 0.0;
            // j > i reports each pair once and leaves out the diagonal.
            if (j > i && std::fabs(result.correlations[i][j]) > CorrelationWarning)
                result.warnings.push_back(parameterLabel(table, columns[i]) + " and " +
                                          parameterLabel(table, columns[j]) + " are correlated (" +
                                          ReportNumber(result.correlations[i][j]) +
                                          "): the recording hardly tells them apart");
        }
    result.runs = model.runs();
    return result;
}

// Measures how much the comparison changes per relative change of each parameter, one parameter at
// a time, and sorts by it. Meant as a guide to what a recording can identify; it does not see
// parameters that act alike.
std::vector<ParameterSensitivity> SensitivityRanking(const Recording& recording, const ManyRunsControl& spread) {
    throwIfCancelled(spread, RankingCancelled);
    const Comparison comparison = comparisonOf(recording);
    const ParameterTable& table = recording.table;
    std::vector<ParameterSensitivity> ranking;
    for (int column = 1; column < GeneratorColumnCount; ++column) {
        if (!CanVaryParameter(recording.settings.problemType, column) || column == 30) continue;
        const std::string name = ParameterName(table, column);
        if (name.empty()) continue;
        // A cell whose value cannot be read drops its column from the ranking and does not end it.
        double value = 0;
        try {
            value = BaseValue(table, column);
        } catch (const std::exception&) {
            continue;
        }
        // A relative step leaves 0 where it is, so such a parameter cannot be ranked.
        if (value == 0 || !std::isfinite(value)) continue;
        ranking.push_back({column, name, value, 0, ""});
    }
    const std::size_t count = ranking.size();
    // sets[0] stays empty and thus runs the table unchanged; the moved runs follow in pairs,
    // numbered as in RecordingModel::jacobian.
    std::vector<ParameterSet> sets(2 * count + 1);
    for (std::size_t job = 1; job < sets.size(); ++job) {
        const ParameterSensitivity& p = ranking[(job - 1) / 2];
        // Odd jobs raise the value, even ones lower it: a value of 2 runs at 2.002 and 1.998.
        const double factor = job % 2 ? 1 + SensitivityStep : 1 - SensitivityStep;
        sets[job] = {{p.column}, {p.value * factor}};
    }
    const std::vector<ScenarioRun> runs = runsFor(recording, comparison, sets, spread, RankingCancelled);
    std::vector<std::vector<double>> results(sets.size());
    std::vector<std::string> failures(sets.size());
    // Failures become text per job, and a run that cannot be turned into residuals is treated like
    // one that failed.
    for (std::size_t job = 0; job < sets.size(); ++job) {
        try {
            if (runs[job].failure) std::rethrow_exception(runs[job].failure);
            results[job] = residualsOf(recording, comparison, runs[job].table);
        } catch (const std::exception& e) {
            failures[job] = e.what();
        }
    }
    // With the unchanged table failing, the ranking has no footing, so this alone is fatal;
    // failures of moved runs stay with their parameter.
    if (!failures[0].empty())
        throw AnalysisError("The model cannot reproduce the recording with the table's values: " + failures[0]);
    for (std::size_t k = 0; k < count; ++k) {
        ParameterSensitivity& p = ranking[k];
        const std::string& failure = failures[2 * k + 1].empty() ? failures[2 * k + 2] : failures[2 * k + 1];
        if (!failure.empty()) {
            p.failure = failure;
            // NaN marks the entry as failed for the sort below; the reason stays in p.failure.
            p.sensitivity = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        double squares = 0;
        const std::vector<double>& plus = results[2 * k + 1];
        const std::vector<double>& minus = results[2 * k + 2];
        for (std::size_t i = 0; i < plus.size(); ++i) {
            // Per relative change of the parameter, which makes large and small parameters
            // comparable: residuals of 0.52 and 0.48 give 0.04 / 0.002 = 20.
            const double derivative = (plus[i] - minus[i]) / (2 * SensitivityStep);
            squares += derivative * derivative;
        }
        p.sensitivity = std::sqrt(squares / static_cast<double>(plus.size()));
    }
    // Strongest first, failed ones last. NaN is handled before the comparison because it would
    // break the ordering the sort requires; the stable sort keeps ties and failed entries in
    // column order.
    std::stable_sort(ranking.begin(), ranking.end(), [](const ParameterSensitivity& a, const ParameterSensitivity& b) {
        const bool aFailed = std::isnan(a.sensitivity), bFailed = std::isnan(b.sensitivity);
        if (aFailed != bFailed) return bFailed;
        return a.sensitivity > b.sensitivity;
    });
    return ranking;
}

}  // namespace gentrans
