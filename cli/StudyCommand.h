#pragma once

#include <iosfwd>

#include "cli/CliOptions.h"
#include "model/ParameterTable.h"

namespace gentrans {

// Runs the study that --vary (and --samples) describe on all cores and writes one CSV row per
// run: "run", the varied values named by parameter, the built-in metrics, "failed" (0 or 1) and
// "message". A failed run is a row, not a failure of the command. progress, when given, receives
// a line rewritten as runs finish. Throws Error for a parameter it cannot vary.
void RunStudyCommand(const CliOptions& options, const ParameterTable& table, std::ostream& out, std::ostream* progress);

}  // namespace gentrans
