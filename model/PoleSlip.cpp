/*
 * Finds the first time the rotor angle strays more than pi from its pre-disturbance value, in one
 * forward pass over the rows.
 */
#include "model/PoleSlip.h"

#include <cmath>
#include <numbers>

#include "model/ResultLayout.h"

namespace gentrans {

std::optional<double> FirstPoleSlip(const ResultTable& results, double disturbanceTime) {
    constexpr std::size_t Time = 0;
    constexpr std::size_t Delta = 10;
    if (results.empty() || results.columnCount() != static_cast<std::size_t>(ResultColumnCount)) return std::nullopt;
    // With times 0, 0.1, 0.2 and a disturbance at 0.1, r stops at 1.
    std::size_t r = 0;
    while (r + 1 < results.rowCount() && results(r + 1, Time) <= disturbanceTime) ++r;
    const double before = results(r, Delta);
    for (++r; r < results.rowCount(); ++r)
        if (std::fabs(results(r, Delta) - before) > std::numbers::pi) return results(r, Time);
    return std::nullopt;
}

}  // namespace gentrans
