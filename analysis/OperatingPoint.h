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

// One steady state the search found: f(x) = 0 with consistent outputs.
struct Equilibrium {
    Vector state;                      // 20-entry row at t = 0
    double largestRealPart = 0;        // of the eigenvalues of the linearised model (1/s)
    bool stable = false;               // largestRealPart below UnstableRealPart
    bool controlAngleInRange = false;  // beta within [0, pi/2]: the regulator can hold it
    bool fromNoLoad = false;           // reached by continuation in the torque from no load
};

// A real part above this (1/s) counts as a growing mode: slower growth than e-fold in
// a million seconds is a rounding error of a zero eigenvalue, not an instability.
inline constexpr double UnstableRealPart = 1e-6;

// The largest real part of the eigenvalues of the Jacobian of ConsistentDerivative over
// ActiveStates at row y (central differences, step 1e-6 max(|x|, 1)); infinite when the
// eigenvalue solver fails or the Jacobian is not finite.
double LargestRealPart(const ModelEvaluation& model, const Vector& y);

// The steady state of the generator before the power system fails, or in separate operation.
struct OperatingPoint {
    Vector state;                         // 20-entry row at t = 0: states, consistent outputs, IU = 0
    Vector runStart;                      // the row a run starts from to stay there (see FindOperatingPoint)
    double fieldVoltage = 0;              // uf, relative
    double activePower = 0;               // P, relative (delivered positive)
    double reactivePower = 0;             // Q = (Ud Iq - Uq Id) / 3, relative (delivered positive)
    double terminalVoltage = 0;           // U, relative
    double distanceFromDefaultStart = 0;  // largest |x - x0| / max(|x|, 1) over the states
    std::string farthestState;            // where that largest distance is
    double runStartOffset = 0;            // largest |runStart - state| / max(|state|, 1) over the states
    int iterations = 0;
    double largestScaledDerivative = 0;  // max |f_k| / scale_k at the operating point
    // Stability of this point and every distinct equilibrium found, in the order found; the
    // chosen one is equilibria[chosen].
    bool stable = true;
    double largestRealPart = 0;
    std::vector<Equilibrium> equilibria;
    std::size_t chosen = 0;
};

// Newton's method on f(x) = 0, f the model's own right-hand side at t = 0 with consistent
// outputs (ConsistentDerivative), over ActiveStates. The Jacobian is taken by central
// differences, the step solved by a column-pivoting QR (least squares where it is singular),
// each step halved until the scaled residual falls. scale_k = sum_j |df_k/dx_j| max(|x_j|, 1):
// converged when every |f_k| < 1e-12 scale_k.
//
// The search: Newton from the default start (zero currents, w = omegaS, alfa = beta = pi/2)
// and a few ordered guesses, then from rows whose load angle runs over a full turn (on the
// power system) or whose control angle runs over its range (separate operation), and along
// the continuation in the mechanical torque from no load (Tmr scaled by s from 0 to 1, the
// step halved where Newton fails). Each distinct equilibrium is kept with its stability and
// whether beta lies in [0, pi/2]. The chosen one: among those in range, the stable one the
// continuation from no load reaches, else the first stable one, else the one from no load or
// the first (then stable is false).
//
// runStart: the integrator hands each stage the stored outputs plus h times the outputs (and
// the regulator an advanced voltage), so the run's own fixed point lies O(h) away from f = 0.
// A second Newton solve on one step of the run (y -> step(y)) finds the row that the run
// keeps to rounding; it is the start of "Start from the operating point".
//
// Throws AnalysisError naming the reason in physical terms when no equilibrium lies in range:
// a torque beyond the pull-out torque the continuation reaches, too little field at full
// excitation in separate operation (the voltage at beta = 0 against the reference), a control
// angle beta outside [0, pi/2] at every solution, a speed other than omegaS needed in separate
// operation, or else no convergence (the largest remaining scaled derivative and its state).
OperatingPoint FindOperatingPoint(const ModelEvaluation& model);

// The per-state scale of the derivatives at x (see FindOperatingPoint), over ActiveStates.
std::vector<double> DerivativeScales(const ModelEvaluation& model, const Vector& y);

}  // namespace gentrans
