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

// The settings of the keywords every run takes (run(), sweep(), study()), read through the run
// vocabulary (model/RunVocabulary.h): throws SettingError naming the keyword.
RunSettings SettingsOf(const std::string& problem, double duration, double dt, const std::string& method,
                       const std::string& mode, bool dqSame);

struct SweepRun {
    double changePercent;
    ResultTable results;
};

// The window's three-run sweep of `column` by -band, 0, +band (band as a fraction); the table
// ends with the base value written back, as the window leaves it.
std::vector<SweepRun> Sweep(ParameterTable& table, const RunSettings& settings, int column, double band);

// The machine analysis on a table prepared as a run of these settings would prepare it; each
// throws the analysis' own failures (AnalysisError, Error) with the program's message.
MachineStandardParameters MachineParameters(const ParameterTable& table, const RunSettings& settings);

struct SteadyState {
    OperatingPoint point;
    std::vector<int> activeStates;  // entries of the state row that are unknowns
};
SteadyState FindSteadyState(const ParameterTable& table, const RunSettings& settings);

struct ModesOfMachine {
    OperatingPoint point;
    SmallSignalModel linear;
};
ModesOfMachine Modes(const ParameterTable& table, const RunSettings& settings);

std::vector<LocusPoint> Locus(const ParameterTable& table, const RunSettings& settings, int column,
                              const std::vector<double>& values);

// Per variable of the CSV, the run's deviation from it; throws ReferenceFileError.
std::vector<Deviation> CompareWithFile(const ResultTable& run, const std::string& path);

}  // namespace gentrans::python
