// --report: the page's sections, its escaping and its inline figures, with a stand-in for the
// chart program that writes a small SVG picture of the column it is asked for.
#include "tests/cli/RunCliForTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/TemporaryFolder.h"

namespace gentrans {
namespace {

namespace fs = std::filesystem;

using test::CliResult;

// Takes the place of the chart program. runFinished notes the column and the number of rows, and
// finish puts both into the title of the picture. A title such as "If 1201" in the page therefore
// proves which column was drawn and from how long a run.
class SvgStandIn : public ChartPlotter {
public:
    void runFinished(const CliOptions& options, const ResultTable& results) override {
        // Only the first column is used, so a page with several charts needs a separate plotter
        // call for each; at() throws if no column was passed on.
        column_ = options.plotColumns.at(0);
        rows_ = results.rowCount();
    }
    void finish(const CliOptions& options, SimulationState&, ParameterTable&) override {
        // The picture starts with an XML declaration, as a stand-alone SVG file may, so that the
        // tests can check that the page leaves it out. The temporary stream closes the file before
        // finish returns.
        std::ofstream(*options.plotPath) << "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"><title>"
                                         << column_ << " " << rows_ << "</title></svg>\n";
    }

private:
    std::string column_;
    std::size_t rows_ = 0;
};

CliResult runCli(std::vector<std::string> arguments) {
    return test::RunCliForTest(std::move(arguments), [](std::ostream&) { return std::make_unique<SvgStandIn>(); });
}

std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives the ids in page order, so comparing the list checks both which sections exist and how they
// are arranged. Ids with anything but lower-case letters and hyphens are not found.
std::vector<std::string> sectionIds(const std::string& page) {
    std::vector<std::string> ids;
    const std::regex section("<section id=\"([a-z-]+)\">");
    for (std::sregex_iterator i(page.begin(), page.end(), section), end; i != end; ++i) ids.push_back((*i)[1]);
    return ids;
}

class ReportCommand : public ::testing::Test {
protected:
    void SetUp() override { folder = test::EmptyTemporaryFolder("gentrans-report"); }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

// A fault from the operating point, compared with its own recording: every section in the order
// of the Python module's report, one figure per column, the events, every text escaped.
TEST_F(ReportCommand, HoldsEverySectionWithItsFiguresAndEscapedTexts) {
    const std::string recording = (folder / "fault.csv").string();
    const std::string page = (folder / "report.html").string();
    // The text set for entry 0 contains an angle bracket pair, an ampersand and single quotes, the
    // characters that need escaping in HTML or in a shell command.
    const std::vector<std::string> run = {"--dataset",  "2",        "--start", "steady",
                                          "--duration", "1.2",      "--set",   "0=Unit <1> & 'B'",
                                          "--event",    "1:us=0,2", "--event", "1.1:us=1"};
    // Both commands start from the same options, so the comparison has to find no difference.
    std::vector<std::string> record = run;
    record.insert(record.end(), {"--csv", recording});
    ASSERT_EQ(runCli(record).status, 0);
    std::vector<std::string> arguments = run;
    arguments.insert(arguments.end(), {"--compare", recording, "--report", page});
    const CliResult result = runCli(arguments);
    ASSERT_EQ(result.status, 0) << result.err;

    const std::string html = read(page);
    EXPECT_EQ(sectionIds(html),
              (std::vector<std::string>{"options", "parameters", "standard-parameters", "operating-point", "modes",
                                        "run", "comparison", "provenance"}));
    EXPECT_NE(html.find("<title>gentrans report: Unit &lt;1&gt; &amp; &#39;B&#39;</title>"), std::string::npos);
    // The raw text must not appear anywhere in the page, whichever section shows it.
    EXPECT_EQ(html.find("<1>"), std::string::npos);
    // 1.2 s in steps of 1 ms gives 1201 rows with both ends. Looking for figure and svg side by
    // side also shows that nothing, such as the XML declaration, was left between them.
    for (const char* column : {"If", "Id", "w", "delta", "U", "P"})
        EXPECT_NE(
            html.find(std::string("<figure><svg xmlns=\"http://www.w3.org/2000/svg\"><title>") + column + " 1201<"),
            std::string::npos)
            << column;
    EXPECT_EQ(html.find("<?xml"), std::string::npos);
    EXPECT_NE(html.find("<tr><td>1:us=0,2</td></tr>"), std::string::npos);
    // All 1201 rows were compared, and the zeros follow from comparing the run with its own
    // recording.
    EXPECT_NE(html.find("<tr><td>delta</td><td>1201</td><td>0</td><td>0</td>"), std::string::npos);
    // The command is escaped twice: first for a shell, where a single quote inside quotes becomes
    // '\'', and then for HTML, where each single quote becomes &#39;. The 'B' in the text thus
    // turns into the long sequence expected here.
    EXPECT_NE(html.find("<tr><th>command</th><td>gentrans-cli --dataset 2 --start steady --duration 1.2 --set "
                        "&#39;0=Unit &lt;1&gt; &amp; &#39;\\&#39;&#39;B&#39;\\&#39;&#39;&#39; --event"),
              std::string::npos);
    EXPECT_EQ(html.find("<p class=\"failure\">"), std::string::npos);
}

// The circuit has no machine to analyse; --columns chooses the charts.
TEST_F(ReportCommand, CircuitReportHasNoMachineSections) {
    const std::string page = (folder / "rlc.html").string();
    const CliResult result =
        runCli({"--problem", "rlc", "--set", "0=10", "--set",      "1=1", "--set",    "2=0,1", "--set",     "3=0,001",
                "--set",     "4=0", "--set", "5=0",  "--duration", "0.1", "--report", page,    "--columns", "If"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string html = read(page);
    // Besides the sections about the machine, the comparison is absent too, because no --compare
    // was given.
    EXPECT_EQ(sectionIds(html), (std::vector<std::string>{"options", "parameters", "run", "provenance"}));
    EXPECT_NE(html.find("<title>If 101</title>"), std::string::npos);
    // Id is among the charts drawn when no columns are named, so its absence shows that --columns
    // replaces that choice instead of adding to it.
    EXPECT_EQ(html.find("<title>Id "), std::string::npos);
}

// --report - writes the page to standard output, and only the page.
TEST_F(ReportCommand, DashWritesThePageToStandardOutput) {
    const std::string page = (folder / "r.html").string();
    const std::vector<std::string> run = {"--duration", "0.1", "--columns", "If,w"};
    std::vector<std::string> toFile = run, toOutput = run;
    toFile.insert(toFile.end(), {"--report", page});
    toOutput.insert(toOutput.end(), {"--report", "-"});
    ASSERT_EQ(runCli(toFile).status, 0);
    const CliResult result = runCli(toOutput);
    ASSERT_EQ(result.status, 0) << result.err;
    // The pages cannot be compared as a whole: each quotes its own command, and the two differ in
    // the value of --report. The sections, the first 200 characters and the ending are compared
    // instead.
    EXPECT_EQ(sectionIds(result.out), sectionIds(read(page)));
    EXPECT_EQ(result.out.substr(0, 200), read(page).substr(0, 200));
    EXPECT_TRUE(result.out.ends_with("</html>\n")) << result.out.substr(result.out.size() - 20);
    // The dash must not be taken as a file name in the working directory.
    EXPECT_FALSE(fs::exists("-"));
}

// A path that cannot be written fails before the run; a run that fails leaves no page behind.
TEST_F(ReportCommand, BadPathOrFailedRunLeavesNoFile) {
    // The parent folder does not exist, so the file cannot be created.
    const std::string missing = (folder / "no-such-folder" / "report.html").string();
    const CliResult bad = runCli({"--duration", "0.1", "--report", missing});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "Cannot create file " + missing + "\n");

    const CliResult failed = runCli({"--duration", "0.1", "--set", "7=0", "--report", (folder / "r.html").string()});
    EXPECT_EQ(failed.status, 1);
    // Checks the whole folder and not just r.html, so a picture or partial page left under another
    // name would be found as well.
    EXPECT_TRUE(fs::is_empty(folder));

    // --vary asks for several runs while a report describes one, so this is refused as a usage
    // error with status 2 and not as a failed run with status 1.
    const CliResult study = runCli({"--vary", "22=-0,1:-0,2:2", "--report", (folder / "r.html").string()});
    EXPECT_EQ(study.status, 2);
    EXPECT_NE(study.err.find("--report reports on one run"), std::string::npos) << study.err;
}

}  // namespace
}  // namespace gentrans
