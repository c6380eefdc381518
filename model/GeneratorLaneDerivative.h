#pragma once

#include <cmath>
#include <cstddef>
#include <optional>

#include "core/DiagonalPivotInverse.h"
#include "core/FloatingPoint.h"
#include "core/Lanes.h"
#include "model/GeneratorDerivative.h"
#include "model/InductanceMatrices.h"
#include "model/ModelConstants.h"
#include "model/ResultLayout.h"
#include "model/Scenario.h"
#include "model/SimulationState.h"
#include "model/ZeroVoltageFactors.h"

namespace gentrans {

// Whole registers pass between always-inlined helpers only (see core/Lanes.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Whether the generator equations of this prepared model can run in a lane: its constant
// products raise no floating-point flag (such a run fails in its first evaluation; it is left to
// the scalar integrator, which reports it), and it has no transformer reactance.
bool GeneratorFitsLane(const ModelConstantsRecord& constants);

// The generator's right-hand sides for W runs side by side (see core/LaneGroupIntegrate.h): each
// lane does exactly the operations of LinearGeneratorDerivative (Saturated false) or
// NonlinearGeneratorDerivative (true) for its own run, in their order, with its own choices made
// by masks: the limit of x[12] and the effects of its own events (model/Scenario.h), taken by
// the scalar code when they fall due in that lane. What has no vector form is done lane by lane
// with the scalar code: the cosine of x[12], the sine and cosine of delta (with the same shortcut
// at zero voltage), a ramp's or a profile's voltage, the product with the extended-precision
// third, and the saturated inverse matrices where they cannot be formed side by side. The
// square roots are the vector instruction's: correctly rounded, the scalar bits.
template <int W, bool Saturated>
class GeneratorLaneDerivative {
public:
    using V = Lanes<W>;
    static constexpr std::size_t RowWidth = ResultColumnCount;

    // dqSameNonlinearity: every saturated lane's (the q axis follows the d characteristic).
    explicit GeneratorLaneDerivative(bool dqSameNonlinearity) : dqSame_(dqSameNonlinearity) {}

    // The run of `model` (prepared for this kind, and GeneratorFitsLane) with its events (nullptr
    // or empty: the built-in collapse) takes the lane. Both must outlive the lane's run.
    void load(int lane, const PreparedModel& model, const EventList* events);
    void copyLane(int from, int to);

    // Each lane's count of events taken.
    const V& runStates() const { return taken_; }
    // Sets the lane's events back to the state after `changes` of them.
    void setLaneRunState(int lane, unsigned long changes) {
        events_[lane]->rewind(changes);
        refreshLane(lane);
    }
    // The lane's run as the scalar model, with the lane's event state.
    auto scalarModel(int lane) const {
        const PreparedModel& m = *models_[lane];
        if constexpr (Saturated) {
            NonlinearGeneratorDerivative f(m.ModelConstants, m.ParameterValues);
            f.setRunEvents(*events_[lane]);
            return f;
        } else {
            LinearGeneratorDerivative f(m.ModelConstants, m.LD_1, m.LQ_1);
            f.setRunEvents(*events_[lane]);
            return f;
        }
    }
    // The lane goes on with the event state the scalar model reached (a replayed step).
    template <class S>
    void adoptScalarState(int lane, const S& scalar) {
        *events_[lane] = scalar.runEvents();
        refreshLane(lane);
    }

    // Out of line, so that the six or seven evaluations of a step share one copy of the
    // equations in the instruction cache.
    [[gnu::always_inline]] inline void operator()(const V& t, V* x, V* r) {
        if constexpr (W == 4)
            evaluateAvx(t, x, r);
        else
            evaluateSse2(t, x, r);
    }

private:
    using Mask = LaneMask<W>;

    [[gnu::noinline, gnu::target("avx")]] void evaluateAvx(const V& t, V* x, V* r) { evaluate(t, x, r); }
    [[gnu::noinline]] void evaluateSse2(const V& t, V* x, V* r) { evaluate(t, x, r); }
    [[gnu::always_inline]] inline void evaluate(const V& t, V* x, V* r);
    // The power system's voltage and the sine and cosine of delta of the lanes on it, lane by
    // lane as the scalar code forms them.
    [[gnu::always_inline]] inline void powerSystemAngles(const V& t, const V* x, V& Us, V& sinDelta, V& cosDelta) const;

    // Every constant the equations read, lane by lane.
    struct Constants {
        V omegaN, Ub, Ls, R, Rf, RD1, RD2, RQ1, RQ2, RQ3, b, TI, p, omegaS, D, torqueBase, K;
        V Tw1, Tw2, Lad, Laq;
        V kT, rotorFactor, fieldVoltageScale, decayRate;  // formed as GeneratorEquations forms them
        V Md[4][4], Mq[4][4];                             // the linear model's inverses
        // The saturated model's winding parameters (InductanceParameters).
        V Ls2, Lsf, LD1, Lsf1, LD2, Lsf2, LQ1, Lsmf1, LQ2, Lsmf2, LQ3;
    };

    // The lane's events in effect, read from its RunEvents into the registers below.
    void refreshLane(int lane);
    [[gnu::noinline, gnu::cold]] void takeDueEvents(const Mask& due, const V& t, const V& uf);

    // Separate work (no stator current) and work on the power system: r[1..8], ud and uq.
    [[gnu::always_inline]] inline void separateEquations(const V* x, const V& uf, const V& speed, const V& psiD,
                                                         const V& psiQ, const V& Lmd, const V& Lmq, const V (*Md)[4],
                                                         const V (*Mq)[4], V* r, V& ud, V& uq);
    [[gnu::always_inline]] inline void connectedEquations(const V* x, const V& uf, const V& speed, const V& psiD,
                                                          const V& psiQ, const V& Us, const V& sinDelta,
                                                          const V& cosDelta, const V (*Md)[4], const V (*Mq)[4], V* r,
                                                          V& ud, V& uq);

    // The saturated inverses of every lane as BuildSaturatedInverses forms them, side by side
    // where all lanes keep the same windings and need no row exchange; lane by lane otherwise.
    [[gnu::always_inline]] inline void saturatedInverses(const V* x, V& Ld, V& Lq, V (&Md)[4][4], V (&Mq)[4][4]);
    template <int n>
    [[gnu::always_inline]] inline bool invertSideBySide(const V* x, V& Ld, V& Lq, V (&Md)[4][4], V (&Mq)[4][4]);

    bool dqSame_;
    Constants c_{};
    const PreparedModel* models_[W] = {};
    InductanceParameters parameters_[W];
    std::optional<RunEvents> events_[W];

    // The events' effects, lane by lane (EventEffects).
    V taken_{}, nextTime_{}, Us_{}, Tmr_{}, Uref_{}, fieldVoltage_{};
    Mask separate_{}, fieldFixed_{}, varying_{};
    bool anySeparate_ = false, allSeparate_ = false, anyFieldFixed_ = false, anyVarying_ = false;
};

namespace generator_lane_detail {

// The power is divided by 3 through a product with one third held in extended precision, as
// the scalar equations do.
constexpr long double OneThirdExtended = 1.0L / 3.0L;

// a = M v, each entry accumulated from 0.0 in increasing column order.
template <class V>
[[gnu::always_inline]] inline void multiply(const V (&m)[4][4], const V* v, V* a) {
    for (int i = 0; i < 4; ++i) {
        V sum = V{} + 0.0;
        for (int j = 0; j < 4; ++j) sum = sum + m[i][j] * v[j];
        a[i] = sum;
    }
}

}  // namespace generator_lane_detail

template <int W, bool Saturated>
void GeneratorLaneDerivative<W, Saturated>::load(int lane, const PreparedModel& model, const EventList* events) {
    const ModelConstantsRecord& c = model.ModelConstants;
    Constants& k = c_;
    models_[lane] = &model;
    k.omegaN[lane] = c.omegaN;
    k.Ub[lane] = c.Ub;
    k.Ls[lane] = c.Ls;
    k.R[lane] = c.R;
    k.Rf[lane] = c.Rf;
    k.RD1[lane] = c.RD1;
    k.RD2[lane] = c.RD2;
    k.RQ1[lane] = c.RQ1;
    k.RQ2[lane] = c.RQ2;
    k.RQ3[lane] = c.RQ3;
    k.b[lane] = c.b;
    k.TI[lane] = c.TI;
    k.p[lane] = c.p;
    k.omegaS[lane] = c.omegaS;
    k.D[lane] = c.D;
    k.torqueBase[lane] = c.torqueBase;
    k.K[lane] = c.K;
    k.Tw1[lane] = c.Tw1;
    k.Tw2[lane] = c.Tw2;
    k.Lad[lane] = c.Lad;
    k.Laq[lane] = c.Laq;
    k.kT[lane] = ((c.p * c.psiB) * c.Ib) / c.torqueBase;
    k.rotorFactor[lane] = c.p / (2.0 * c.J);
    k.fieldVoltageScale[lane] = ((c.Iwn * c.cw) * c.ksi) * c.kF;
    k.decayRate[lane] = c.omegaN * c.b;
    if constexpr (Saturated) {
        const InductanceParameters& p = parameters_[lane] = ExtractInductanceParameters(model.ParameterValues);
        k.Ls2[lane] = p.Ls;
        k.Lsf[lane] = p.Lsf;
        k.LD1[lane] = p.LD1;
        k.Lsf1[lane] = p.Lsf1;
        k.LD2[lane] = p.LD2;
        k.Lsf2[lane] = p.Lsf2;
        k.LQ1[lane] = p.LQ1;
        k.Lsmf1[lane] = p.Lsmf1;
        k.LQ2[lane] = p.LQ2;
        k.Lsmf2[lane] = p.Lsmf2;
        k.LQ3[lane] = p.LQ3;
    } else {
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                k.Md[i][j][lane] = model.LD_1[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
                k.Mq[i][j][lane] = model.LQ_1[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            }
        }
    }
    events_[lane].emplace(events, c);
    refreshLane(lane);
}

template <int W, bool Saturated>
void GeneratorLaneDerivative<W, Saturated>::copyLane(int from, int to) {
    V* entries = reinterpret_cast<V*>(&c_);
    for (std::size_t e = 0; e < sizeof(Constants) / sizeof(V); ++e) entries[e][to] = entries[e][from];
    models_[to] = models_[from];
    parameters_[to] = parameters_[from];
    events_[to] = events_[from];
    refreshLane(to);
}

template <int W, bool Saturated>
void GeneratorLaneDerivative<W, Saturated>::refreshLane(int lane) {
    const RunEvents& events = *events_[lane];
    const EventEffects& e = events.effects();
    taken_[lane] = static_cast<double>(events.taken());
    nextTime_[lane] = events.nextTime();
    Us_[lane] = e.Us;
    Tmr_[lane] = e.Tmr;
    Uref_[lane] = e.Uref;
    fieldVoltage_[lane] = e.fieldVoltage;
    separate_[lane] = e.separate ? -1 : 0;
    fieldFixed_[lane] = e.fieldFixed ? -1 : 0;
    varying_[lane] = e.shape != EventEffects::VoltageShape::Constant ? -1 : 0;
    anySeparate_ = allSeparate_ = false;
    anyFieldFixed_ = anyVarying_ = false;
    allSeparate_ = true;
    for (int l = 0; l < W; ++l) {
        anySeparate_ = anySeparate_ || separate_[l] != 0;
        allSeparate_ = allSeparate_ && separate_[l] != 0;
        anyFieldFixed_ = anyFieldFixed_ || fieldFixed_[l] != 0;
        anyVarying_ = anyVarying_ || varying_[l] != 0;
    }
}

// Each due lane takes its events with the scalar code, seeing its own t and field voltage.
template <int W, bool Saturated>
void GeneratorLaneDerivative<W, Saturated>::takeDueEvents(const Mask& due, const V& t, const V& uf) {
    for (int l = 0; l < W; ++l) {
        if (!due[l]) continue;
        events_[l]->takeDue(t[l], uf[l]);
        refreshLane(l);
    }
}

// Every expression keeps the scalar order; do not regroup or factor anything out.
template <int W, bool Saturated>
[[gnu::always_inline]] inline void GeneratorLaneDerivative<W, Saturated>::evaluate(const V& t, V* x, V* r) {
    using namespace generator_lane_detail;
    // The cosine of the control angle and its limit, lane by lane as the scalar code does them.
    // The library calls come first, while few registers hold values a call would clobber.
    V cosBeta{}, x12{};
    for (int l = 0; l < W; ++l) {
        double beta = x[12][l];
        cosBeta[l] = beta == 0.0 ? 1.0 : std::cos(beta);
        if (beta > HalfPi) beta = HalfPi;
        if (!(beta >= 0)) beta = 0.0;
        x12[l] = beta;
    }
    V Us = Us_, sinDelta{}, cosDelta{};
    if (!allSeparate_) powerSystemAngles(t, x, Us, sinDelta, cosDelta);
    const Constants& c = c_;
    const V x1 = x[1], x2 = x[2], x3 = x[3], x4 = x[4], x5 = x[5], x6 = x[6], x7 = x[7], x8 = x[8];
    const V x9 = x[9], x11 = x[11];
    const V omegaN = c.omegaN;

    V Lmd{}, Lmq{};
    V MdSaturated[4][4], MqSaturated[4][4];
    const V(*Md)[4] = c.Md;
    const V(*Mq)[4] = c.Mq;
    if constexpr (Saturated) {
        saturatedInverses(x, Lmd, Lmq, MdSaturated, MqSaturated);
        Md = MdSaturated;
        Mq = MqSaturated;
    } else {
        Lmd = c.Lad;
        Lmq = c.Laq;
    }

    V uf = (((c.fieldVoltageScale * cosBeta) * x9) / omegaN) / c.Ub;
    const V speed = x9 / omegaN;

    const V psiD = x1 * (Lmd + c.Ls) + Lmd * ((x2 + x3) + x4);
    const V psiQ = x5 * (Lmq + c.Ls) + Lmq * ((x6 + x7) + x8);
    x[12] = x12;

    const Mask due = t > nextTime_;
    if (AnySet<W>(due)) [[unlikely]] {
        takeDueEvents(due, t, uf);
        // The angles again, as the events now in effect want them (an extra call changes no bits).
        Us = Us_;
        if (!allSeparate_) powerSystemAngles(t, x, Us, sinDelta, cosDelta);
    }
    if (anyFieldFixed_) [[unlikely]]
        uf = Select<W>(fieldFixed_, fieldVoltage_, uf);

    r[0] = V{};
    V ud;
    V uq;
    if (allSeparate_) {
        separateEquations(x, uf, speed, psiD, psiQ, Lmd, Lmq, Md, Mq, r, ud, uq);
    } else if (!anySeparate_) {
        connectedEquations(x, uf, speed, psiD, psiQ, Us, sinDelta, cosDelta, Md, Mq, r, ud, uq);
    } else {
        // Lanes in both modes (a breaker opened in some): both sets of equations, each lane
        // keeping its own.
        V rSeparate[9];
        V udSeparate, uqSeparate;
        separateEquations(x, uf, speed, psiD, psiQ, Lmd, Lmq, Md, Mq, rSeparate, udSeparate, uqSeparate);
        connectedEquations(x, uf, speed, psiD, psiQ, Us, sinDelta, cosDelta, Md, Mq, r, ud, uq);
        for (int j = 1; j < 9; ++j) r[j] = Select<W>(separate_, rSeparate[j], r[j]);
        ud = Select<W>(separate_, udSeparate, ud);
        uq = Select<W>(separate_, uqSeparate, uq);
    }

    const V Te = c.kT * (x5 * psiD - x1 * psiQ);
    const V dt = t - x[0];
    const V IU = x[19] + (x[15] - Uref_) * dt;
    const V integral = IU / c.TI;
    const V damping = ((x9 - c.omegaS) * c.D) / c.p;
    r[9] = ((Te - Tmr_) * c.torqueBase - damping) * c.rotorFactor;
    r[10] = c.omegaS - x9;
    const V ureg = c.K * (integral + (x[15] - Uref_));

    const V uSquares = ud * ud + uq * uq;
    const V iSquares = x1 * x1 + x5 * x5;
    const V U = SquareRoot<W>(uSquares) / Sqrt3;
    const V I = SquareRoot<W>(iSquares) / Sqrt3;

    r[11] = -(x11 - ureg) / c.Tw1;
    r[12] = -(x12 - x11) / c.Tw2;
    if (anyFieldFixed_) [[unlikely]] {
        // The regulator is off: its angles stay where they were.
        r[11] = Select<W>(fieldFixed_, V{}, r[11]);
        r[12] = Select<W>(fieldFixed_, V{}, r[12]);
    }

    r[13] = ud;
    r[14] = uq;
    r[15] = U;
    r[16] = I;
    const V negativePowerSum = -(x1 * ud + x5 * uq);
    V power{};
    for (int l = 0; l < W; ++l) power[l] = static_cast<double>(negativePowerSum[l] * OneThirdExtended);
    r[17] = power;
    r[18] = Te;
    r[19] = IU;
}

template <int W, bool Saturated>
[[gnu::always_inline]] inline void GeneratorLaneDerivative<W, Saturated>::separateEquations(
    const V* x, const V& uf, const V& speed, const V& psiD, const V& psiQ, const V& Lmd, const V& Lmq, const V (*Md)[4],
    const V (*Mq)[4], V* r, V& ud, V& uq) {
    using namespace generator_lane_detail;
    const Constants& c = c_;
    const V omegaN = c.omegaN;
    const V x1 = x[1], x2 = x[2], x3 = x[3], x4 = x[4], x5 = x[5], x6 = x[6], x7 = x[7], x8 = x[8];
    V v[4];
    V a[4];
    v[1] = uf - c.Rf * x2;
    v[2] = -c.RD1 * x3;
    v[3] = -c.RD2 * x4;
    v[0] = (((c.b * x1 - Md[0][1] * v[1]) - Md[0][2] * v[2]) - Md[0][3] * v[3]) / Md[0][0];
    multiply(reinterpret_cast<const V(&)[4][4]>(*Md), v, a);
    r[1] = x1 * c.decayRate;
    r[2] = omegaN * a[1];
    r[3] = omegaN * a[2];
    r[4] = omegaN * a[3];

    v[1] = -c.RQ1 * x6;
    v[2] = -c.RQ2 * x7;
    v[3] = -c.RQ3 * x8;
    v[0] = (((c.b * x5 - Mq[0][1] * v[1]) - Mq[0][2] * v[2]) - Mq[0][3] * v[3]) / Mq[0][0];
    multiply(reinterpret_cast<const V(&)[4][4]>(*Mq), v, a);
    r[5] = x5 * c.decayRate;
    r[6] = omegaN * a[1];
    r[7] = omegaN * a[2];
    r[8] = omegaN * a[3];

    ud = ((c.R * x1 + r[1] * (Lmd + c.Ls) / omegaN) + Lmd * ((r[2] + r[3]) + r[4]) / omegaN) - speed * psiQ;
    uq = ((c.R * x5 + r[5] * (Lmq + c.Ls) / omegaN) + Lmq * ((r[6] + r[7]) + r[8]) / omegaN) + speed * psiD;
}

template <int W, bool Saturated>
[[gnu::always_inline]] inline void GeneratorLaneDerivative<W, Saturated>::powerSystemAngles(const V& t, const V* x,
                                                                                            V& Us, V& sinDelta,
                                                                                            V& cosDelta) const {
    if (anyVarying_) [[unlikely]] {
        for (int l = 0; l < W; ++l)
            if (varying_[l]) Us[l] = events_[l]->varyingVoltage(t[l]);
    }
    for (int l = 0; l < W; ++l) {
        if (separate_[l]) continue;  // a lane in separate work keeps the other equations
        double s, co;
        if (!(Us[l] == 0.0 && ZeroVoltageFactors(x[10][l], s, co))) {
            s = std::sin(x[10][l]);
            co = std::cos(x[10][l]);
        }
        sinDelta[l] = s;
        cosDelta[l] = co;
    }
}

template <int W, bool Saturated>
[[gnu::always_inline]] inline void GeneratorLaneDerivative<W, Saturated>::connectedEquations(
    const V* x, const V& uf, const V& speed, const V& psiD, const V& psiQ, const V& Us, const V& sinDelta,
    const V& cosDelta, const V (*Md)[4], const V (*Mq)[4], V* r, V& ud, V& uq) {
    using namespace generator_lane_detail;
    const Constants& c = c_;
    const V omegaN = c.omegaN;
    const V x1 = x[1], x2 = x[2], x3 = x[3], x4 = x[4], x5 = x[5], x6 = x[6], x7 = x[7], x8 = x[8];
    ud = (-Us * sinDelta) / c.Ub;
    uq = (Us * cosDelta) / c.Ub;

    V v[4];
    V a[4];
    v[0] = (x[13] + speed * psiQ) - c.R * x1;
    v[1] = uf - c.Rf * x2;
    v[2] = -c.RD1 * x3;
    v[3] = -c.RD2 * x4;
    multiply(reinterpret_cast<const V(&)[4][4]>(*Md), v, a);
    r[1] = omegaN * a[0];
    r[2] = omegaN * a[1];
    r[3] = omegaN * a[2];
    r[4] = omegaN * a[3];

    v[0] = (x[14] - speed * psiD) - c.R * x5;
    v[1] = -c.RQ1 * x6;
    v[2] = -c.RQ2 * x7;
    v[3] = -c.RQ3 * x8;
    multiply(reinterpret_cast<const V(&)[4][4]>(*Mq), v, a);
    r[5] = omegaN * a[0];
    r[6] = omegaN * a[1];
    r[7] = omegaN * a[2];
    r[8] = omegaN * a[3];
}

// The saturation characteristics of Saturation.h, lane by lane in their own order.
namespace generator_lane_detail {

template <class V>
[[gnu::always_inline]] inline V ladr(const V& Lad, const V& x) {
    const V x4 = ((x * x) * x) * x;
    const V denominator = 2.186 * x4 + 2.001;
    return (1.0 / denominator + 0.506) * Lad;
}
template <class V>
[[gnu::always_inline]] inline V dladr(const V& Lad, const V& x) {
    const V x3 = (x * x) * x;
    const V denominator = (2.186 * x3) * x + 2.001;
    return ((-Lad * 2.186) * (4.0 * x3)) / denominator / denominator;
}
template <class V>
[[gnu::always_inline]] inline V laqr(const V& Laq, const V& x) {
    const V x3 = (x * x) * x;
    const V denominator = 7.038 * x3 + 1.831;
    return (1.0 / denominator + 0.463) * Laq;
}
template <class V>
[[gnu::always_inline]] inline V dlaqr(const V& Laq, const V& x) {
    const V x2 = x * x;
    const V denominator = (7.038 * x2) * x + 1.831;
    return ((-Laq * 7.038) * (3.0 * x2)) / denominator / denominator;
}

}  // namespace generator_lane_detail

template <int W, bool Saturated>
template <int n>
[[gnu::always_inline]] inline bool GeneratorLaneDerivative<W, Saturated>::invertSideBySide(const V* x, V& Ld, V& Lq,
                                                                                           V (&Md)[4][4],
                                                                                           V (&Mq)[4][4]) {
    using namespace generator_lane_detail;
    const Constants& c = c_;
    Ld = ladr(c.Lad, x[1]);
    const V slopeD = dladr(c.Lad, x[1]);
    const V LdynD = Ld + slopeD * (((x[1] + x[2]) + x[3]) + x[4]);
    V slopeQ;
    if (dqSame_) {
        Lq = ladr(c.Lad, x[5]);
        slopeQ = dladr(c.Lad, x[5]);
    } else {
        Lq = laqr(c.Laq, x[5]);
        slopeQ = dlaqr(c.Laq, x[5]);
    }
    const V LdynQ = Lq + slopeQ * (((x[5] + x[6]) + x[7]) + x[8]);
    // BuildLD and BuildLQ, entry by entry.
    const V L = Ld;
    const V LD[4][4] = {
        {c.Ls2 + LdynD, L, L, L},
        {LdynD, ((c.Lsf + L) + c.Lsf1) + c.Lsf2, c.Lsf1 + L, (c.Lsf1 + L) + c.Lsf2},
        {LdynD, c.Lsf1 + L, (c.LD1 + L) + c.Lsf1, c.Lsf1 + L},
        {LdynD, (c.Lsf1 + L) + c.Lsf2, c.Lsf1 + L, ((c.Lsf1 + L) + c.LD2) + c.Lsf2},
    };
    const V M = Lq;
    const V LQ[4][4] = {
        {c.Ls2 + LdynQ, M, M, M},
        {LdynQ, (c.Lsmf1 + M) + c.LQ1, c.Lsmf1 + M, c.Lsmf1 + M},
        {LdynQ, c.Lsmf1 + M, ((c.Lsmf1 + M) + c.Lsmf2) + c.LQ2, (c.Lsmf1 + M) + c.Lsmf2},
        {LdynQ, c.Lsmf1 + M, (c.Lsmf1 + M) + c.Lsmf2, ((c.Lsmf1 + M) + c.Lsmf2) + c.LQ3},
    };
    // As invertKeptWindingsSideBySide: the kept windings only, finite and far from overflow. One
    // test for all entries: any entry out of bounds sends every lane to its own inverse.
    const V bound = V{} + 1e300;
    V a[n][n], b[n][n];
    LaneMask<W> below = SameBits<W>(bound, bound);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            a[i][j] = LD[i][j];
            b[i][j] = LQ[i][j];
            below &= elimination_detail::magnitude(a[i][j]) < bound;
            below &= elimination_detail::magnitude(b[i][j]) < bound;
        }
    }
    if (!AllSet<W>(below)) return false;
    V inverseD[n][n], inverseQ[n][n], reciprocalsD[n], reciprocalsQ[n];
    if (!InvertWithDiagonalPivots<V, n>(a, inverseD, reciprocalsD, 1e-10)) return false;
    if (!InvertWithDiagonalPivots<V, n>(b, inverseQ, reciprocalsQ, 1e-10)) return false;
    for (int q = 0; q < 4; ++q) {
        for (int k = 0; k < 4; ++k) {
            if (q < n && k < n) {
                Md[q][k] = inverseD[q][k];
                Mq[q][k] = inverseQ[q][k];
            } else if (q < n) {
                Md[q][k] = reciprocalsD[q] * 0.0;
                Mq[q][k] = reciprocalsQ[q] * 0.0;
            } else {
                Md[q][k] = V{} + (q == k ? 1.0 : 0.0);
                Mq[q][k] = V{} + (q == k ? 1.0 : 0.0);
            }
        }
    }
    return true;
}

template <int W, bool Saturated>
[[gnu::always_inline]] inline void GeneratorLaneDerivative<W, Saturated>::saturatedInverses(const V* x, V& Ld, V& Lq,
                                                                                            V (&Md)[4][4],
                                                                                            V (&Mq)[4][4]) {
    const int modelType = parameters_[0].modelType;
    bool sameWindings = true;
    for (int l = 1; l < W; ++l) sameWindings = sameWindings && parameters_[l].modelType == modelType;
    if (sameWindings) {
        bool done;
        if (modelType >= 3)
            done = invertSideBySide<4>(x, Ld, Lq, Md, Mq);
        else if (modelType == 2)
            done = invertSideBySide<3>(x, Ld, Lq, Md, Mq);
        else
            done = invertSideBySide<2>(x, Ld, Lq, Md, Mq);
        if (done) return;
    }
    for (int l = 0; l < W; ++l) {
        double state[9];
        for (int j = 1; j < 9; ++j) state[j] = x[j][l];
        SaturatedInverses inverses;
        BuildSaturatedInverses(models_[l]->ModelConstants, parameters_[l], state, inverses);
        Ld[l] = inverses.Ld;
        Lq[l] = inverses.Lq;
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                Md[i][j][l] = inverses.inverseLD[i][j];
                Mq[i][j][l] = inverses.inverseLQ[i][j];
            }
        }
    }
}

#pragma GCC diagnostic pop

}  // namespace gentrans
