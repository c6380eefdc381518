#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "analysis/Comparison.h"
#include "cli/CliOptions.h"
#include "core/ResultTable.h"
#include "model/ParameterTable.h"

namespace gentrans {

// Draws the chart of one result column of a run and returns it as SVG text. Throws Error.
using SvgChart = std::function<std::string(const ResultTable& results, const std::string& column)>;

// What a report shows of one command.
struct ReportContents {
    const CliOptions& options;                   // the settings with their events
    const ParameterTable& table;                 // as the run read it
    const ResultTable& results;                  // the run (the last one of a sweep)
    std::string runSummary;                      // as the batch runner prints it
    const ReferenceCurves* reference = nullptr;  // --compare
    std::string made;                            // when, in words
};

// One self-contained HTML page in the sections of the Python module's report: options and
// scenario, parameters, standard parameters, operating point and modes (generators only), the
// run with one chart per column (--columns, else If, Id, w, delta, U and P; Id and If for the
// circuit), the comparison when there is a reference, and provenance (version, date, command).
// An analysis that fails shows its message in its section. Every text is escaped; the figures
// are the SVG of chart, inline, with anything before their <svg element dropped.
std::string HtmlReportPage(const ReportContents& contents, const SvgChart& chart);

// Text with &, <, >, " and ' as entities.
std::string HtmlEscaped(std::string_view text);

// The present time in UTC, "YYYY-MM-DD hh:mm:ss UTC".
std::string UtcNowText();

}  // namespace gentrans
