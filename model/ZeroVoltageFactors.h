#pragma once

#include <cmath>

namespace gentrans {

// Once the power system has failed, its voltage in the rotor frame is -0 * sin(delta) and
// 0 * cos(delta): zeros whose signs are those of the sine and the cosine. Where delta lies
// clearly inside a quadrant, sinFactor and cosFactor receive +1 or -1 with those signs, which
// give the same zeros without the library calls, and the function returns true. Near a zero
// of either (or for |delta| >= 1e6, infinity or NaN) it returns false and the caller calls them.
inline bool ZeroVoltageFactors(double delta, double& sinFactor, double& cosFactor) {
    if (!(std::fabs(delta) < 1e6)) return false;
    // delta = k pi/2 + r; pi/2 in two parts, the first with 33 significant bits so that k times
    // it is exact. The error of r stays far below the margin.
    constexpr double TwoOverPi = 0.63661977236758134308;
    constexpr double HalfPiHigh = 1.57079632673412561417e+00;
    constexpr double HalfPiLow = 6.07710050650619224932e-11;
    constexpr double RoundingShift = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer
    const double k = (delta * TwoOverPi + RoundingShift) - RoundingShift;
    const double r = (delta - k * HalfPiHigh) - k * HalfPiLow;
    if (!(std::fabs(r) > 1e-6)) return false;
    const bool rPositive = r > 0;
    switch (static_cast<long long>(k) & 3) {
        case 0:
            sinFactor = rPositive ? 1.0 : -1.0;
            cosFactor = 1.0;
            break;
        case 1:
            sinFactor = 1.0;
            cosFactor = rPositive ? -1.0 : 1.0;
            break;
        case 2:
            sinFactor = rPositive ? -1.0 : 1.0;
            cosFactor = -1.0;
            break;
        default:
            sinFactor = -1.0;
            cosFactor = rPositive ? 1.0 : -1.0;
            break;
    }
    return true;
}

}  // namespace gentrans
