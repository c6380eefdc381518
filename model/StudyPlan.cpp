/*
 * Turns descriptions of varied parameters into row-major values, one row per run and one entry per
 * parameter. GridValues walks the product of the axes by reading the run number as a number with
 * one digit per axis, while RandomValues hashes the seed and the entry's place into a draw. Both
 * pass their numbers through applyPercent, with the base values read from the table beforehand.
 * Nothing is kept between calls.
 */
#include "model/StudyPlan.h"

#include <cmath>
#include <string>

#include "core/Error.h"
#include "model/NumberText.h"
#include "model/RunVocabulary.h"

namespace gentrans {
namespace {

// With percent set, x = 10 on a base of 2 gives (0.1 + 1) * 2 = 2.2; otherwise x is the value
// itself and the base is ignored.
double applyPercent(const VariedParameter& parameter, double baseValue, double x) {
    return parameter.percent ? (FractionOfPercent(x) + 1) * baseValue : x;
}

std::size_t axisLength(const VariedParameter& parameter) {
    switch (parameter.kind) {
        case VaryKind::Values:
            return parameter.values.size();
        case VaryKind::Grid:
            return parameter.count > 0 ? static_cast<std::size_t>(parameter.count) : 0;
        default:
            throw Error("A random parameter cannot be part of a grid");
    }
}

// The ends are returned as given, free of rounding, and a count of 1 does not reach the division
// by count - 1. From 0 to 1 with count 5, i = 1 gives 0.25.
double axisValue(const VariedParameter& parameter, std::size_t i) {
    if (parameter.kind == VaryKind::Values) return parameter.values[i];
    if (parameter.count == 1 || i == 0) return parameter.first;
    if (i + 1 == static_cast<std::size_t>(parameter.count)) return parameter.second;
    return parameter.first + (parameter.second - parameter.first) * (static_cast<double>(i) / (parameter.count - 1));
}

// SplitMix64: a counter-based generator, so draw n needs no draws before it.
std::uint64_t mix(std::uint64_t x) {
    // Each step can be undone modulo 2^64 (an addition, xors with a shifted copy, products with
    // odd numbers), so different inputs give different outputs.
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Uniform in [0, 1) with 53 random bits.
double unit(std::uint64_t bits) { return static_cast<double>(bits >> 11) * 0x1p-53; }

}  // namespace

double BaseValue(const ParameterTable& base, int column) {
    const std::string& text = base.cell(column, 1);
    if (text == ZeroText || text == InfinityText) return 0.0;
    return ParseNumber(text);
}

std::size_t GridRunCount(const std::vector<VariedParameter>& parameters) {
    std::size_t runs = 1;
    for (const VariedParameter& parameter : parameters) {
        const std::size_t length = axisLength(parameter);
        // An empty axis has to stop here, since GridValues divides by the length.
        if (length == 0) throw Error("Parameter " + std::to_string(parameter.column) + " has no values to vary over");
        runs *= length;
    }
    return runs;
}

std::vector<double> GridValues(const std::vector<VariedParameter>& parameters, const ParameterTable& base) {
    const std::size_t runs = GridRunCount(parameters);
    const std::size_t width = parameters.size();
    std::vector<double> bases(width);
    for (std::size_t j = 0; j < width; ++j)
        if (parameters[j].percent) bases[j] = BaseValue(base, parameters[j].column);
    std::vector<double> values(runs * width);
    for (std::size_t run = 0; run < runs; ++run) {
        std::size_t rest = run;
        // The last parameter is the lowest digit: with axes of 2 and 3 values, run 4 gives 4 % 3 =
        // 1 for the second and then, with rest 1, 1 % 2 = 1 for the first.
        for (std::size_t j = width; j-- > 0;) {
            const std::size_t length = axisLength(parameters[j]);
            values[run * width + j] = applyPercent(parameters[j], bases[j], axisValue(parameters[j], rest % length));
            rest /= length;
        }
    }
    return values;
}

std::vector<double> RandomValues(const std::vector<VariedParameter>& parameters, const ParameterTable& base,
                                 std::size_t samples, std::uint64_t seed) {
    const std::size_t width = parameters.size();
    std::vector<double> bases(width);
    for (std::size_t j = 0; j < width; ++j) {
        if (parameters[j].kind != VaryKind::Uniform && parameters[j].kind != VaryKind::Normal)
            throw Error("A grid parameter cannot be drawn at random");
        if (parameters[j].percent) bases[j] = BaseValue(base, parameters[j].column);
    }
    const std::uint64_t key = mix(seed);
    std::vector<double> values(samples * width);
    for (std::size_t run = 0; run < samples; ++run) {
        for (std::size_t j = 0; j < width; ++j) {
            const VariedParameter& parameter = parameters[j];
            // Each entry owns two counters, the second used for Normal alone: with width 2, run 3
            // and j = 1 have 14 and 15. The width enters as well, so adding a parameter moves the
            // counters of the runs after the first.
            const std::uint64_t counter = (static_cast<std::uint64_t>(run) * width + j) * 2;
            const double u1 = unit(mix(key ^ mix(counter)));
            double x;
            if (parameter.kind == VaryKind::Uniform) {
                x = parameter.first + (parameter.second - parameter.first) * u1;
            } else {
                // Box-Muller; 1 - u1 lies in (0, 1], so the logarithm is finite.
                const double u2 = unit(mix(key ^ mix(counter + 1)));
                x = parameter.first + parameter.second * (std::sqrt(-2.0 * std::log(1.0 - u1)) * std::cos(TwoPi * u2));
            }
            values[run * width + j] = applyPercent(parameter, bases[j], x);
        }
    }
    return values;
}

}  // namespace gentrans
