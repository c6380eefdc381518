#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "analysis/FrequencyResponse.h"
#include "analysis/ModelEvaluation.h"
#include "analysis/ShortCircuitTest.h"
#include "model/Calculate.h"
#include "model/CriticalClearingTime.h"
#include "model/DataSets.h"
#include "model/RunVocabulary.h"
#include "model/Scenario.h"

namespace gentrans {
namespace {

// The circuit's six values over data set 1's hidden cells, as a table shown for the circuit holds
// them: a command that read all 60 columns would study data set 1's machine.
ParameterTable rlcTable() {
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, 1);
    for (int c = 0; c < RlcColumnCount; ++c) table.setCell(c, 0, std::string(RlcHeaders[static_cast<std::size_t>(c)]));
    table.setColumnCount(RlcColumnCount);
    return table;
}

struct RefusedCommand {
    const char* name;
    std::function<void()> command;
    const char* message;
};

class GeneratorCommands : public ::testing::TestWithParam<RefusedCommand> {};

// Every front end gets these refusals from here, with the one message, before anything runs.
TEST_P(GeneratorCommands, RefuseWhatTheCircuitCannotDo) {
    try {
        GetParam().command();
        ADD_FAILURE() << "accepted";
    } catch (const SettingError& e) {
        EXPECT_EQ(e.message(), GetParam().message);
    }
}

constexpr const char* TableRefusal =
    "this command needs the generator's 60 parameters; the table has 6, those of the RLC circuit";
constexpr const char* EventsRefusal = "events act on the generator: they do not go with the RLC circuit (problem rlc)";

RunSettings circuitWithEvents() {
    RunSettings settings;
    settings.problemType = ProblemType::RlcCircuit;
    settings.duration = 0.1;
    settings.events = ParseEvents({"0.05:us=0"});
    return settings;
}

INSTANTIATE_TEST_SUITE_P(
    RlcCircuit, GeneratorCommands,
    ::testing::Values(
        RefusedCommand{"ClearingTime", [] { CriticalClearingTime(rlcTable(), {}, {}); }, TableRefusal},
        RefusedCommand{"FrequencyResponse", [] { StandstillFrequencyResponse(ModelEvaluation(rlcTable(), {}), {1.0}); },
                       TableRefusal},
        RefusedCommand{"ShortCircuitTest", [] { RunShortCircuitTest(rlcTable(), {}, 1.0); }, TableRefusal},
        RefusedCommand{"RunWithEvents",
                       [] {
                           ParameterTable table = rlcTable();
                           RunOnce(table, circuitWithEvents());
                       },
                       EventsRefusal},
        RefusedCommand{"EventsOfACommandLine", [] { CheckEventsFitProblem(ProblemType::RlcCircuit, true); },
                       EventsRefusal}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(GeneratorCommands, TakeTheGeneratorsTableAndEventsWithIt) {
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, 1);
    EXPECT_NO_THROW(CheckGeneratorTable(table));
    // The window's table after a run of the circuit, back under the generator's headers: its hidden
    // columns are the machine's, and preparing it shows them again.
    table.setColumnCount(RlcColumnCount);
    EXPECT_NO_THROW(CheckGeneratorTable(table));
    EXPECT_NO_THROW(StandstillFrequencyResponse(ModelEvaluation(table, {}), {1.0}));
    EXPECT_NO_THROW(CheckEventsFitProblem(ProblemType::LinearGenerator, true));
    EXPECT_NO_THROW(CheckEventsFitProblem(ProblemType::RlcCircuit, false));
}

}  // namespace
}  // namespace gentrans
