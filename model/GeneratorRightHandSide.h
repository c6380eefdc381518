#pragma once

#include <cmath>

#include "core/LaneValues.h"
#include "model/GeneratorConstants.h"
#include "model/ModelConstants.h"
#include "model/Scenario.h"
#include "model/ZeroVoltageFactors.h"

namespace gentrans {

// The generator's right-hand side in d-q axes, written once over its value type V: double for
// one run (GeneratorDerivative.h), Lanes<W> for W runs side by side (GeneratorLaneDerivative.h).
// A lane therefore does exactly the operations of its run alone, in their order; its own choices
// (the limit of x[12], separate work, the transformer, a fixed field) are masks, each lane taking
// its own side. What has no vector form goes lane by lane through the scalar code: the cosine of
// x[12], the sine and cosine of delta (with the shortcut at zero voltage), a ramp's or a
// profile's voltage, the product with the extended-precision third.
//
// Every expression keeps the written order; do not regroup or factor anything out.
//
// The events are read through an object of this form (OneRunEvents below for one run):
//   MaskOf<V> dueAt(t)               the lanes with an event due at t
//   void takeDue(due, t, uf)         those lanes take their events (uf: the regulator's field voltage)
//   V systemVoltage(t)               the power system's voltage in effect
//   V Tmr(), Uref(), fieldVoltage()  the torque, the reference and the fixed field voltage in effect
//   MaskOf<V> separate(), fieldFixed(); bool anySeparate(), allSeparate(), anyFieldFixed()

// Whole registers pass between always-inlined code only (see core/Lanes.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace generator_detail {

// The power is divided by 3 through a product with one third held in extended precision;
// the product is rounded to double only when stored.
constexpr long double OneThirdExtended = 1.0L / 3.0L;

// a = M v, each entry accumulated from 0.0 in increasing column order.
template <class V, class M>
[[gnu::always_inline]] inline void multiply(const M& m, const V* v, V* a) {
    for (int i = 0; i < 4; ++i) {
        V sum = V{};
        for (int j = 0; j < 4; ++j) sum = sum + m[i][j] * v[j];
        a[i] = sum;
    }
}

// The power system's voltage, and the sine and cosine of delta in every lane on it.
template <class V, class Events>
[[gnu::always_inline]] inline void systemAngles(const Events& events, const V& t, const V& delta, V& Us, V& sinDelta,
                                                V& cosDelta) {
    Us = events.systemVoltage(t);
    const MaskOf<V> separate = events.separate();
    for (int l = 0; l < LaneCountOf<V>; ++l) {
        if (MaskLaneOf(separate, l)) continue;  // a lane in separate work keeps the other equations
        double s, co;
        if (!(LaneOf(Us, l) == 0.0 && ZeroVoltageFactors(LaneOf(delta, l), s, co))) {
            s = std::sin(LaneOf(delta, l));
            co = std::cos(LaneOf(delta, l));
        }
        SetLaneOf(sinDelta, l, s);
        SetLaneOf(cosDelta, l, co);
    }
}

// An event fell due in some lane: those lanes take theirs, and the angles are formed again as
// the events now in effect want them (an extra call changes no bits). Out of line, so that the
// rest of the evaluation is not laid out on this rare path.
template <class V, class Events>
[[gnu::noinline, gnu::cold]] void takeDueEvents(Events& events, const MaskOf<V>& due, const V& t, const V& uf,
                                                const V& delta, V& Us, V& sinDelta, V& cosDelta) {
    events.takeDue(due, t, uf);
    if (!events.allSeparate()) systemAngles(events, t, delta, Us, sinDelta, cosDelta);
}

// No stator current flows: each stator current decays at omegaN * b, and the stator voltage is
// whatever that takes. r[1..8], ud and uq.
template <class V, class M>
[[gnu::always_inline]] inline void separateEquations(const GeneratorConstantsOf<V>& c, const V* x, const V& uf,
                                                     const V& speed, const V& psiD, const V& psiQ, const V& Lmd,
                                                     const V& Lmq, const M& Md, const M& Mq, V* r, V& ud, V& uq) {
    const V omegaN = c.omegaN;
    const V x1 = x[1], x2 = x[2], x3 = x[3], x4 = x[4], x5 = x[5], x6 = x[6], x7 = x[7], x8 = x[8];
    V v[4];
    V a[4];
    v[1] = uf - c.Rf * x2;
    v[2] = -c.RD1 * x3;
    v[3] = -c.RD2 * x4;
    v[0] = (((c.b * x1 - Md[0][1] * v[1]) - Md[0][2] * v[2]) - Md[0][3] * v[3]) / Md[0][0];
    multiply(Md, v, a);
    r[1] = x1 * c.decayRate;
    r[2] = omegaN * a[1];
    r[3] = omegaN * a[2];
    r[4] = omegaN * a[3];

    v[1] = -c.RQ1 * x6;
    v[2] = -c.RQ2 * x7;
    v[3] = -c.RQ3 * x8;
    v[0] = (((c.b * x5 - Mq[0][1] * v[1]) - Mq[0][2] * v[2]) - Mq[0][3] * v[3]) / Mq[0][0];
    multiply(Mq, v, a);
    r[5] = x5 * c.decayRate;
    r[6] = omegaN * a[1];
    r[7] = omegaN * a[2];
    r[8] = omegaN * a[3];

    // u = R i + (1/omegaN) dpsi/dt -/+ (w/omegaN) psi
    ud = ((c.R * x1 + r[1] * (Lmd + c.Ls) / omegaN) + Lmd * ((r[2] + r[3]) + r[4]) / omegaN) - speed * psiQ;
    uq = ((c.R * x5 + r[5] * (Lmq + c.Ls) / omegaN) + Lmq * ((r[6] + r[7]) + r[8]) / omegaN) + speed * psiD;
}

// On the power system: its voltage in the rotor frame becomes the output (ud, uq); the circuits
// are driven by the voltages stored with the row. r[1..8], and the voltage at the stator's
// terminals: the power system's, less a transformer's drop.
template <class V, class M>
[[gnu::always_inline]] inline void connectedEquations(const GeneratorConstantsOf<V>& c, const V* x, const V& uf,
                                                      const V& speed, const V& psiD, const V& psiQ, const V& Us,
                                                      const V& sinDelta, const V& cosDelta, const M& Md, const M& Mq,
                                                      V* r, V& ud, V& uq, V& terminalD, V& terminalQ) {
    const V omegaN = c.omegaN;
    const V x1 = x[1], x2 = x[2], x3 = x[3], x4 = x[4], x5 = x[5], x6 = x[6], x7 = x[7], x8 = x[8];
    DivideTwo<V>(-Us * sinDelta, Us * cosDelta, c.Ub, c.Ub, ud, uq);
    terminalD = ud;
    terminalQ = uq;

    // A transformer adds its reactance to the stator's in both axes: the circuit from the power
    // system's voltage links psi + Lt i. The machine's own flux makes the torque.
    const MaskOf<V> transformer = c.Lt != V{};
    V psiDNetwork = psiD;
    V psiQNetwork = psiQ;
    if (AnyOf(transformer)) [[unlikely]] {
        psiDNetwork = Pick<V>(transformer, psiD + c.Lt * x1, psiD);
        psiQNetwork = Pick<V>(transformer, psiQ + c.Lt * x5, psiQ);
    }

    V v[4];
    V a[4];
    v[0] = (x[13] + speed * psiQNetwork) - c.R * x1;
    v[1] = uf - c.Rf * x2;
    v[2] = -c.RD1 * x3;
    v[3] = -c.RD2 * x4;
    multiply(Md, v, a);
    r[1] = omegaN * a[0];
    r[2] = omegaN * a[1];
    r[3] = omegaN * a[2];
    r[4] = omegaN * a[3];

    v[0] = (x[14] - speed * psiDNetwork) - c.R * x5;
    v[1] = -c.RQ1 * x6;
    v[2] = -c.RQ2 * x7;
    v[3] = -c.RQ3 * x8;
    multiply(Mq, v, a);
    r[5] = omegaN * a[0];
    r[6] = omegaN * a[1];
    r[7] = omegaN * a[2];
    r[8] = omegaN * a[3];

    if (AnyOf(transformer)) [[unlikely]] {
        // u_terminal = u_system - (Lt/omegaN) di/dt -/+ (w/omegaN) Lt i_(other axis)
        terminalD = Pick<V>(transformer, ud - (c.Lt * r[1] / omegaN - speed * (c.Lt * x5)), ud);
        terminalQ = Pick<V>(transformer, uq - (c.Lt * r[5] / omegaN + speed * (c.Lt * x1)), uq);
    }
}

}  // namespace generator_detail

// x: the state rows (see GeneratorDerivative.h); x[12] is limited to [0, pi/2] in place, after
// the field voltage has used it. r receives all 20 entries. Lmd, Lmq: the magnetising
// inductances; Md, Mq: the inverse matrices of the state (4 x 4, indexed [i][j]).
template <class V, class Events, class M>
[[gnu::always_inline]] inline void GeneratorRightHandSide(const GeneratorConstantsOf<V>& c, Events& events, const V& t,
                                                          V* x, V* r, const V& Lmd, const V& Lmq, const M& Md,
                                                          const M& Mq) {
    using namespace generator_detail;
    // The library calls come first, while few registers hold values a call would clobber.
    // The limit holds the angle at exactly 0 for long stretches of a run: cos(0) is 1 exactly.
    const V cosBeta = EachLane(x[12], [](double beta) { return beta == 0.0 ? 1.0 : std::cos(beta); });
    V Us{}, sinDelta{}, cosDelta{};
    if (!events.allSeparate()) systemAngles(events, t, x[10], Us, sinDelta, cosDelta);

    const V x1 = x[1], x2 = x[2], x3 = x[3], x4 = x[4], x5 = x[5], x6 = x[6], x7 = x[7], x8 = x[8];
    const V x9 = x[9], x11 = x[11];
    const V omegaN = c.omegaN;

    // The field voltage follows the control angle as it arrives, before the limit below.
    V uf;
    V speed;
    DivideTwo<V>((c.fieldVoltageScale * cosBeta) * x9, x9, omegaN, omegaN, uf, speed);
    uf = uf / c.Ub;

    const V psiD = x1 * (Lmd + c.Ls) + Lmd * ((x2 + x3) + x4);
    const V psiQ = x5 * (Lmq + c.Ls) + Lmq * ((x6 + x7) + x8);

    const V zero{};
    const V halfPi = zero + HalfPi;
    V x12 = x[12];
    x12 = Pick<V>(x12 > halfPi, halfPi, x12);
    x12 = Pick<V>(Not(x12 >= zero), zero, x12);
    x[12] = x12;

    const MaskOf<V> due = events.dueAt(t);
    if (AnyOf(due)) [[unlikely]]
        takeDueEvents(events, due, t, uf, x[10], Us, sinDelta, cosDelta);
    if (events.anyFieldFixed()) [[unlikely]]
        uf = Pick<V>(events.fieldFixed(), events.fieldVoltage(), uf);

    r[0] = zero;
    V ud;
    V uq;
    V terminalD;
    V terminalQ;
    if (events.allSeparate()) {
        separateEquations(c, x, uf, speed, psiD, psiQ, Lmd, Lmq, Md, Mq, r, ud, uq);
        terminalD = ud;
        terminalQ = uq;
    } else if (!events.anySeparate()) {
        connectedEquations(c, x, uf, speed, psiD, psiQ, Us, sinDelta, cosDelta, Md, Mq, r, ud, uq, terminalD,
                           terminalQ);
    } else {
        // Lanes in both modes (a breaker opened in some): both sets of equations, each lane
        // keeping its own.
        V rSeparate[9];
        V udSeparate, uqSeparate;
        separateEquations(c, x, uf, speed, psiD, psiQ, Lmd, Lmq, Md, Mq, rSeparate, udSeparate, uqSeparate);
        connectedEquations(c, x, uf, speed, psiD, psiQ, Us, sinDelta, cosDelta, Md, Mq, r, ud, uq, terminalD,
                           terminalQ);
        const MaskOf<V> separate = events.separate();
        for (int j = 1; j < 9; ++j) r[j] = Pick<V>(separate, rSeparate[j], r[j]);
        ud = Pick<V>(separate, udSeparate, ud);
        uq = Pick<V>(separate, uqSeparate, uq);
        terminalD = Pick<V>(separate, udSeparate, terminalD);
        terminalQ = Pick<V>(separate, uqSeparate, terminalQ);
    }

    const V Uref = events.Uref();
    const V Te = c.kT * (x5 * psiD - x1 * psiQ);
    const V dt = t - x[0];
    const V IU = x[19] + (x[15] - Uref) * dt;
    V integral;
    V damping;
    DivideTwo<V>(IU, (x9 - c.omegaS) * c.D, c.TI, c.p, integral, damping);
    // Twice J: the written equation of motion.
    r[9] = ((Te - events.Tmr()) * c.torqueBase - damping) * c.rotorFactor;
    r[10] = c.omegaS - x9;
    const V ureg = c.K * (integral + (x[15] - Uref));

    const V sqrt3 = zero + Sqrt3;
    V U;
    V I;
    DivideTwo<V>(SquareRootOf(terminalD * terminalD + terminalQ * terminalQ), SquareRootOf(x1 * x1 + x5 * x5), sqrt3,
                 sqrt3, U, I);

    DivideTwo<V>(-(x11 - ureg), -(x12 - x11), c.Tw1, c.Tw2, r[11], r[12]);
    if (events.anyFieldFixed()) [[unlikely]] {
        // The regulator is off: its angles stay where they were.
        const MaskOf<V> fixed = events.fieldFixed();
        r[11] = Pick<V>(fixed, zero, r[11]);
        r[12] = Pick<V>(fixed, zero, r[12]);
    }

    r[13] = ud;
    r[14] = uq;
    r[15] = U;
    r[16] = I;
    const V negativePowerSum = -(x1 * ud + x5 * uq);
    r[17] = EachLane(negativePowerSum, [](double s) { return static_cast<double>(s * OneThirdExtended); });
    r[18] = Te;
    r[19] = IU;
}

// The events of one run as GeneratorRightHandSide<double> reads them.
class OneRunEvents {
public:
    explicit OneRunEvents(RunEvents& events) : events_(events) {}

    bool dueAt(double t) const { return t > events_.nextTime(); }
    void takeDue(bool, double t, double uf) { events_.takeDue(t, uf); }
    double systemVoltage(double t) const {
        const EventEffects& e = events_.effects();
        return e.shape == EventEffects::VoltageShape::Constant ? e.Us : events_.varyingVoltage(t);
    }
    double Tmr() const { return events_.effects().Tmr; }
    double Uref() const { return events_.effects().Uref; }
    double fieldVoltage() const { return events_.effects().fieldVoltage; }
    bool separate() const { return events_.effects().separate; }
    bool anySeparate() const { return separate(); }
    bool allSeparate() const { return separate(); }
    bool fieldFixed() const { return events_.effects().fieldFixed; }
    bool anyFieldFixed() const { return fieldFixed(); }

private:
    RunEvents& events_;
};

#pragma GCC diagnostic pop

}  // namespace gentrans
