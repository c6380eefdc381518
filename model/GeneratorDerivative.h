#pragma once

#include "core/SolveLinearSystem.h"
#include "core/Vector.h"
#include "model/GeneratorConstants.h"
#include "model/InductanceMatrices.h"
#include "model/ModelConstants.h"
#include "model/ResultLayout.h"
#include "model/Scenario.h"

namespace gentrans {

// Right-hand sides of the synchronous generator in d-q axes, for RungeKuttaIntegrate.
//
// x is the 20-entry state row: 0 time, 1..4 Id If iD1 iD2, 5..8 Iq iQ1 iQ2 iQ3, 9 w, 10 delta,
// 11 alfa, 12 beta, 13..19 the outputs stored with the row (Ud Uq U I P Te IU). r receives all
// 20 entries: r[0] = 0.0, r[1..12] the derivatives, r[13..19] the outputs at (t, x).
// Besides r, an evaluation
//   - limits x[12] to [0, pi/2] in place (after the field voltage has used it), and
//   - takes the run's events (model/Scenario.h) that fell due: at the first evaluation with t
//     greater than an event's time the event takes effect and stays (a latch of this object;
//     the constants are not changed). Without events, the built-in collapse: once t > 4.0 the
//     power system's voltage is 0.0 for the rest of the run.
// The regulator acts on the stored voltage x[15] and carries its integral term in x[19]; in
// operation on the power system the circuits are driven by the stored voltages x[13], x[14].
// Every floating-point operation is done in a fixed order; results are compared bit for bit.
// Nothing is checked: a zero time constant, inertia or pole-pair count, or a diverging run,
// only raises the floating-point flags, which the integrator tests after each step.
// No allocation per evaluation.

// What both right-hand sides share: the equations (GeneratorRightHandSide.h) once the magnetising
// inductances and the inverse matrices of the state are known.
class GeneratorEquations {
public:
    static constexpr std::size_t RowWidth = ResultColumnCount;

    // Changes of the run's own state: the number of events taken (for the integrator, which may
    // then not reuse an earlier evaluation).
    unsigned long runStateChanges() const { return events_.taken(); }
    // Sets the run state back to what runStateChanges() returned then.
    void rewindRunState(unsigned long changes) { events_.rewind(changes); }
    // Nothing is kept between evaluations of the equations themselves.
    void forgetKeptResults() {}
    // The event state itself, for a run handed between these equations and its lane.
    const RunEvents& runEvents() const { return events_; }
    void setRunEvents(const RunEvents& events) { events_ = events; }

protected:
    // events: the run's events, or nullptr (or empty) for the built-in collapse; must outlive
    // this object.
    GeneratorEquations(const ModelConstantsRecord& constants, const EventList* events);
    void evaluate(double t, double* x, double* r, double Lmd, double Lmq, const Matrix4& Md, const Matrix4& Mq);

    const ModelConstantsRecord& constants_;

private:
    int constantFaults_ = 0;  // initialised before the constants, which set it
    GeneratorConstants equationConstants_;
    RunEvents events_;
};

// Constant magnetising inductances Lad, Laq and the prepared inverses LD_1, LQ_1.
class LinearGeneratorDerivative : public GeneratorEquations {
public:
    // LD_1 and LQ_1 must be 4 x 4; they are copied once. Throws Error otherwise.
    LinearGeneratorDerivative(const ModelConstantsRecord& constants, const Matrix& LD_1, const Matrix& LQ_1,
                              const EventList* events = nullptr);

    void operator()(double t, double* x, double* r);

private:
    Matrix4 inverseLD_;
    Matrix4 inverseLQ_;
};

// Saturated magnetising inductances Ladr(Id), Laqr(Iq); the inverse incremental inductance
// matrices are built for each incoming state. Throws Error("Inductance matrix LD is singular")
// (or LQ) from an evaluation whose matrix cannot be inverted.
class NonlinearGeneratorDerivative : public GeneratorEquations {
public:
    // parameterValues: the 60 prepared values; the winding parameters are taken once here.
    NonlinearGeneratorDerivative(const ModelConstantsRecord& constants, const Vector& parameterValues,
                                 const EventList* events = nullptr);

    void operator()(double t, double* x, double* r);
    // Drops the kept matrices: each is built again when next asked for, raising its faults again.
    void forgetKeptResults();

private:
    InductanceParameters parameters_;

    // The output evaluation of a step sees the same currents as the step's first stage, six
    // evaluations earlier. The matrices of the last few states are kept and reused when the
    // currents and the magnetic constants match bit for bit.
    static constexpr int KeptStates = 8;
    static constexpr int KeyLength = 11;  // x[1..8], Lad, Laq, dqSameNonlinearity
    struct KeptInverses {
        bool valid = false;
        double key[KeyLength] = {};
        SaturatedInverses inverses{};
    };
    const SaturatedInverses& inversesFor(const double* x);

    KeptInverses kept_[KeptStates];
    int nextKept_ = 0;
};

}  // namespace gentrans
