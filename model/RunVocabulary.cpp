/*
 * Translates between the words and numbers people write for run settings and the values the
 * program uses. Parsers compare exactly, case included, and end in refuse when nothing matches, so
 * they return a valid setting or throw SettingError. The word functions go the other way and never
 * throw. Range checks hand back the accepted value, so a caller can check and assign in one
 * expression.
 */
#include "model/RunVocabulary.h"

#include <string>

namespace gentrans {
namespace {

// Being noreturn lets the parsers end with this call and no return statement. The message joins
// both parts, as in "--dt must be 1, 0.5 or 0.2 (milliseconds)".
[[noreturn]] void refuse(std::string_view option, std::string_view what) {
    throw SettingError(std::string(option) + " must " + std::string(what));
}

}  // namespace

ProblemType ParseProblem(std::string_view word, std::string_view option) {
    if (word == "rlc") return ProblemType::RlcCircuit;
    if (word == "linear") return ProblemType::LinearGenerator;
    if (word == "nonlinear") return ProblemType::NonlinearGenerator;
    refuse(option, "be rlc, linear or nonlinear");
}

std::string_view ProblemWord(ProblemType problem) {
    switch (problem) {
        case ProblemType::RlcCircuit:
            return "rlc";
        case ProblemType::LinearGenerator:
            return "linear";
        case ProblemType::NonlinearGenerator:
            return "nonlinear";
    }
    // Reached only by a value outside the three enumerators; the result is then an empty view.
    return {};
}

IntegrationScheme ParseScheme(std::string_view word, std::string_view option) {
    if (word == "rk4") return IntegrationScheme::FourStage;
    if (word == "rk6") return IntegrationScheme::SixStage;
    refuse(option, "be rk4 or rk6");
}

// Any value other than SixStage reads as "rk4".
std::string_view SchemeWord(IntegrationScheme scheme) { return scheme == IntegrationScheme::SixStage ? "rk6" : "rk4"; }

OperatingMode ParseMode(std::string_view word, std::string_view option) {
    if (word == "grid") return OperatingMode::PowerSystem;
    if (word == "separate") return OperatingMode::Separate;
    refuse(option, "be grid or separate");
}

std::string_view ModeWord(OperatingMode mode) { return mode == OperatingMode::Separate ? "separate" : "grid"; }

StartKind ParseStart(std::string_view word, std::string_view option) {
    if (word == "zero") return StartKind::Zero;
    if (word == "steady") return StartKind::Steady;
    refuse(option, "be zero or steady");
}

std::string_view StartWord(StartKind start) { return start == StartKind::Steady ? "steady" : "zero"; }

int StepsPerSecondOfMilliseconds(std::string_view text, std::string_view option) {
    // Works on a copy because the view's characters cannot be changed. "0,5" becomes "0.5" and
    // gives 2000 steps per second; the comparison is between texts, so "1.0" is refused although
    // it equals 1.
    std::string point(text);
    for (char& c : point)
        if (c == ',') c = '.';
    for (const StepChoice& choice : StepChoices)
        if (point == choice.milliseconds) return choice.stepsPerSecond;
    refuse(option, "be 1, 0.5 or 0.2 (milliseconds)");
}

int StepsPerSecondOfSeconds(double seconds, std::string_view option) {
    // Exact equality of doubles, with no tolerance: a step that differs from the listed value by a
    // rounding error is refused.
    for (const StepChoice& choice : StepChoices)
        if (seconds == choice.seconds) return choice.stepsPerSecond;
    refuse(option, "be 1e-3, 0.5e-3 or 0.2e-3 seconds");
}

int StepsPerSecondOfChoice(int item) {
    // An index of -1 or 3 becomes 0 and gives 1000 steps per second, which also keeps the array
    // access in range.
    if (item < 0 || item >= static_cast<int>(StepChoices.size())) item = 0;
    return StepChoices[static_cast<std::size_t>(item)].stepsPerSecond;
}

double CheckedDuration(double seconds, std::string_view option) {
    // The range test is negated so that NaN, which fails every comparison, is refused too. Both
    // ends are accepted.
    if (!(seconds >= 0 && seconds <= 1000)) refuse(option, "lie between 0 and 1000 seconds");
    return seconds;
}

double BandOfPercent(double percent, std::string_view option) {
    if (!(percent >= 0 && percent <= 100)) refuse(option, "lie between 0 and 100 percent");
    // 25 percent comes back as 0.25; the range was checked in percent, before the conversion.
    return FractionOfPercent(percent);
}

double CheckedBand(double fraction, std::string_view option) {
    if (!(fraction >= 0 && fraction <= 1)) refuse(option, "lie between 0 and 1");
    return fraction;
}

void CheckEventsFitProblem(ProblemType problem, bool withEvents) {
    if (withEvents && problem == ProblemType::RlcCircuit)
        throw SettingError("events act on the generator: they do not go with the RLC circuit (problem rlc)");
}

// Both conditions must hold for a refusal: a table of full generator width passes without its
// header being looked at.
void CheckGeneratorTable(const ParameterTable& table) {
    // A generator table shown narrower (the window after a run of the circuit) keeps its hidden
    // columns and is widened by its preparation; the circuit's own headers mark its table.
    if (table.columnCount() < GeneratorColumnCount && table.cell(0, 0) == RlcHeaders[0])
        throw SettingError("this command needs the generator's " + std::to_string(GeneratorColumnCount) +
                           " parameters; the table has " + std::to_string(table.columnCount()) +
                           ", those of the RLC circuit");
}

}  // namespace gentrans
