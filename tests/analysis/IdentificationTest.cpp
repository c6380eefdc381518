#include "analysis/Identification.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>

#include "analysis/OperatingPoint.h"
#include "core/Error.h"
#include "model/NumberText.h"
#include "model/Scenario.h"
#include "tests/analysis/AnalysisFixtures.h"

namespace gentrans {
namespace {

using test::AnalysisCase;

// A recording made by the model itself from the table `truth`, every variable of the run, with
// Gaussian noise of `noise` times each variable's standard deviation (Box-Muller on a fixed
// seed: the same numbers with every standard library).
Recording syntheticRecording(const ParameterTable& truth, const RunSettings& settings, bool startSteady,
                             bool shortCircuit, double duration, double noise, std::uint64_t seed = 7) {
    const ResultTable run = RunRecordingScenario(truth, settings, startSteady, shortCircuit, duration);
    Recording recording{truth, settings, startSteady, shortCircuit, {}};
    ReferenceCurves& curves = recording.curves;
    for (std::size_t r = 0; r < run.rowCount(); ++r) curves.time.push_back(run(r, 0));
    std::mt19937_64 random(seed);
    auto uniform = [&] { return (static_cast<double>(random() >> 11) + 0.5) / 9007199254740992.0; };
    for (int column : {1, 2, 3, 5, 6, 9, 10, 15, 16, 17, 18}) {
        std::vector<double> values;
        double sum = 0, squares = 0;
        for (std::size_t r = 0; r < run.rowCount(); ++r)
            values.push_back(run(r, static_cast<std::size_t>(column))), sum += values.back();
        const double mean = sum / static_cast<double>(values.size());
        for (double v : values) squares += (v - mean) * (v - mean);
        const double sd = std::sqrt(squares / static_cast<double>(values.size()));
        if (noise > 0)
            for (double& v : values)
                v += noise * sd * std::sqrt(-2 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
        curves.columns.push_back(column);
        curves.values.push_back(values);
    }
    return recording;
}

struct RoundTrip {
    const char* name;
    AnalysisCase machine;
    bool startSteady, shortCircuit;
    double duration;
    std::vector<std::pair<int, double>> truth;  // column, true value
    std::vector<double> startFactors;           // the table's start: truth times these
    int stepsPerSecond = 1000;
};

// The recording is the model's own with the fitted parameters at their true values; the table
// starts 10-30 % away. Without noise the fit returns the truth to 1e-6; with 1 % noise within
// 2 %, and each 95 % interval holds the truth.
class IdentificationRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(IdentificationRoundTrip, GivesTheParametersBack) {
    const RoundTrip& c = GetParam();
    RunSettings settings = c.machine.settings();
    settings.stepsPerSecond = c.stepsPerSecond;
    if (!c.shortCircuit) settings.events = ParseEvents({"0.1:us=0.3", "0.25:us=1"});
    const ParameterTable truth = c.machine.table();
    for (const double noise : {0.0, 0.01}) {
        SCOPED_TRACE(noise);
        Recording recording = syntheticRecording(truth, settings, c.startSteady, c.shortCircuit, c.duration, noise);
        std::vector<FittedParameter> parameters;
        for (std::size_t k = 0; k < c.truth.size(); ++k) {
            recording.table.setCell(c.truth[k].first, 1, FormatRoundTrip(c.truth[k].second * c.startFactors[k]));
            parameters.push_back({c.truth[k].first, 0, 0, false});
        }
        const IdentificationResult result = Identify(recording, parameters);
        ASSERT_EQ(result.parameters.size(), c.truth.size());
        for (std::size_t k = 0; k < c.truth.size(); ++k) {
            const IdentifiedParameter& p = result.parameters[k];
            const double expected = c.truth[k].second;
            if (noise == 0) {
                EXPECT_NEAR(p.value, expected, 1e-6 * std::abs(expected)) << p.name;
            } else {
                EXPECT_NEAR(p.value, expected, 0.02 * std::abs(expected)) << p.name;
                EXPECT_LE(std::abs(p.value - expected), p.halfWidth) << p.name << " interval " << p.halfWidth;
            }
        }
        EXPECT_LT(result.rmseAfter, result.rmseBefore);
        // Nothing is written into the table it was given.
        EXPECT_EQ(recording.table.cell(c.truth[0].first, 1), FormatRoundTrip(c.truth[0].second * c.startFactors[0]));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, IdentificationRoundTrip,
    ::testing::Values(
        // The short-circuit test: the rotor circuits (Rf, RD1, LD1).
        RoundTrip{"ShortCircuitRotorCircuits",
                  AnalysisCase{"DataSet1", 0, ProblemType::LinearGenerator, false, {}},
                  false,
                  true,
                  5.0,
                  {{36, 0.001128}, {38, 0.0004046}, {37, 0.06}},
                  {1.2, 0.85, 1.3}},
        // A voltage dip recorded on the power system: inertia, damping and regulator gain.
        // Us 5 % above the regulator's reference keeps beta inside its range, so K acts; the data
        // set's D = 22 is a thousandth of a per-unit damping torque and leaves no trace, so the
        // machine gets a damping that does (the sensitivity ranking tells the difference).
        RoundTrip{
            "VoltageDipMechanicsAndRegulator",
            AnalysisCase{
                "DataSet1", 0, ProblemType::LinearGenerator, false, {{16, "16537,5"}, {22, "-0,1"}, {21, "200000"}}},
            true,
            false,
            2.0,
            {{20, 6100}, {21, 200000}, {52, 11}},
            {1.15, 0.8, 1.2}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The same input gives the same bits, whether the runs of each Jacobian go in lanes or one at a
// time, and with a cancel flag that is never set: a short circuit, and a dip (timed events) from
// the operating point.
TEST(Identification, SameInputSameBitsWithOrWithoutLanes) {
    const ParameterTable truth = AnalysisCase{"DataSet1", 0, ProblemType::LinearGenerator, false, {}}.table();
    Recording shortCircuit = syntheticRecording(truth, RunSettings{}, false, true, 4.6, 0.01);
    shortCircuit.table.setCell(36, 1, "0,0013");
    RunSettings dipSettings;
    dipSettings.events = ParseEvents({"0.1:us=0.3", "0.25:us=1"});
    const ParameterTable onTheGrid =
        AnalysisCase{
            "DataSet1", 0, ProblemType::LinearGenerator, false, {{16, "16537,5"}, {22, "-0,1"}, {21, "200000"}}}
            .table();
    Recording dip = syntheticRecording(onTheGrid, dipSettings, true, false, 0.6, 0.01);
    dip.table.setCell(20, 1, "6500");
    const std::pair<const Recording*, std::vector<FittedParameter>> fits[] = {
        {&shortCircuit, {{36, 0, 0, false}, {38, 0, 0, false}}},
        {&dip, {{20, 0, 0, false}, {52, 0, 0, false}}},
    };
    const std::atomic<bool> never{false};
    for (const auto& [recording, parameters] : fits) {
        const IdentificationResult first = Identify(*recording, parameters, ManyRunsControl{.lanes = 0});
        const IdentificationResult again =
            Identify(*recording, parameters, ManyRunsControl{.lanes = 0, .cancelled = &never});
        const IdentificationResult alone = Identify(*recording, parameters, ManyRunsControl{.threads = 1, .lanes = 1});
        for (const IdentificationResult* other : {&again, &alone}) {
            EXPECT_EQ(first.iterations, other->iterations);
            EXPECT_EQ(first.runs, other->runs);
            EXPECT_EQ(first.rmseAfter, other->rmseAfter);
            for (std::size_t k = 0; k < 2; ++k) {
                EXPECT_EQ(first.parameters[k].value, other->parameters[k].value);
                EXPECT_EQ(first.parameters[k].standardError, other->parameters[k].standardError);
            }
        }
    }
    const std::vector<ParameterSensitivity> inLanes =
        SensitivityRanking(dip, ManyRunsControl{.threads = 2, .lanes = 0});
    const std::vector<ParameterSensitivity> oneByOne =
        SensitivityRanking(dip, ManyRunsControl{.threads = 1, .lanes = 1, .cancelled = &never});
    ASSERT_EQ(inLanes.size(), oneByOne.size());
    for (std::size_t k = 0; k < inLanes.size(); ++k) {
        EXPECT_EQ(inLanes[k].column, oneByOne[k].column);
        EXPECT_EQ(std::isnan(inLanes[k].sensitivity), std::isnan(oneByOne[k].sensitivity));
        if (!std::isnan(inLanes[k].sensitivity)) {
            EXPECT_EQ(inLanes[k].sensitivity, oneByOne[k].sensitivity);
        }
        EXPECT_EQ(inLanes[k].failure, oneByOne[k].failure);
    }
}

// A set flag ends the fit and the ranking with Cancelled, no result given: set before they start,
// or by another thread once the first run is under way, when no further batch of runs starts
// (counted by the runs taken into lanes: the first Jacobian has 2n + 1 = 5).
TEST(Identification, ACancelledFitOrRankingEndsWithoutAResult) {
    RunSettings settings;
    settings.stepsPerSecond = 5000;
    const ParameterTable truth = AnalysisCase{"DataSet1", 0, ProblemType::LinearGenerator, false, {}}.table();
    Recording recording = syntheticRecording(truth, settings, false, true, 4.5, 0.01);
    recording.table.setCell(36, 1, "0,0013");
    const std::vector<FittedParameter> parameters = {{36, 0, 0, false}, {38, 0, 0, false}};
    const std::string fitCancelled = "The fit was cancelled",
                      rankingCancelled = "The sensitivity ranking was cancelled";

    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "set before" : "set while running");
        for (const std::string& expected : {fitCancelled, rankingCancelled}) {
            std::atomic<bool> cancelled{before};
            std::atomic<std::size_t> started{0};
            std::atomic<bool> ended{false};
            std::thread canceller([&] {
                while (started.load() == 0 && !ended.load()) std::this_thread::yield();
                cancelled = true;
            });
            const ManyRunsControl spread{.threads = 1, .lanes = 2, .cancelled = &cancelled, .runsInLanes = &started};
            std::string message = "(no error)";
            try {
                if (expected == fitCancelled)
                    Identify(recording, parameters, spread);
                else
                    SensitivityRanking(recording, spread);
            } catch (const Cancelled& e) {
                message = e.message();
            }
            ended = true;
            canceller.join();
            EXPECT_EQ(message, expected);
            if (before) {
                EXPECT_EQ(started.load(), 0u);
            } else {
                // The ranking's one batch has 2 x (more than 10 parameters) + 1 runs.
                EXPECT_LE(started.load(), expected == fitCancelled ? 5u : 20u);
            }
        }
    }
}

// Bad input: each refused with its reason before or instead of a fit.
TEST(Identification, RefusesWhatCannotBeFitted) {
    RunSettings settings;
    const ParameterTable table = AnalysisCase{"DataSet1", 0, ProblemType::LinearGenerator, false, {}}.table();
    const Recording recording = syntheticRecording(table, settings, false, true, 4.5, 0.0);
    RunSettings dipSettings;
    dipSettings.events = ParseEvents({"0.1:us=0.3", "0.25:us=1"});
    const Recording dip = syntheticRecording(table, dipSettings, false, false, 0.5, 0.0);
    Recording noVariable = recording;
    noVariable.curves.columns.clear();
    noVariable.curves.values.clear();
    Recording afterTheRun = dip;  // the run asked for lasts 5 s
    for (double& t : afterTheRun.curves.time) t += 100;
    // clang-format off
    const struct { const char* what; const Recording& recording; std::vector<FittedParameter> parameters; const char* message; } cases[] = {
        {"no usable variable", noVariable, {{36, 0, 0, false}}, "The recording has no usable variable"},
        {"after the run", afterTheRun, {{20, 0, 0, false}}, "The recording spans t = 100 to 100.5 s and the run t = 0 to 5 s: no common time span"},
        {"not read", recording, {{54, 0, 1, true}}, "Parameter 54 (TD) does not affect the recording"},
        {"no effect", recording, {{1, 0, 0, false}}, "Parameter 1 (Sn) does not affect the recording"},
        {"bounds exclude", recording, {{36, 0.002, 0.003, true}}, "The bounds [0.002, 0.003] of Parameter 36 (Rf) exclude its start value 0.001128"},
        {"zero start", recording, {{39, 0, 0, false}}, "Parameter 39 (Lsf1) is 0: give it bounds"},
        {"only their product counts", dip, {{11, 0, 0, false}, {51, 0, 0, false}}, "The Jacobian is singular (rank 1 of 2)"},
        {"model type", recording, {{30, 0, 0, false}}, "Parameter 30 (model type) cannot be fitted"},
    };
    // clang-format on
    for (const auto& c : cases) {
        try {
            Identify(c.recording, c.parameters);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const AnalysisError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// A recording that goes on after the run asked for is fitted over its whole span, with a warning;
// one that lies wholly after it is no recording of this run (also for the ranking).
TEST(Identification, ARecordingBeyondTheRunIsWarnedOfOrRefused) {
    RunSettings settings;
    settings.events = ParseEvents({"0.1:us=0.3", "0.25:us=1"});
    const ParameterTable table = AnalysisCase{"DataSet1", 0, ProblemType::LinearGenerator, false, {}}.table();
    Recording recording = syntheticRecording(table, settings, false, false, 0.5, 0.0);
    recording.settings.duration = 0.3;
    const IdentificationResult fitted = Identify(recording, {{20, 0, 0, false}});
    ASSERT_FALSE(fitted.warnings.empty());
    EXPECT_EQ(fitted.warnings[0],
              "The recording spans t = 0 to 0.5 s and the run t = 0 to 0.3 s: the runs go on to its end");
    recording.settings.duration = 0.5;
    EXPECT_EQ(Identify(recording, {{20, 0, 0, false}}).parameters[0].value, fitted.parameters[0].value);
    recording.settings.duration = 1e-3;
    for (double& t : recording.curves.time) t += 1e-3;
    EXPECT_THROW(SensitivityRanking(recording), AnalysisError);
}

TEST(Identification, SensitivityRanksTheRotorCircuitsOfAShortCircuit) {
    RunSettings settings;
    const Recording recording = syntheticRecording(
        AnalysisCase{"DataSet1", 0, ProblemType::LinearGenerator, false, {}}.table(), settings, false, true, 4.5, 0.0);
    const std::vector<ParameterSensitivity> ranking = SensitivityRanking(recording);
    ASSERT_GT(ranking.size(), 10u);
    for (std::size_t k = 1; k < ranking.size(); ++k)
        if (!std::isnan(ranking[k].sensitivity)) {
            EXPECT_LE(ranking[k].sensitivity, ranking[k - 1].sensitivity);
        }
    auto rank = [&](const std::string& name) {
        for (std::size_t k = 0; k < ranking.size(); ++k)
            if (ranking[k].name == name) return k;
        return ranking.size();
    };
    EXPECT_LT(rank("Ls"), 6u);  // the subtransient current's own reactance
    const auto sn = rank("Sn");
    ASSERT_LT(sn, ranking.size());
    EXPECT_EQ(ranking[sn].sensitivity, 0.0);  // read by nothing
}

}  // namespace
}  // namespace gentrans
