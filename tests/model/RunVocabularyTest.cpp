#include "model/RunVocabulary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "model/ResultLayout.h"

namespace gentrans {
namespace {

// Every word a setting takes reads as its value and that value names itself with the same word,
// so a front end that shows a setting writes what its parser reads back.
struct WordCase {
    const char* word;
    std::function<int(std::string_view)> parse;  // the value as an int, for one table of all settings
    std::function<std::string_view(int)> name;
    int value;
};

template <class E>
WordCase wordCase(const char* word, E (*parse)(std::string_view, std::string_view), std::string_view (*name)(E),
                  E value) {
    return {word, [parse](std::string_view w) { return static_cast<int>(parse(w, "--x")); },
            [name](int v) { return name(static_cast<E>(v)); }, static_cast<int>(value)};
}

class SettingWords : public ::testing::TestWithParam<WordCase> {};

TEST_P(SettingWords, ReadAndNameEachOther) {
    const WordCase& c = GetParam();
    EXPECT_EQ(c.parse(c.word), c.value);
    EXPECT_EQ(c.name(c.value), c.word);
}

INSTANTIATE_TEST_SUITE_P(RunVocabulary, SettingWords,
                         ::testing::Values(wordCase("rlc", ParseProblem, ProblemWord, ProblemType::RlcCircuit),
                                           wordCase("linear", ParseProblem, ProblemWord, ProblemType::LinearGenerator),
                                           wordCase("nonlinear", ParseProblem, ProblemWord,
                                                    ProblemType::NonlinearGenerator),
                                           wordCase("rk4", ParseScheme, SchemeWord, IntegrationScheme::FourStage),
                                           wordCase("rk6", ParseScheme, SchemeWord, IntegrationScheme::SixStage),
                                           wordCase("grid", ParseMode, ModeWord, OperatingMode::PowerSystem),
                                           wordCase("separate", ParseMode, ModeWord, OperatingMode::Separate),
                                           wordCase("zero", ParseStart, StartWord, StartKind::Zero),
                                           wordCase("steady", ParseStart, StartWord, StartKind::Steady)),
                         [](const auto& testCase) { return std::string(testCase.param.word); });

// What lies outside a setting's range fails with the one message of that setting, naming the
// option as the caller spells it: the batch runner's usage errors and the module's ValueErrors.
struct RefusalCase {
    const char* name;
    std::function<void()> read;
    const char* message;
};

class SettingRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SettingRefusals, NameTheOptionAndWhatItTakes) {
    try {
        GetParam().read();
        ADD_FAILURE() << "accepted";
    } catch (const SettingError& e) {
        EXPECT_EQ(e.message(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    RunVocabulary, SettingRefusals,
    ::testing::Values(
        RefusalCase{"Problem", [] { ParseProblem("dc", "--problem"); }, "--problem must be rlc, linear or nonlinear"},
        RefusalCase{"ProblemCase", [] { ParseProblem("Linear", "problem"); },
                    "problem must be rlc, linear or nonlinear"},
        RefusalCase{"Scheme", [] { ParseScheme("rk5", "--method"); }, "--method must be rk4 or rk6"},
        RefusalCase{"Mode", [] { ParseMode("island", "--mode"); }, "--mode must be grid or separate"},
        RefusalCase{"Start", [] { ParseStart("", "start"); }, "start must be zero or steady"},
        RefusalCase{"StepText", [] { StepsPerSecondOfMilliseconds("3", "--dt"); },
                    "--dt must be 1, 0.5 or 0.2 (milliseconds)"},
        RefusalCase{"StepTextInSeconds", [] { StepsPerSecondOfMilliseconds("0.001", "--dt"); },
                    "--dt must be 1, 0.5 or 0.2 (milliseconds)"},
        RefusalCase{"StepSeconds", [] { StepsPerSecondOfSeconds(0.3e-3, "dt"); },
                    "dt must be 1e-3, 0.5e-3 or 0.2e-3 seconds"},
        RefusalCase{"StepNearlySeconds", [] { StepsPerSecondOfSeconds(1e-3 * (1 + 1e-15), "dt"); },
                    "dt must be 1e-3, 0.5e-3 or 0.2e-3 seconds"},
        RefusalCase{"DurationNegative", [] { CheckedDuration(-1e-300, "--duration"); },
                    "--duration must lie between 0 and 1000 seconds"},
        RefusalCase{"DurationNaN", [] { CheckedDuration(std::nan(""), "duration"); },
                    "duration must lie between 0 and 1000 seconds"},
        RefusalCase{"BandPercent", [] { BandOfPercent(100.5, "--band"); }, "--band must lie between 0 and 100 percent"},
        RefusalCase{"BandFraction", [] { CheckedBand(-0.1, "band"); }, "band must lie between 0 and 1"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(RunVocabulary, StepsReadAsTheWindowOffersThem) {
    EXPECT_EQ(StepsPerSecondOfMilliseconds("0,5", "--dt"), 2000) << "a decimal comma as the window writes it";
    EXPECT_EQ(StepsPerSecondOfMilliseconds("0.2", "--dt"), 5000);
    for (const StepChoice& choice : StepChoices) {
        EXPECT_EQ(StepsPerSecondOfSeconds(choice.seconds, "dt"), choice.stepsPerSecond);
        EXPECT_EQ(choice.seconds, 1.0 / choice.stepsPerSecond) << "scripts give the step the window names";
    }
    // The window's selector lists 1, 0.5 and 0.2 ms; an item it does not have is the first.
    EXPECT_EQ(StepsPerSecondOfChoice(1), 2000);
    EXPECT_EQ(StepsPerSecondOfChoice(2), 5000);
    EXPECT_EQ(StepsPerSecondOfChoice(-1), 1000);
    EXPECT_EQ(StepsPerSecondOfChoice(3), 1000);
}

// The band's and a study's percent both become fractions as the window's sweep forms them
// (x * 0.01, not x / 100: the two differ in the last bit for some whole percents).
TEST(RunVocabulary, PercentIsAFractionTimesOneHundred) {
    EXPECT_EQ(BandOfPercent(25, "--band"), 0.25);
    EXPECT_EQ(BandOfPercent(0, "--band"), 0.0);
    EXPECT_EQ(CheckedBand(1, "band"), 1.0);
    bool differs = false;
    for (int percent = 0; percent <= 100; ++percent) {
        EXPECT_EQ(FractionOfPercent(percent), percent * 0.01);
        differs = differs || FractionOfPercent(percent) != percent / 100.0;
    }
    EXPECT_TRUE(differs) << "the case would not tell the two conversions apart";
    EXPECT_EQ(PercentOf(-0.25), -25.0);
}

TEST(ResultLayout, EveryColumnIsFoundByItsNameAlone) {
    for (int c = 0; c < ResultColumnCount; ++c)
        EXPECT_EQ(ResultColumn(ResultColumnNames[static_cast<std::size_t>(c)]), c);
    for (const char* name : {"", "if", "IF", " If", "If ", "Id,If", "Ud2"}) EXPECT_EQ(ResultColumn(name), -1) << name;
}

}  // namespace
}  // namespace gentrans
