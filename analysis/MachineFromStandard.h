#pragma once

#include <array>
#include <limits>
#include <string>

#include "analysis/StandardParameters.h"

namespace gentrans {

// Which standard parameters a datasheet gives: the exact ones (poles, zeros and partial fractions
// of the operational inductances) or the classical approximations (one rotor circuit at a time),
// as analysis/StandardParameters.h defines both.
enum class StandardDefinition { Exact, Classical };

inline constexpr double NotGiven = std::numeric_limits<double>::quiet_NaN();

// The standard parameters of one axis as a datasheet gives them; NaN where it gives none.
// Index k = 0, 1, 2: transient, subtransient, third order. Circuit k is given by Xk[k] and one
// of Tk0[k] (open circuit) and Tk[k] (short circuit); given both, Tk0[k] is met and Tk[k] must
// agree with the circuit within 2 %.
struct GivenAxis {
    double X = NotGiven;
    std::array<double, 3> Xk{NotGiven, NotGiven, NotGiven};
    std::array<double, 3> Tk0{NotGiven, NotGiven, NotGiven};
    std::array<double, 3> Tk{NotGiven, NotGiven, NotGiven};
};

// The circuit of one axis in the table's terms. d axis: circuits field, D1, D2; mutual1 = Lsf1
// (common to all three), mutual2 = Lsf2 (common to field and D2). q axis: Q1, Q2, Q3; mutual1 =
// Lsmf1 (all three), mutual2 = Lsmf2 (Q2 and Q3).
struct AxisCircuitValues {
    double magnetising = 0;  // Lad, Laq
    double mutual1 = 0, mutual2 = 0;
    std::array<double, 3> leakage{};
    std::array<double, 3> resistance{};
};

// The table's columns 30 to 50.
struct MachineCircuit {
    int modelType = 2;
    double Ls = 0, R = 0;
    AxisCircuitValues d, q;
};

// Everything the conversion takes. Xc is the characteristic (Canay) reactance of the d axis:
// the stator leakage as the rotor circuits see it, Xc = Xl + Lad Lsf1 / (Lad + Lsf1); not given
// it is Xl (Lsf1 = 0), the classical assumption. Xcq is the same for the q axis (Lsmf1).
// mutual2d and mutual2q (Lsf2, Lsmf2) are no standard parameters; they stay as given (0 for a
// new machine).
struct MachineStandardValues {
    StandardDefinition definition = StandardDefinition::Exact;
    int modelType = 2;  // rotor circuits per axis, 1 to 3
    GivenAxis d, q;
    double Xl = NotGiven;
    double Ra = 0;
    double Xc = NotGiven, Xcq = NotGiven;
    double mutual2d = 0, mutual2q = 0;
};

// The circuit whose standard parameters (in values.definition) are the given ones, to 1e-11
// relative. A circuit of an axis for which nothing is given (a record with fewer circuits in q
// than in d) becomes a loosely coupled slow circuit (leakage 1000 X, time constant 1000 s) that
// leaves the others' parameters in place. Where several circuits realise the same exact
// parameters (the exact definition does not say which circuit is the field), the one nearest
// `near` is taken (the table's present circuit). Throws Error naming the parameter and the
// reason for a set that no circuit realises: an order missing or out of sequence, X''d not
// below X'd, T''d0 not below T'd0, a resistance or an inductance that would have to be negative.
MachineCircuit CircuitFromStandard(const MachineStandardValues& values, double omegaN, const MachineCircuit& near);

// The standard parameters of one axis of a circuit, in the given definition.
AxisStandardParameters StandardParametersOfCircuit(const MachineCircuit& circuit, bool dAxis,
                                                   StandardDefinition definition, double omegaN);

// The characteristic reactances of a circuit: Ls + Lm M1 / (Lm + M1).
double CharacteristicReactance(const MachineCircuit& circuit, bool dAxis);

// "X''d", "T'q0", "T'''d" …: a standard parameter's name as datasheets write it.
std::string StandardName(char kind, bool dAxis, int order, bool openCircuit);

}  // namespace gentrans
