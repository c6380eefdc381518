#pragma once

#include "core/Vector.h"
#include "model/ResultLayout.h"

namespace gentrans {

// Series RLC circuit switched onto a constant voltage at t = 0:
//   dq/dt = i,  L di/dt = U - R i - q/C
// State entry 1 is the charge q, entry 2 the current i; every other result entry is 0.
// Reads U, R, L, C from parameter slots 0 to 3 when constructed. A zero L or C raises the
// floating-point fault of the division.
class RlcDerivative {
public:
    explicit RlcDerivative(const Vector& parameterValues)
        : U_(parameterValues[0]), R_(parameterValues[1]), L_(parameterValues[2]), C_(parameterValues[3]) {}

    static constexpr std::size_t RowWidth = ResultColumnCount;

    // The circuit has no run state of its own: an evaluation depends on x alone.
    unsigned long runStateChanges() const { return 0; }

    void operator()(double /*t*/, const double* x, double* r) const {
        for (int j = 0; j < ResultColumnCount; ++j) r[j] = 0.0;
        r[1] = x[2];
        r[2] = ((U_ - x[2] * R_) - x[1] / C_) / L_;
    }

private:
    double U_, R_, L_, C_;
};

}  // namespace gentrans
