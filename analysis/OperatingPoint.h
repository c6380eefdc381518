#pragma once

#include <string>
#include <vector>

#include "core/Error.h"
#include "core/Vector.h"

namespace gentrans {

class ModelEvaluation;

// The analysis could not do what was asked; what() says why, with the figures.
class AnalysisError : public Error {
public:
    using Error::Error;
};

// The state entries (1 to 12) that are unknowns of the operating point and states of the
// small-signal model: the windings the model type keeps, and the angle only on the power
// system (in separate operation nothing depends on it).
std::vector<int> ActiveStates(const ModelEvaluation& model);

// The right-hand side at the row y with its outputs made consistent: entries 13 to 18 of y
// become the outputs at y (the circuits on the power system are driven by the stored voltages,
// so at a steady state they must be this row's own). The integral term y[19] stays as given.
// Returns the 20 entries of r; y is updated.
Vector ConsistentDerivative(const ModelEvaluation& model, Vector& y);

// The steady state of the generator before the power system fails, or in separate operation.
struct OperatingPoint {
    Vector state;        // 20-entry row at t = 0: states, consistent outputs, IU = 0
    Vector runStart;     // the row a run starts from to stay there (see FindOperatingPoint)
    double fieldVoltage = 0;    // uf, relative
    double activePower = 0;     // P, relative (delivered positive)
    double reactivePower = 0;   // Q = (Ud Iq - Uq Id) / 3, relative (delivered positive)
    double terminalVoltage = 0; // U, relative
    double distanceFromDefaultStart = 0;  // largest |x - x0| / max(|x|, 1) over the states
    std::string farthestState;              // where that largest distance is
    double runStartOffset = 0;  // largest |runStart - state| / max(|state|, 1) over the states
    int iterations = 0;
    double largestScaledDerivative = 0;  // max |f_k| / scale_k at the operating point
};

// Newton's method on f(x) = 0, f the model's own right-hand side at t = 0 with consistent
// outputs (ConsistentDerivative), over ActiveStates, from the default start (zero currents,
// w = omegaS, alfa = beta = pi/2) first and from a few ordered guesses if that fails. The
// Jacobian is taken by central differences, the step solved by a column-pivoting QR (least
// squares where it is singular), each step halved until the scaled residual falls.
// scale_k = sum_j |df_k/dx_j| max(|x_j|, 1): converged when every |f_k| < 1e-12 scale_k.
//
// runStart: the integrator hands each stage the stored outputs plus h times the outputs (and
// the regulator an advanced voltage), so the run's own fixed point lies O(h) away from f = 0.
// A second Newton solve on one step of the run (y -> step(y)) finds the row that the run
// keeps to rounding; it is the start of "Start from the operating point".
//
// Throws AnalysisError naming the reason: no convergence (with the largest remaining scaled
// derivative and its state), a control angle beta outside [0, pi/2] at the solution (the
// regulator could not hold it there), a speed other than omegaS needed in separate operation.
OperatingPoint FindOperatingPoint(const ModelEvaluation& model);

// The per-state scale of the derivatives at x (see FindOperatingPoint), over ActiveStates.
std::vector<double> DerivativeScales(const ModelEvaluation& model, const Vector& y);

}  // namespace gentrans
