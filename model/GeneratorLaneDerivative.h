#pragma once

#include <cmath>
#include <cstddef>

#include "core/FloatingPoint.h"
#include "core/Lanes.h"
#include "model/GeneratorDerivative.h"
#include "model/InductanceMatrices.h"
#include "model/ModelConstants.h"
#include "model/ResultLayout.h"
#include "model/SimulationState.h"
#include "model/ZeroVoltageFactors.h"

namespace gentrans {

// Whole registers pass between always-inlined helpers only (see core/Lanes.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Whether the generator equations of this prepared model can run in a lane: its constant
// products raise no floating-point flag (such a run fails in its first evaluation; it is left to
// the scalar integrator, which reports it).
bool GeneratorFitsLane(const ModelConstantsRecord& constants);

// The generator's right-hand sides for W runs side by side (see core/LaneGroupIntegrate.h): each
// lane does exactly the operations of LinearGeneratorDerivative (Saturated false) or
// NonlinearGeneratorDerivative (true) for its own run, in their order, with its own choices made
// by masks: the limit of x[12] and the latch of the power system's failure. What has no vector
// form is done lane by lane with the scalar code: the cosine of x[12], the sine and cosine of
// delta (with the same shortcut once the power system has failed), the square roots, the
// product with the extended-precision third, and the saturated inverse matrices.
// Every lane of a group shares the operating mode (separate work or not).
template <int W, bool Saturated>
class GeneratorLaneDerivative {
public:
    using V = Lanes<W>;
    static constexpr std::size_t RowWidth = ResultColumnCount;

    explicit GeneratorLaneDerivative(bool separateWork) : separateWork_(separateWork) {}

    // The run of `model` (prepared for this kind and mode, and GeneratorFitsLane) takes the lane;
    // its power system has not failed. model must outlive the lane's run.
    void load(int lane, const PreparedModel& model);
    void copyLane(int from, int to);

    const V& runStates() const { return failures_; }
    void setLaneRunState(int lane, unsigned long changes) { failures_[lane] = static_cast<double>(changes); }
    // The lane's run as the scalar model, with the lane's run state.
    auto scalarModel(int lane) const {
        const PreparedModel& m = *models_[lane];
        if constexpr (Saturated) {
            NonlinearGeneratorDerivative f(m.ModelConstants, m.ParameterValues);
            f.rewindRunState(static_cast<unsigned long>(failures_[lane]));
            return f;
        } else {
            LinearGeneratorDerivative f(m.ModelConstants, m.LD_1, m.LQ_1);
            f.rewindRunState(static_cast<unsigned long>(failures_[lane]));
            return f;
        }
    }

    [[gnu::always_inline]] inline void operator()(const V& t, V* x, V* r);

private:
    // Every constant the equations read, lane by lane.
    struct Constants {
        V omegaN, Ub, Ls, R, Rf, RD1, RD2, RQ1, RQ2, RQ3, b, Us, Ug_zad_r, TI, p, omegaS, D, Tmr, torqueBase, K;
        V Tw1, Tw2, Lad, Laq;
        V kT, rotorFactor, fieldVoltageScale, decayRate;  // formed as GeneratorEquations forms them
        V Md[4][4], Mq[4][4];                             // the linear model's inverses
    };

    bool separateWork_;
    Constants c_{};
    V failures_{};
    const PreparedModel* models_[W] = {};
    InductanceParameters parameters_[W];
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
void GeneratorLaneDerivative<W, Saturated>::load(int lane, const PreparedModel& model) {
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
    k.Us[lane] = c.Us;
    k.Ug_zad_r[lane] = c.Ug_zad_r;
    k.TI[lane] = c.TI;
    k.p[lane] = c.p;
    k.omegaS[lane] = c.omegaS;
    k.D[lane] = c.D;
    k.Tmr[lane] = c.Tmr;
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
        parameters_[lane] = ExtractInductanceParameters(model.ParameterValues);
    } else {
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                k.Md[i][j][lane] = model.LD_1[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
                k.Mq[i][j][lane] = model.LQ_1[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            }
        }
    }
    failures_[lane] = 0.0;
}

template <int W, bool Saturated>
void GeneratorLaneDerivative<W, Saturated>::copyLane(int from, int to) {
    V* entries = reinterpret_cast<V*>(&c_);
    for (std::size_t e = 0; e < sizeof(Constants) / sizeof(V); ++e) entries[e][to] = entries[e][from];
    failures_[to] = failures_[from];
    models_[to] = models_[from];
    parameters_[to] = parameters_[from];
}

// Every expression keeps the scalar order; do not regroup or factor anything out.
template <int W, bool Saturated>
[[gnu::always_inline]] inline void GeneratorLaneDerivative<W, Saturated>::operator()(const V& t, V* x, V* r) {
    using namespace generator_lane_detail;
    const Constants& c = c_;
    const V x1 = x[1], x2 = x[2], x3 = x[3], x4 = x[4], x5 = x[5], x6 = x[6], x7 = x[7], x8 = x[8];
    const V x9 = x[9], x11 = x[11];
    const V omegaN = c.omegaN;

    V Lmd{}, Lmq{};
    V MdSaturated[4][4], MqSaturated[4][4];
    const V(*Md)[4] = c.Md;
    const V(*Mq)[4] = c.Mq;
    if constexpr (Saturated) {
        for (int l = 0; l < W; ++l) {
            double state[9];
            for (int j = 1; j < 9; ++j) state[j] = x[j][l];
            SaturatedInverses inverses;
            BuildSaturatedInverses(models_[l]->ModelConstants, parameters_[l], state, inverses);
            Lmd[l] = inverses.Ld;
            Lmq[l] = inverses.Lq;
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 4; ++j) {
                    MdSaturated[i][j][l] = inverses.inverseLD[i][j];
                    MqSaturated[i][j][l] = inverses.inverseLQ[i][j];
                }
            }
        }
        Md = MdSaturated;
        Mq = MqSaturated;
    } else {
        Lmd = c.Lad;
        Lmq = c.Laq;
    }

    // The cosine of the control angle and its limit, lane by lane as the scalar code does them.
    V cosBeta{}, x12{};
    for (int l = 0; l < W; ++l) {
        double beta = x[12][l];
        cosBeta[l] = beta == 0.0 ? 1.0 : std::cos(beta);
        if (beta > HalfPi) beta = HalfPi;
        if (!(beta >= 0)) beta = 0.0;
        x12[l] = beta;
    }
    const V uf = (((c.fieldVoltageScale * cosBeta) * x9) / omegaN) / c.Ub;
    const V speed = x9 / omegaN;

    const V psiD = x1 * (Lmd + c.Ls) + Lmd * ((x2 + x3) + x4);
    const V psiQ = x5 * (Lmq + c.Ls) + Lmq * ((x6 + x7) + x8);
    x[12] = x12;

    failures_ = Select<W>(t > 4.0, V{} + 1.0, failures_);

    V v[4];
    V a[4];
    r[0] = V{};
    V ud;
    V uq;
    if (separateWork_) {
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
    } else {
        const V Us = Select<W>(failures_ != 0.0, V{}, c.Us);
        V sinDelta{}, cosDelta{};
        for (int l = 0; l < W; ++l) {
            double s, co;
            if (!(Us[l] == 0.0 && ZeroVoltageFactors(x[10][l], s, co))) {
                s = std::sin(x[10][l]);
                co = std::cos(x[10][l]);
            }
            sinDelta[l] = s;
            cosDelta[l] = co;
        }
        ud = (-Us * sinDelta) / c.Ub;
        uq = (Us * cosDelta) / c.Ub;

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

    const V Te = c.kT * (x5 * psiD - x1 * psiQ);
    const V dt = t - x[0];
    const V IU = x[19] + (x[15] - c.Ug_zad_r) * dt;
    const V integral = IU / c.TI;
    const V damping = ((x9 - c.omegaS) * c.D) / c.p;
    r[9] = ((Te - c.Tmr) * c.torqueBase - damping) * c.rotorFactor;
    r[10] = c.omegaS - x9;
    const V ureg = c.K * (integral + (x[15] - c.Ug_zad_r));

    const V uSquares = ud * ud + uq * uq;
    const V iSquares = x1 * x1 + x5 * x5;
    V uRoot{}, iRoot{};
    for (int l = 0; l < W; ++l) {
        uRoot[l] = std::sqrt(uSquares[l]);
        iRoot[l] = std::sqrt(iSquares[l]);
    }
    const V U = uRoot / Sqrt3;
    const V I = iRoot / Sqrt3;

    r[11] = -(x11 - ureg) / c.Tw1;
    r[12] = -(x12 - x11) / c.Tw2;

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

#pragma GCC diagnostic pop

}  // namespace gentrans
