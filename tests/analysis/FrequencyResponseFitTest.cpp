/*
 * Checks the fit of a d- or q-axis circuit to a measured standstill response, and the CSV reader
 * that supplies such responses. The fit tests make their own data: responseOf turns a parameter
 * table into curves, FitFrequencyResponse gets them with a start table, and the result is held
 * against the table behind the curves or written back with ApplyFrequencyResponseFit. The CSV
 * tests start from text or from a small file instead. Where a refusal's message is compared,
 * rewording it in the library breaks the test here.
 */
#include "analysis/FrequencyResponseFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>

#include "analysis/Comparison.h"
#include "analysis/FrequencyResponse.h"
#include "analysis/ModelEvaluation.h"
#include "analysis/OperatingPoint.h"
#include "model/NumberText.h"
#include "model/StudyPlan.h"
#include "tests/TemporaryFolder.h"
#include "tests/analysis/AnalysisFixtures.h"

namespace gentrans {
namespace {

using test::AnalysisCase;

// The standstill response of `truth` on the batch runner's grid, with complex Gaussian noise of
// `noise` relative to each value (Box-Muller on a fixed seed: the same numbers with every
// standard library).
MeasuredFrequencyResponse responseOf(const ParameterTable& truth, bool dAxis, bool withFieldTransfer, double noise = 0,
                                     std::uint64_t seed = 11) {
    RunSettings settings;
    const ModelEvaluation model(truth, settings);
    const FrequencyResponse f = StandstillFrequencyResponse(model, LogFrequencyGrid(0.001, 1000, 10));
    std::mt19937_64 random(seed);
    // The top 53 bits of a draw plus one half, over 2^53, never give 0. The logarithm in gaussian
    // therefore stays finite, which matters even without noise, as 0 times an infinite draw would
    // be NaN.
    auto uniform = [&] { return (static_cast<double>(random() >> 11) + 0.5) / 9007199254740992.0; };
    auto gaussian = [&] { return std::sqrt(-2 * std::log(uniform())) * std::cos(6.283185307179586 * uniform()); };
    auto noisy = [&](std::complex<double> value) {
        return value * std::complex<double>(1 + noise * gaussian(), noise * gaussian());
    };
    MeasuredFrequencyResponse data;
    data.dAxis = dAxis;
    data.frequency = f.frequency;
    for (std::size_t i = 0; i < f.frequency.size(); ++i) {
        data.L.push_back(noisy(dAxis ? f.Ld[i] : f.Lq[i]));
        // sG stays empty unless both flags are set; where present it has one value for each
        // frequency, in step with L.
        if (dAxis && withFieldTransfer) data.sG.push_back(noisy(f.sG[i]));
    }
    return data;
}

ParameterTable dataSet(int index) {
    return AnalysisCase{"data set", index, ProblemType::LinearGenerator, false, {}}.table();
}

struct RecoveryCase {
    std::string name;
    int dataSet;
    bool dAxis;
    bool withFieldTransfer;
};

class CircuitRecovery : public ::testing::TestWithParam<RecoveryCase> {};

// From the table's circuit moved 20-30 % away, the fit returns the circuit that made the curves.
TEST_P(CircuitRecovery, FindsTheCircuitOfItsOwnCurves) {
    const RecoveryCase& c = GetParam();
    const ParameterTable truth = dataSet(c.dataSet);
    ParameterTable start = truth;
    // Even places of this list start at 1.25 times the truth, odd places at 0.8 times: column 36
    // stands at place 3, so data set 1's 0.001128 becomes 0.0009024. Column 39 is not listed and
    // keeps its true value.
    const int moved[] = {31, 32, 35, 36, 37, 38, 40, 41, 43, 44, 46, 47, 49, 50};
    for (std::size_t k = 0; k < std::size(moved); ++k) {
        const double value = BaseValue(truth, moved[k]);
        if (value != 0) start.setCell(moved[k], 1, FormatRoundTrip(value * (k % 2 ? 0.8 : 1.25)));
    }
    const FrequencyResponseFit fit = FitFrequencyResponse(start, responseOf(truth, c.dAxis, c.withFieldTransfer));
    const double magnetising = BaseValue(truth, c.dAxis ? 31 : 32);
    for (const FittedCircuitParameter& p : fit.parameters) {
        const double expected = BaseValue(truth, p.column);
        // The tolerance is relative, with a floor for parameters that are zero or tiny beside the
        // magnetising inductance. With Lad = 2.48 the floor is 1e-4 x 0.0248 = 2.48e-6; it serves
        // Rf = 0.001128 and also an Lsf1 of 0, where a purely relative bound would demand an exact
        // hit.
        EXPECT_NEAR(p.value, expected, 1e-4 * std::max(std::fabs(expected), 0.01 * magnetising)) << p.name;
    }
    EXPECT_LT(fit.rmsAfter, 1e-9);
    // No order was passed to the fit, so it has to come from the model type in column 30 of the
    // start table, which the loop above left alone.
    EXPECT_EQ(fit.order, TruncateModelType(BaseValue(truth, 30)));
    EXPECT_TRUE(fit.standardParameters.has_value());
    // The mutual leakage Lsf1 is free only where sG tells it.
    bool mutualFitted = false;
    for (const FittedCircuitParameter& p : fit.parameters) mutualFitted |= p.column == 39;
    EXPECT_EQ(mutualFitted, c.withFieldTransfer);
}

INSTANTIATE_TEST_SUITE_P(FrequencyResponseFit, CircuitRecovery,
                         ::testing::Values(RecoveryCase{"DataSet1D", 0, true, true},
                                           RecoveryCase{"DataSet1DWithoutFieldTransfer", 0, true, false},
                                           RecoveryCase{"DataSet1Q", 0, false, false},
                                           RecoveryCase{"DataSet2D", 1, true, true},
                                           RecoveryCase{"DataSet2Q", 1, false, false}),
                         [](const auto& instance) { return instance.param.name; });

// With 1 % noise on every measured value each 95 % interval holds the truth about as often as it
// should, over ten seeds (95 % and 92 % over a hundred), and the intervals stay narrow. Ld with sG
// and Lq: Ld alone splits the field and damper leakages poorly, and its linearised intervals are
// too narrow (78 %).
TEST(FrequencyResponseFit, IntervalsHoldTheTruthUnderNoise) {
    const ParameterTable truth = dataSet(0);
    for (const bool dAxis : {true, false}) {
        SCOPED_TRACE(dAxis ? "d" : "q");
        int inside = 0, total = 0;
        for (std::uint64_t seed = 1; seed <= 10; ++seed) {
            // The truth is also the start table, so a miss comes from the noise and not from a
            // poor start. dAxis goes in twice: the second time it asks for sG, which only the d
            // axis has.
            const FrequencyResponseFit fit = FitFrequencyResponse(truth, responseOf(truth, dAxis, dAxis, 0.01, seed));
            for (const FittedCircuitParameter& p : fit.parameters) {
                const double expected = BaseValue(truth, p.column);
                inside += std::fabs(p.value - expected) <= p.halfWidth;
                ++total;
                // Without this bound, intervals wide enough to hold anything would pass the count
                // below. Small parameters are capped at a half width of 0.02, while Lad = 2.48 may
                // have up to 0.496.
                EXPECT_LT(p.halfWidth, 0.2 * std::max(std::fabs(expected), 0.1)) << p.name;
            }
            EXPECT_NEAR(fit.rmsAfter, 0.01, 0.002);
        }
        // The count pools the parameters and seeds of one axis, since ten seeds say little about a
        // single parameter. Of 60 intervals, for instance, 54 have to hold the truth.
        EXPECT_GE(inside, 0.9 * total) << inside << " of " << total;
    }
}

TEST(FrequencyResponseFit, RefusesWhatItCannotFit) {
    const ParameterTable table = dataSet(0);
    MeasuredFrequencyResponse few = responseOf(table, true, false);
    // Both vectors are cut together to keep one L for each frequency. A complex value gives two
    // equations, so 2 frequencies give 4 for the 5 parameters and 3 give 6, hence the minimum in
    // the message.
    few.frequency.resize(2), few.L.resize(2);
    MeasuredFrequencyResponse qWithField = responseOf(table, false, false);
    qWithField.sG = qWithField.L;
    struct Refusal {
        const char* name;
        MeasuredFrequencyResponse data;
        int order;
        const char* message;
    };
    for (const Refusal& r : {
             Refusal{"too few", few, 0,
                     "The frequency response has 2 frequencies; a d-axis circuit of order 2 has 5 "
                     "parameters and needs at least 3"},
             Refusal{"order", few, 4, "The order of the circuit is the number of its rotor circuits, 1 to 3, not 4"},
             Refusal{"sG for q", qWithField, 0, "sG belongs to the d axis; a q-axis fit takes Lq only"},
         }) {
        SCOPED_TRACE(r.name);
        try {
            FitFrequencyResponse(table, r.data, r.order);
            ADD_FAILURE() << "accepted";
        } catch (const AnalysisError& e) {
            EXPECT_EQ(e.message(), r.message);
        }
    }
}

// The fitted circuit enters the table, and a changed order becomes its model type.
TEST(FrequencyResponseFit, AppliesTheCircuitToTheTable) {
    const ParameterTable truth = dataSet(0);
    ParameterTable table = AnalysisCase{"start", 0, ProblemType::LinearGenerator, false, {{35, "0,2"}}}.table();
    // The order 1 overrides the table's model type and leaves three parameters, where order 2 has
    // five even without sG.
    const FrequencyResponseFit fit = FitFrequencyResponse(table, responseOf(truth, true, true), 1);
    EXPECT_EQ(fit.parameters.size(), 3u);
    ApplyFrequencyResponseFit(table, fit);
    EXPECT_EQ(table.cell(30, 1), "1");
    for (const FittedCircuitParameter& p : fit.parameters) EXPECT_EQ(table.cell(p.column, 1), FormatRoundTrip(p.value));
    EXPECT_EQ(table.cell(37, 1), truth.cell(37, 1));  // D1 is no longer fitted nor changed
}

// A table without Lad (0) starts it from the response at its lowest frequency.
TEST(FrequencyResponseFit, StartsWithoutAMagnetisingInductance) {
    const ParameterTable truth = dataSet(0);
    ParameterTable table = truth;
    table.setCell(31, 1, "0");
    const FrequencyResponseFit fit = FitFrequencyResponse(table, responseOf(truth, true, true));
    EXPECT_NEAR(fit.parameters[0].value, 2.48, 1e-4 * 2.48);
    // The start comes from the first point of responseOf's grid, 0.001 Hz. Leaving sG out of this
    // second response changes nothing, since without noise L does not depend on it.
    EXPECT_NEAR(fit.parameters[0].start, std::abs(responseOf(truth, true, false).L[0]) - 0.139, 1e-12);
}

// A third circuit fitted to a two-circuit response finds nothing to show: its pole and zero cancel,
// and the fit says so.
TEST(FrequencyResponseFit, NamesAnOrderAboveWhatTheResponseShows) {
    const ParameterTable table = dataSet(0);
    const FrequencyResponseFit fit = FitFrequencyResponse(table, responseOf(table, false, false), 3);
    bool named = false;
    for (const std::string& warning : fit.warnings)
        named |= warning.find("the response shows fewer rotor circuits than the order") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_TRUE(FitFrequencyResponse(table, responseOf(table, false, false)).warnings.empty());
}

// The test expects fixed values in the first row, so each text has to begin its data with 0.01 Hz,
// magnitude 2.5 and phase -90 for the axis under test; only the form may vary.
struct CsvCase {
    std::string name;
    bool dAxis;
    std::string text;
    std::size_t frequencies;
    bool fieldTransfer;
};

class FrequencyResponseCsv : public ::testing::TestWithParam<CsvCase> {};

TEST_P(FrequencyResponseCsv, ReadsTheForms) {
    const CsvCase& c = GetParam();
    const MeasuredFrequencyResponse data = ParseFrequencyResponseCsv(c.text, "ssfr.csv", c.dAxis);
    // ASSERT rather than EXPECT: the lines below index the first element, which an empty result
    // does not have.
    ASSERT_EQ(data.frequency.size(), c.frequencies);
    EXPECT_EQ(data.sG.empty(), !c.fieldTransfer);
    EXPECT_DOUBLE_EQ(data.frequency[0], 0.01);
    EXPECT_NEAR(std::abs(data.L[0]), 2.5, 1e-15);
    // The text gives phases in degrees, the complex value holds radians: -90 / 57.2958 is -1.5708.
    EXPECT_NEAR(std::arg(data.L[0]), -90 / 57.29577951308232, 1e-15);
}

// Header names match in either case, and the q text also carries Ld columns: reading those would
// give 9 instead of 2.5. Without a header, three fields mean L alone and five add sG. Comment
// lines, blank lines and CRLF ends add no rows, and with semicolons between the fields 2,5 reads
// as 2.5.
INSTANTIATE_TEST_SUITE_P(
    FrequencyResponseFit, FrequencyResponseCsv,
    ::testing::Values(
        CsvCase{"BatchRunnerHeader", true,
                "frequency,Ld_magnitude,Ld_phase,Lq_magnitude,Lq_phase,sG_magnitude,sG_phase\n"
                "0.01,2.5,-90,2.4,-1,0.1,80\n0.1,2,-20,2,-3,0.2,60\n",
                2, true},
        CsvCase{"QFromTheSameFile", false, "FREQUENCY,Ld_magnitude,Ld_phase,lq_magnitude,LQ_PHASE\n0.01,9,-9,2.5,-90\n",
                1, false},
        CsvCase{"NoHeaderThreeColumns", true, "\xEF\xBB\xBF# measured\n0.01, 2.5, -90\r\n\r\n0.1,2,-20\r\n", 2, false},
        CsvCase{"NoHeaderWithFieldTransfer", true, "0.01,2.5,-90,0.1,80\n", 1, true},
        CsvCase{"SemicolonsAndDecimalCommas", true, "frequency;Ld_magnitude;Ld_phase\n0,01;2,5;-90\n", 1, false}),
    [](const auto& instance) { return instance.param.name; });

// Lines and columns count from 1. Without a header, five fields are a valid row for the d axis but
// not for q, which has no sG. A header with no data row after it is refused without a line number,
// as no single line is to blame.
TEST(FrequencyResponseFit, RefusesMalformedFilesWithTheLine) {
    struct Refusal {
        const char* text;
        bool dAxis;
        const char* message;
    };
    for (const Refusal& r : {
             Refusal{"frequency,Ld_magnitude\n", true, "ssfr.csv, line 1: the header has no column Ld_phase"},
             Refusal{"frequency,Ld_magnitude,Ld_phase,sG_magnitude\n", true,
                     "ssfr.csv, line 1: the header has only one of sG_magnitude and sG_phase"},
             Refusal{"0.01,2.5,-90\n0.1,2\n", true, "ssfr.csv, line 2: 2 fields where 3 are expected"},
             Refusal{"0.01,2.5,-90\n0.1,2,x\n", true, "ssfr.csv, line 2, column 3: 'x' is not a finite number"},
             Refusal{"0.01,2.5,-90\n0,2,-9\n", true,
                     "ssfr.csv, line 2, column 1: the frequency must be positive, not 0"},
             Refusal{"-1,2.5,-90\n", true, "ssfr.csv, line 1, column 1: the frequency must be positive, not -1"},
             Refusal{"0.01,0,-90\n", true, "ssfr.csv, line 1, column 2: the magnitude must be positive, not 0"},
             Refusal{"0.01,2.5,nan\n", true, "ssfr.csv, line 1, column 3: 'nan' is not a finite number"},
             Refusal{"0.01,2.5,-90,0.1,80\n", false,
                     "ssfr.csv, line 1: a row without a header holds frequency, magnitude, phase, not 5 fields"},
             Refusal{"frequency,Ld_magnitude,Ld_phase\n# nothing measured\n", true, "ssfr.csv holds no frequency"},
         }) {
        SCOPED_TRACE(r.text);
        try {
            ParseFrequencyResponseCsv(r.text, "ssfr.csv", r.dAxis);
            ADD_FAILURE() << "accepted";
        } catch (const ReferenceFileError& e) {
            EXPECT_EQ(e.message(), r.message);
        }
    }
}

TEST(FrequencyResponseFit, RefusesMoreFrequenciesThanATestMeasures) {
    std::string text;
    // The loop runs from 0 to 10000 inclusive and writes 10001 rows, one over the limit; with no
    // header, a row's number is also its line number. Repeating one frequency is no ground for an
    // earlier refusal.
    for (int k = 0; k <= 10000; ++k) text += "1,2.5,-9\n";
    try {
        ParseFrequencyResponseCsv(text, "ssfr.csv", true);
        ADD_FAILURE() << "accepted";
    } catch (const ReferenceFileError& e) {
        EXPECT_EQ(e.message(), "ssfr.csv, line 10001: more than 10000 frequencies");
    }
}

TEST(FrequencyResponseFit, ReadsFilesWithinTheirLimits) {
    const auto folder = test::EmptyTemporaryFolder("gentrans-ssfr-fit");
    const std::string path = (folder / "ssfr.csv").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read. The two rows take at least 23 bytes, above the 16 allowed further
    // down.
    std::ofstream(path) << "0.01,2.5,-90\n0.1,2,-20\n";
    EXPECT_EQ(ReadFrequencyResponseCsv(path, true).frequency.size(), 2u);
    try {
        ReadFrequencyResponseCsv(path, true, ReadLimits{16, 1000});
        ADD_FAILURE() << "accepted";
    } catch (const ReferenceFileError& e) {
        EXPECT_NE(e.message().find("is larger than 16 bytes"), std::string::npos) << e.message();
    }
    EXPECT_THROW(ReadFrequencyResponseCsv((folder / "missing.csv").string(), true), ReferenceFileError);
    EXPECT_THROW(ReadFrequencyResponseCsv(folder.string(), true), ReferenceFileError);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace gentrans
