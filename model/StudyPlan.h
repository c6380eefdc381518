#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/ParameterTable.h"

namespace gentrans {

// How a study varies one parameter.
enum class VaryKind {
    Values,   // the listed values (a grid axis)
    Grid,     // `count` values evenly from `first` to `second`, both included (a grid axis)
    Uniform,  // random, evenly distributed between `first` and `second`
    Normal,   // random, normally distributed with mean `first` and standard deviation `second`
};

struct VariedParameter {
    int column = 0;
    VaryKind kind = VaryKind::Values;
    std::vector<double> values;
    double first = 0;
    double second = 0;
    int count = 0;
    // The numbers are percent changes of the base value x: the value is (x * 0.01 + 1) * base,
    // as the window's sweep forms it.
    bool percent = false;
};

// The base value of a column as a run reads it ("  infinity" and "     zero" read as 0).
// Throws Error("'<text>' is not a valid floating point value").
double BaseValue(const ParameterTable& base, int column);

// Number of runs of the full grid: the product of the axes' lengths.
// Throws Error for a random kind or an empty axis.
std::size_t GridRunCount(const std::vector<VariedParameter>& parameters);

// The values of every run of the full grid, run after run (runs x parameters, row-major); the
// first parameter varies slowest.
std::vector<double> GridValues(const std::vector<VariedParameter>& parameters, const ParameterTable& base);

// `samples` random draws of every parameter, run after run. A draw depends only on the seed, the
// run number and the parameter's position, so any part of a study can be drawn again alone and
// the numbers are the same on every machine. Throws Error for a grid kind.
std::vector<double> RandomValues(const std::vector<VariedParameter>& parameters, const ParameterTable& base,
                                 std::size_t samples, std::uint64_t seed);

}  // namespace gentrans
