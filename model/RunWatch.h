#pragma once

#include <atomic>
#include <cstdint>

#include "model/Calculate.h"

namespace gentrans {

// What a caller that watches a Calculate command from another thread gives it (either may stay
// null): the runs count their steps into stepsMade (of StepCount x runs) and end soon after
// cancelled is set; the command then throws Cancelled("The calculation was cancelled"), a sweep's
// cell back at its value.
struct RunWatch {
    const std::atomic<bool>* cancelled = nullptr;
    std::atomic<std::int64_t>* stepsMade = nullptr;
};

// Calculate, watched: the same runs, tables and failures to the last bit.
RunSummary Calculate(SimulationState& state, ParameterTable& table, const RunSettings& settings, RunObserver& observer,
                     const RunWatch& watch);

}  // namespace gentrans
