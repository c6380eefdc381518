/*
 * Builds one HTML page as a growing string out of a run's settings, parameters, analyses, charts
 * and comparison. HtmlReportPage puts the head in first, then calls one section function after
 * another; each opens a section on the shared Page, appends to it and closes it, so the order of
 * calls is the order on the page. The analysis and comparison sections catch their own exceptions
 * and print the reason in place, while a chart that fails ends the whole report. Analysis tables
 * arrive as CSV text and are split back into cells here.
 */
#include "cli/HtmlReport.h"

#include <ctime>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/AnalysisReport.h"
#include "analysis/ModelEvaluation.h"
#include "analysis/OperatingPoint.h"
#include "analysis/SmallSignal.h"
#include "analysis/StandardParameters.h"
#include "core/Error.h"
#include "core/Version.h"
#include "model/CsvText.h"
#include "model/ResultLayout.h"
#include "model/RunVocabulary.h"

namespace gentrans {
namespace {

// HtmlReportPage fills both %TITLE% marks. The body element stays open here and is closed there,
// after the last section.
const char* const PageHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>gentrans report: %TITLE%</title>
<style>
body { font-family: sans-serif; margin: 2em auto; max-width: 60em; color: #222; }
h1 { font-size: 1.6em; } h2 { font-size: 1.25em; border-bottom: 1px solid #ccc; margin-top: 2em; }
table { border-collapse: collapse; margin: 0.5em 0; font-size: 0.9em; }
td, th { border: 1px solid #ccc; padding: 0.2em 0.6em; text-align: left; }
tr.unstable { color: #b00000; font-weight: bold; }
.failure { color: #b00000; }
figure { margin: 1em 0; } figure svg { max-width: 100%; height: auto; }
</style>
</head>
<body>
<h1>gentrans report: %TITLE%</h1>
)";

std::string shortest(double value) {
    std::string text;
    AppendShortest(text, value);
    return text;
}

// The search goes on behind the inserted text, so a replacement that itself contains what, such as
// a title holding %TITLE%, cannot keep the loop running forever.
void replaceAll(std::string& text, std::string_view what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// Collects the HTML in one string. Calls to open and close must pair up, with the content between
// them. Titles, messages and cells are escaped on the way in; section ids, row classes and SVG go
// in as they are.
class Page {
public:
    void open(const char* id, const std::string& title) {
        html_ += "\n<section id=\"" + std::string(id) + "\">\n<h2>" + HtmlEscaped(title) + "</h2>\n";
    }
    void close() { html_ += "</section>\n"; }
    void failure(const std::string& message) { html_ += "<p class=\"failure\">" + HtmlEscaped(message) + "</p>\n"; }
    void paragraph(const std::string& text) { html_ += "<p>" + HtmlEscaped(text) + "</p>\n"; }
    void preformatted(const std::string& text) { html_ += "<pre>" + HtmlEscaped(text) + "</pre>\n"; }
    void figure(const std::string& svg) {
        // An SVG file may begin with an XML declaration or a doctype, which has no place inside an
        // HTML body.
        const std::size_t start = svg.find("<svg");
        if (start == std::string::npos) throw Error("The chart program gave no SVG picture");
        html_ += "<figure>" + svg.substr(start) + "</figure>\n";
    }
    // Rows of cells; the first row is the head when head is true. rowClass: the class of a body
    // row, or empty.
    void table(const std::vector<std::vector<std::string>>& rows, bool head,
               const std::vector<std::string>& rowClasses = {}) {
        // With a head, row 0 goes into thead and tbody opens at row 1; without one, tbody opens at
        // row 0 and the first cell of each row becomes a heading.
        html_ += "<table>";
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const bool isHead = head && r == 0;
            if (r == 0) html_ += isHead ? "<thead>" : "<tbody>";
            if (r == 1 && head) html_ += "<tbody>";
            const std::string& rowClass = r < rowClasses.size() ? rowClasses[r] : std::string();
            html_ += rowClass.empty() ? "<tr>" : "<tr class=\"" + rowClass + "\">";
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                const bool headCell = isHead || (!head && c == 0);
                html_ += headCell ? "<th>" : "<td>";
                html_ += HtmlEscaped(rows[r][c]);
                html_ += headCell ? "</th>" : "</td>";
            }
            html_ += "</tr>";
            if (isHead) html_ += "</thead>";
        }
        // A head alone, or no rows, never opened a tbody, so there is nothing to close.
        if (!rows.empty() && !(head && rows.size() == 1)) html_ += "</tbody>";
        html_ += "</table>\n";
    }
    std::string& text() { return html_; }

private:
    std::string html_;
};

// The fields of a CSV line as the analysis texts write them (a field in double quotes may hold
// a comma).
std::vector<std::string> csvFields(std::string_view line) {
    // Starts with one empty field, so even an empty line gives one. Quotes only switch the mode
    // and are dropped: "a,b",c gives the two fields a,b and c.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// A line counts only with its closing newline, so text that ends in a newline gives no empty last
// row.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        rows.push_back(csvFields(std::string_view(text).substr(start, end - start)));
    return rows;
}

// Separate work is decided first, whatever the events. In the power system the failure at 4 s is
// named only when there are no events; otherwise optionsSection lists them below this sentence.
std::string scenarioText(const RunSettings& settings) {
    if (settings.problemType == ProblemType::RlcCircuit) return "The RLC circuit from its initial charge and current.";
    std::string text = settings.operatingMode == OperatingMode::Separate ? "The generator in separate work"
                       : settings.events.empty() ? "The generator in the power system, which fails at 4 s"
                                                 : "The generator in the power system";
    if (settings.transformer) text += " through its transformer";
    text += settings.start == StartKind::Steady ? ", from the operating point." : ", from zero currents.";
    return text;
}

void optionsSection(Page& page, const CliOptions& options) {
    const RunSettings& s = options.settings;
    // The step is held as steps per second and shown in milliseconds: 10000 steps per second give
    // 1000 / 10000 = 0.1 ms.
    std::vector<std::vector<std::string>> rows = {
        {"problem", std::string(ProblemWord(s.problemType))}, {"duration", shortest(s.duration) + " s"},
        {"dt", shortest(1000.0 / s.stepsPerSecond) + " ms"},  {"method", std::string(SchemeWord(s.scheme))},
        {"mode", std::string(ModeWord(s.operatingMode))},     {"dq_same", s.dqSameNonlinearity ? "true" : "false"},
        {"transformer", s.transformer ? "true" : "false"},    {"start", std::string(StartWord(s.start))},
    };
    if (s.sweepColumn)
        rows.push_back({"sweep", "column " + std::to_string(*s.sweepColumn) + ", band " +
                                     shortest(PercentOf(s.sweepBand)) + " %"});
    page.open("options", "Options and scenario");
    page.table(rows, false);
    page.paragraph(scenarioText(s));
    if (!s.events.empty()) {
        std::vector<std::vector<std::string>> events = {{"events, in time order"}};
        for (const Event& e : s.events) events.push_back({e.text});
        page.table(events, true);
    }
    page.close();
}

void parametersSection(Page& page, const ParameterTable& table) {
    std::vector<std::vector<std::string>> rows = {{"#", "header", "value"}};
    for (int c = 0; c < table.columnCount(); ++c)
        rows.push_back({std::to_string(c), table.cell(c, 0), table.cell(c, 1)});
    page.open("parameters", "Parameters");
    page.table(rows, true);
    page.close();
}

// The standard parameters, the operating point and the modes, each in its section; what cannot
// be computed shows its reason there.
void analysisSections(Page& page, const CliOptions& options, const ParameterTable& table) {
    // The model is built once for all three sections. If that fails, the reason is kept as text
    // and thrown again in the first two, so each shows it and the page goes on.
    std::unique_ptr<ModelEvaluation> model;
    std::string modelFailure;
    try {
        model = std::make_unique<ModelEvaluation>(table, options.settings);
    } catch (const std::exception& e) {
        modelFailure = FailureText(e);
    }
    page.open("standard-parameters", "Standard parameters");
    try {
        if (!model) throw Error(modelFailure);
        page.table(csvRows(MachineParametersText(StandardParametersOf(*model), true)), true);
    } catch (const std::exception& e) {
        page.failure(FailureText(e));
    }
    page.close();

    // Outlives its own section because the modes are computed at this point; it stays empty if the
    // search throws.
    std::optional<OperatingPoint> point;
    page.open("operating-point", "Operating point");
    try {
        if (!model) throw Error(modelFailure);
        point = FindOperatingPoint(*model);
        page.preformatted(OperatingPointText(*point, ActiveStates(*model)));
    } catch (const std::exception& e) {
        page.failure(FailureText(e));
    }
    page.close();

    page.open("modes", "Modes");
    try {
        if (!point) throw Error("No operating point, so no modes");
        const SmallSignalModel linear = AnalyseSmallSignal(*model, *point);
        std::vector<std::vector<std::string>> rows = csvRows(ModesText(linear, true));
        // One class per row, lined up with rows. Row 0 is the head and is skipped; a body row
        // whose last field is 1 gets the class that PageHead shows in bold red.
        std::vector<std::string> classes(rows.size());
        for (std::size_t r = 1; r < rows.size(); ++r)
            if (!rows[r].empty() && rows[r].back() == "1") classes[r] = "unstable";
        page.table(rows, true, classes);
        page.paragraph("Jacobian: " + std::string(linear.analyticJacobian ? "analytic" : "central differences") +
                       ", checked to " + ReportNumber(linear.jacobianDiscrepancy) + ".");
    } catch (const std::exception& e) {
        page.failure(FailureText(e));
    }
    page.close();
}

std::vector<std::string> chartColumns(const CliOptions& options) {
    if (!options.plotColumns.empty()) return options.plotColumns;
    if (options.settings.problemType == ProblemType::RlcCircuit) return {"Id", "If"};
    return {"If", "Id", "w", "delta", "U", "P"};
}

// Precondition: options.compareFile and contents.reference are both set.
void comparisonSection(Page& page, const ReportContents& contents) {
    page.open("comparison", "Comparison with " + *contents.options.compareFile);
    try {
        std::vector<std::vector<std::string>> rows = {{"variable", "points", "RMSE", "largest deviation", "at (s)"}};
        for (const Deviation& d : CompareWithReference(contents.results, *contents.reference))
            rows.push_back({std::string(ResultColumnNames[static_cast<std::size_t>(d.column)]),
                            std::to_string(d.points), shortest(d.rmse), shortest(d.largest), shortest(d.largestAt)});
        page.table(rows, true);
    } catch (const std::exception& e) {
        page.failure(FailureText(e));
    }
    page.close();
}

}  // namespace

// Works in one pass over the source, so the ampersand of an entity just written is not escaped
// again. Replacing the quotes as well makes the result fit for attribute values.
std::string HtmlEscaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string UtcNowText() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    // strftime returns the number of characters written, which becomes the length; the text has
    // 23, so 32 leave room for it and the terminating zero.
    return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc));
}

std::string HtmlReportPage(const ReportContents& contents, const SvgChart& chart) {
    const CliOptions& options = contents.options;
    const bool generator = options.settings.problemType != ProblemType::RlcCircuit;
    // The title is the value of column 0, stripped of spaces at both ends; a blank one falls back
    // to a fixed word.
    std::string title = generator ? contents.table.cell(0, 1) : "RLC circuit";
    while (!title.empty() && title.back() == ' ') title.pop_back();
    while (!title.empty() && title.front() == ' ') title.erase(0, 1);
    if (title.empty()) title = "generator";

    Page page;
    page.text() = PageHead;
    // Done before any section is added, so that a %TITLE% in a parameter or in the command stays
    // as it is.
    replaceAll(page.text(), "%TITLE%", HtmlEscaped(title));
    optionsSection(page, options);
    parametersSection(page, contents.table);
    if (generator) analysisSections(page, options, contents.table);

    page.open("run", "The run");
    page.preformatted(contents.runSummary);
    for (const std::string& column : chartColumns(options)) page.figure(chart(contents.results, column));
    page.close();

    if (contents.reference) comparisonSection(page, contents);

    page.open("provenance", "Provenance");
    page.table({{"gentrans", ProgramVersion}, {"made", contents.made}, {"command", options.commandLine}}, false);
    page.close();
    page.text() += "</body>\n</html>\n";
    // text() returns a reference, so without the move the whole page would be copied.
    return std::move(page.text());
}

}  // namespace gentrans
