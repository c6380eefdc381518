#pragma once

#include <array>
#include <string_view>

namespace gentrans {

// The row layout of every problem type: column 0 the time, 1..12 the state variables, 13..19
// the outputs; the circuit uses columns 1 and 2 only.
inline constexpr int StateVariableCount = 12;
inline constexpr int OutputVariableCount = 7;
inline constexpr int OutputStartColumn = StateVariableCount + 1;
inline constexpr int ResultColumnCount = StateVariableCount + OutputVariableCount + 1;

// Column k of a result row, named as the chart series that shows it.
inline constexpr std::array<std::string_view, ResultColumnCount> ResultColumnNames = {
    "time",  "Id",   "If",   "iD1", "iD2", "Iq", "iQ1", "iQ2", "iQ3", "w",
    "delta", "alfa", "beta", "Ud",  "Uq",  "U",  "I",   "P",   "Te",  "IU"};

// The column a name of ResultColumnNames stands for (exact case), or -1: the one lookup of
// result columns by name, for options, reference files and scripts.
constexpr int ResultColumn(std::string_view name) {
    for (int c = 0; c < ResultColumnCount; ++c)
        if (ResultColumnNames[static_cast<std::size_t>(c)] == name) return c;
    return -1;
}

}  // namespace gentrans
