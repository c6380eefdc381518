#pragma once

#include <iosfwd>

#include "cli/CliOptions.h"
#include "model/ParameterTable.h"

namespace gentrans {

// The test-bench commands of the batch runner (TestBenchOptions): each prints a table to `out`
// or, with --csv, writes its curves or table whole once complete; --fit-ssfr writes the fitted
// circuit into `table` (for --save-params), the others leave it. Throw Error.
void RunTestBench(const CliOptions& options, ParameterTable& table, std::ostream& out);

// --scenario short-circuit for a single run: the table and settings of the short-circuit test's
// scenario, the run lasting settings.duration from 0 (the short at 4 s). Throws Error.
void ApplyShortCircuitScenario(ParameterTable& table, RunSettings& settings);

}  // namespace gentrans
