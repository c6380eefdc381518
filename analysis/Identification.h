#pragma once

#include <string>
#include <vector>

#include "analysis/Comparison.h"
#include "model/Calculate.h"
#include "model/ManyRuns.h"
#include "model/ParameterTable.h"

namespace gentrans {

// A recording and how it was made: the table and run settings of the model that is to reproduce
// it, whether the run starts from the operating point (found again for every parameter set) or is
// the short-circuit test's scenario (analysis/ShortCircuitScenario.h), and the recorded curves
// (time as the run counts it, from its start).
struct Recording {
    ParameterTable table;
    RunSettings settings;
    bool startSteady = false;
    bool shortCircuitScenario = false;
    ReferenceCurves curves;
};

// A parameter to fit: a table column, its bounds (lower < upper, the start inside them).
struct FittedParameter {
    int column = 0;
    double lower = 0;
    double upper = 0;
    bool bounded = false;  // false: the default bounds start/10 .. 10 start (mirrored for negatives)
};

// Weighted least squares on the recording: the residual of variable j at reference time t_i is
//     r_ij = (run_j(t_i) - ref_j(t_i)) / s_j,   s_j = the standard deviation of ref_j about its
// mean, at least 1e-3 (a variable that hardly moves must not weigh its rounding),
// run_j linearly interpolated (exact where the run's times are the recording's). The parameters
// move in units of their start values (p = x |p0|) within their bounds, by Levenberg-Marquardt
// (Ceres, dense QR, one solver thread: the same input gives the same bits). Each Jacobian is taken
// by central differences (step 1e-4 |p0|), its 2n + 1 runs side by side on all cores and in the
// lanes of each (model/ManyRuns.h; `lanes` as there, every run's bits the same whatever the lanes).
// At the solution: sigma^2 = sum r^2 / (m - n), Cov = sigma^2 (J^T J)^-1, standard errors,
// 95 % half-widths (Student's t), correlations.
struct IdentifiedParameter {
    int column = 0;
    std::string name;
    double start = 0, value = 0, standardError = 0, halfWidth = 0, lower = 0, upper = 0;
};
struct IdentificationResult {
    std::vector<IdentifiedParameter> parameters;
    std::vector<std::vector<double>> correlations;
    double rmseBefore = 0, rmseAfter = 0;  // of the weighted residuals
    std::size_t residualCount = 0;
    int iterations = 0;
    int runs = 0;
    std::vector<std::string> warnings;  // a recording beyond the run, correlations above 0.95, bounds reached
};

// The runs last the whole steps up to the recording's last time; recording.settings.duration is
// the run the command asked for: a recording that starts at or after its end is refused ("The
// recording spans t = A to B s and the run t = 0 to D s: no common time span …"), one that goes on
// after it gets a warning.
// Throws AnalysisError with a clear message for: no usable variable (no variable of the model in
// the recording, none that changes, or no overlap of its times with the run's), a parameter the
// model does not read or that does not affect the recording, a parameter of 0 without bounds,
// bounds that exclude the start, a singular Jacobian (parameters the recording cannot tell
// apart), a run that fails at the start values. Nothing is written into recording.table.
// The runs go side by side as `spread` says (model/ManyRuns.h); it changes no bit of the result.
// When spread.cancelled is given and set (from any thread), the fit ends with
// Cancelled("The fit was cancelled"): asked before each run, between the solver's iterations and
// after each batch of runs, whose unfinished runs are not started.
IdentificationResult Identify(const Recording& recording, const std::vector<FittedParameter>& parameters,
                              const ManyRunsControl& spread = {});

// How strongly each parameter shapes the recording: the rms of dr/d(ln p) over the residuals
// (central differences, 1e-3 relative, the runs as Identify's), for every column the model reads
// whose value is not 0, strongest first. A failed run leaves its column out with its message in `failure`.
// A set spread.cancelled ends it with Cancelled("The sensitivity ranking was cancelled"), the
// runs not yet started not made.
struct ParameterSensitivity {
    int column = 0;
    std::string name;
    double value = 0;
    double sensitivity = 0;
    std::string failure;
};
std::vector<ParameterSensitivity> SensitivityRanking(const Recording& recording, const ManyRunsControl& spread = {});

// One run of the recording's scenario for `duration` seconds from 0: the run a recording is
// compared with, and how a synthetic recording is made. Throws the run's failures.
ResultTable RunRecordingScenario(const ParameterTable& table, const RunSettings& settings, bool startSteady,
                                 bool shortCircuitScenario, double duration);

// The weighted residuals of one parameter set (columns and values side by side): for tests and
// the report's curves. Throws the run's failure.
std::vector<double> RecordingResiduals(const Recording& recording, const std::vector<int>& columns,
                                       const std::vector<double>& values);

}  // namespace gentrans
