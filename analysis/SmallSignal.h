#pragma once

#include <complex>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "analysis/OperatingPoint.h"

namespace gentrans {

class ModelEvaluation;

// One eigenvalue lambda = sigma + j omega of the linearised model.
struct Mode {
    std::complex<double> eigenvalue;
    double frequencyHz = 0;   // |omega| / 2 pi
    double dampingRatio = 0;  // -sigma / |lambda| (1 for a decaying real mode, 0 at lambda = 0)
    double timeConstant = 0;  // -1 / sigma in s; infinite when sigma >= 0
    // Participation factors p_k = |v_k w_k| / sum_k |v_k w_k| (v right, w left eigenvector),
    // one per state of SmallSignalModel::states.
    std::vector<double> participation;
    std::string dominantStates;  // the states with at least a third of the largest factor
    bool unstable = false;       // the real part exceeds UnstableRealPart: the mode grows
    // |v_w w_w| + |v_delta w_delta| unscaled: how much of the motion of w and delta is this
    // mode's (for each state the unscaled factors of all modes add up to at least 1).
    double rotorParticipation = 0;
};

// The model linearised at an operating point: dx/dt = A dx over the active states.
struct SmallSignalModel {
    std::vector<int> states;  // entries of the state row (ActiveStates)
    std::vector<std::string> stateNames;
    Eigen::MatrixXd A;              // the Jacobian used
    bool analyticJacobian = false;  // true: analytic (linear model on the power system)
    // Largest |A_numeric - A_other| / (|A_numeric| + scale of the row) between the two
    // Jacobians compared: analytic against central differences, otherwise central
    // differences with the per-state step against the same with a quarter of it.
    double jacobianDiscrepancy = 0;
    std::vector<Mode> modes;  // one per real eigenvalue or complex pair (omega >= 0)
    // Index in modes: of the oscillatory modes (omega > 0), the one with the largest combined
    // participation of w and delta (rotorParticipation); -1 when there is none.
    int electromechanicalMode = -1;
};

// The Jacobian of ConsistentDerivative over ActiveStates at point.state, its eigenvalues and
// participation factors. Saturation enters the nonlinear model through its incremental
// inductances (the derivative of the right-hand side). Central differences step each state by
// 1e-6 max(|x|, 1). Throws AnalysisError when the eigenvalue solver fails.
SmallSignalModel AnalyseSmallSignal(const ModelEvaluation& model, const OperatingPoint& point);

// A damped oscillation fitted to samples y(t_i) = c + a e^(sigma t) cos(omega t + phi) + …:
// the complex pair of a linear-prediction (Prony) model of the given order with a constant,
// closest in frequency to `expectedFrequencyHz`. For checking a mode against a run.
struct FittedOscillation {
    double frequencyHz = 0;
    double dampingRatio = 0;
    double sigma = 0;
};
FittedOscillation FitDampedOscillation(const std::vector<double>& t, const std::vector<double>& y, int order,
                                       double expectedFrequencyHz);

// Eigenvalues of the operating points along a sweep of one table column: for each value, the
// column's value text is set (general format), the model prepared, the operating point found
// and linearised. A point without an operating point carries its message and no modes.
struct LocusPoint {
    double value = 0;
    std::string message;
    std::vector<Mode> modes;
    int electromechanicalMode = -1;
};
class ParameterTable;
struct RunSettings;
std::vector<LocusPoint> EigenvalueLocus(const ParameterTable& table, const RunSettings& settings, int column,
                                        const std::vector<double>& values);

}  // namespace gentrans
