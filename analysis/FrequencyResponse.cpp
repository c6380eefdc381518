/*
 * Computes the standstill response by solving the rotor circuits as a small complex linear system
 * at each frequency and combining the solution with the stator's row of the inductance matrix.
 * StandstillFrequencyResponse builds the two axis circuits once from the model and evaluates them
 * over the grid. Both transfer functions go through the same rotor solve but call it separately,
 * so each can be used alone.
 */
#include "analysis/FrequencyResponse.h"

#include <Eigen/Dense>
#include <cmath>

#include "analysis/ModelEvaluation.h"

namespace gentrans {
namespace {

constexpr double Pi = 3.141592653589793;

using ComplexMatrix = Eigen::MatrixXcd;
using ComplexVector = Eigen::VectorXcd;

// (Rr + (s/omegaN) Lrr)^-1 Lr0 for the kept rotor circuits.
ComplexVector rotorResponse(const AxisCircuit& c, double omegaN, double frequencyHz) {
    const int n = c.rotorCircuits;
    // Relates the frequency to the rated one: with omegaN = 2 pi 50, a frequency of 5 Hz gives
    // 0.1j and 50 Hz gives 1j.
    const std::complex<double> sBase(0.0, 2 * Pi * frequencyHz / omegaN);
    ComplexMatrix A(n, n);
    ComplexVector b(n);
    for (int i = 0; i < n; ++i) {
        // Row and column 0 of L belong to the stator, so rotor circuit i stands at i + 1 there,
        // while rotorResistance counts from 0.
        const std::size_t I = static_cast<std::size_t>(i + 1);
        for (int j = 0; j < n; ++j) A(i, j) = sBase * c.L[I][static_cast<std::size_t>(j + 1)];
        A(i, i) += c.rotorResistance[static_cast<std::size_t>(i)];
        b(i) = c.L[I][0];
    }
    // partialPivLu does not report a singular matrix. At 0 Hz only the resistances on the diagonal
    // remain, so none of them may be zero there.
    return A.partialPivLu().solve(b);
}

}  // namespace

std::complex<double> OperationalInductance(const AxisCircuit& c, double omegaN, double frequencyHz) {
    const std::complex<double> sBase(0.0, 2 * Pi * frequencyHz / omegaN);
    const ComplexVector x = rotorResponse(c, omegaN, frequencyHz);
    std::complex<double> coupling = 0;
    for (int i = 0; i < c.rotorCircuits; ++i) coupling += c.L[0][static_cast<std::size_t>(i + 1)] * x(i);
    // At 0 Hz the second term vanishes and the stator's own L[0][0] is left.
    return c.L[0][0] - sBase * coupling;
}

std::complex<double> ArmatureToFieldTransfer(const AxisCircuit& dAxis, double omegaN, double frequencyHz) {
    const std::complex<double> sBase(0.0, 2 * Pi * frequencyHz / omegaN);
    // Takes the first rotor circuit, which must be the field; the circuit therefore needs at least
    // one rotor circuit.
    return sBase * rotorResponse(dAxis, omegaN, frequencyHz)(0);
}

std::vector<double> LogFrequencyGrid(double lowestHz, double highestHz, int pointsPerDecade) {
    std::vector<double> grid;
    // Written as negations so that a NaN limit is refused too. Refused arguments give an empty
    // grid, not an error.
    if (!(lowestHz > 0) || !(highestHz >= lowestHz) || pointsPerDecade < 1) return grid;
    const double first = std::log10(lowestHz);
    const double decades = std::log10(highestHz) - first;
    // Rounds because the difference of two logarithms may fall just short of a whole number. From
    // 0.01 to 100 Hz with 10 points per decade this gives 40 steps and so 41 points.
    const int steps = static_cast<int>(std::lround(decades * pointsPerDecade));
    for (int k = 0; k <= steps; ++k) grid.push_back(std::pow(10.0, first + static_cast<double>(k) / pointsPerDecade));
    return grid;
}

FrequencyResponse StandstillFrequencyResponse(const ModelEvaluation& model, const std::vector<double>& frequencyHz) {
    const ModelConstantsRecord& c = model.constants();
    const AxisCircuit d = DAxisCircuit(model.inductanceParameters(), c.Lad, c.Rf, c.RD1, c.RD2);
    const AxisCircuit q = QAxisCircuit(model.inductanceParameters(), c.Laq, c.RQ1, c.RQ2, c.RQ3);
    FrequencyResponse response;
    response.frequency = frequencyHz;
    // Each pass appends to all three responses, so index i means the same frequency in every
    // vector.
    for (double f : frequencyHz) {
        response.Ld.push_back(OperationalInductance(d, c.omegaN, f));
        response.Lq.push_back(OperationalInductance(q, c.omegaN, f));
        response.sG.push_back(ArmatureToFieldTransfer(d, c.omegaN, f));
    }
    return response;
}

double MagnitudeOf(std::complex<double> value) { return std::abs(value); }

double PhaseDegreesOf(std::complex<double> value) { return std::arg(value) * 180 / Pi; }

}  // namespace gentrans
