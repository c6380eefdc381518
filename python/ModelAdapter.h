#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/Comparison.h"
#include "analysis/OperatingPoint.h"
#include "analysis/SmallSignal.h"
#include "analysis/StandardParameters.h"
#include "core/ResultTable.h"
#include "model/ParameterTable.h"
#include "model/Study.h"

// The one place where the module turns its keyword options into the model's settings and calls
// the model: everything else in the module speaks in these terms.
namespace gentrans::python {

// The keyword options of run(), sweep() and study(), as the batch runner names them.
struct RunOptions {
    std::string problem = "linear";  // "rlc", "linear", "nonlinear"
    double duration = 5.0;           // seconds, 0 to 1000
    double dt = 1e-3;                // 1e-3, 0.5e-3 or 0.2e-3 seconds
    std::string method = "rk6";      // "rk4", "rk6"
    std::string mode = "grid";       // "grid" (in the power system), "separate"
    bool dqSame = true;              // the same nonlinearity for axes d and q
};

// Throws std::invalid_argument naming the option and the values it takes.
StudySettings MakeSettings(const RunOptions& options);

// The rows a run of these settings stores (steps + 1), for sizing chunks.
std::size_t RowsPerRun(const StudySettings& settings);

struct SweepRun {
    double changePercent;
    ResultTable results;
};

// The window's three-run sweep of `column` by -band, 0, +band (band as a fraction); the table
// ends with the base value written back, as the window leaves it.
std::vector<SweepRun> Sweep(ParameterTable& table, const StudySettings& settings, int column, double band);

// The machine analysis on a table prepared as a run of these settings would prepare it; each
// throws the analysis' own failures (AnalysisError, Error) with the program's message.
MachineStandardParameters MachineParameters(const ParameterTable& table, const StudySettings& settings);

struct SteadyState {
    OperatingPoint point;
    std::vector<int> activeStates;  // entries of the state row that are unknowns
};
SteadyState FindSteadyState(const ParameterTable& table, const StudySettings& settings);

struct ModesOfMachine {
    OperatingPoint point;
    SmallSignalModel linear;
};
ModesOfMachine Modes(const ParameterTable& table, const StudySettings& settings);

std::vector<LocusPoint> Locus(const ParameterTable& table, const StudySettings& settings, int column,
                              const std::vector<double>& values);

// The row a run starts from to stay at the operating point, as the batch runner's --start steady.
Vector SteadyStart(const ParameterTable& table, const StudySettings& settings);

// Per variable of the CSV, the run's deviation from it; throws ReferenceFileError.
std::vector<Deviation> CompareWithFile(const ResultTable& run, const std::string& path);

}  // namespace gentrans::python
