#include "model/GeneratorDerivative.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>

#include "core/Error.h"
#include "core/FloatingPoint.h"
#include "core/LanePair.h"
#include "model/Saturation.h"
#include "model/ZeroVoltageFactors.h"

namespace gentrans {
namespace {

// The power is divided by 3 through a product with one third held in extended precision;
// the product is rounded to double only when stored.
constexpr long double OneThirdExtended = 1.0L / 3.0L;

// a = M v, each entry accumulated from 0.0 in increasing column order.
inline void multiply(const Matrix4& m, const double* v, double* a) { MultiplyMatrixVector(m, v, 4, a); }

Matrix4 toMatrix4(const Matrix& m, const char* name) {
    bool square = m.size() == 4;
    for (const Vector& row : m) square = square && row.size() == 4;
    if (!square) throw Error(std::string("Inductance matrix ") + name + " is not 4 x 4");
    Matrix4 result;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) result[i][j] = m[i][j];
    return result;
}

}  // namespace

GeneratorEquations::GeneratorEquations(const ModelConstantsRecord& constants, const EventList* events)
    : constants_(constants), events_(events, constants) {
    const ModelConstantsRecord& c = constants;
    const int callerFlags = std::fetestexcept(FE_ALL_EXCEPT);
    ClearFloatingPointFlags();
    kT_ = ((c.p * c.psiB) * c.Ib) / c.torqueBase;
    rotorFactor_ = c.p / (2.0 * c.J);
    fieldVoltageScale_ = ((c.Iwn * c.cw) * c.ksi) * c.kF;
    decayRate_ = c.omegaN * c.b;
    FloatingPointBarrier(kT_);
    FloatingPointBarrier(rotorFactor_);
    FloatingPointBarrier(fieldVoltageScale_);
    FloatingPointBarrier(decayRate_);
    FloatingPointBarrier();
    constantFaults_ = std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
    std::feclearexcept(FE_ALL_EXCEPT);
    if (callerFlags) std::feraiseexcept(callerFlags);
}

// Every expression keeps the written order; do not regroup or factor anything out.
// Built twice, plain and for AVX (chosen when the program loads): the same IEEE operations in
// three-operand form, hence the same bits, with fewer register copies on the critical path.
[[gnu::target_clones("avx", "default")]] void GeneratorEquations::evaluate(double t, double* x, double* r, double Lmd,
                                                                           double Lmq, const Matrix4& Md,
                                                                           const Matrix4& Mq) {
    const ModelConstantsRecord& c = constants_;
    if (constantFaults_) std::feraiseexcept(constantFaults_);
    const double x1 = x[1], x2 = x[2], x3 = x[3], x4 = x[4], x5 = x[5], x6 = x[6], x7 = x[7], x8 = x[8];
    const double x9 = x[9], x11 = x[11];
    const double omegaN = c.omegaN;
    double v[4];
    double a[4];

    // Independent quotients go in pairs: one division instruction serves both, each lane exact.
    // The field voltage follows the control angle as it arrives, before the limit below.
    // The limit holds the angle at exactly 0 for long stretches of a run: cos(0) is 1 exactly.
    const double cosBeta = x[12] == 0.0 ? 1.0 : std::cos(x[12]);
    const LanePair byOmegaN = LanePair{(fieldVoltageScale_ * cosBeta) * x9, x9} / LanePair{omegaN, omegaN};
    double uf = byOmegaN[0] / c.Ub;
    const double speed = byOmegaN[1];

    const double psiD = x1 * (Lmd + c.Ls) + Lmd * ((x2 + x3) + x4);
    const double psiQ = x5 * (Lmq + c.Ls) + Lmq * ((x6 + x7) + x8);

    double x12 = x[12];
    if (x12 > HalfPi) x12 = HalfPi;
    if (!(x12 >= 0)) x12 = 0.0;
    x[12] = x12;

    if (t > events_.nextTime()) [[unlikely]]
        events_.takeDue(t, uf);
    const EventEffects& e = events_.effects();
    if (e.fieldFixed) [[unlikely]]
        uf = e.fieldVoltage;

    r[0] = 0.0;
    double ud;
    double uq;
    // The voltage at the stator's terminals: the power system's, less the transformer's drop.
    double terminalD;
    double terminalQ;
    if (e.separate) {
        // No stator current flows: each stator current decays at omegaN * b, and the stator
        // voltage is whatever that takes.
        v[1] = uf - c.Rf * x2;
        v[2] = -c.RD1 * x3;
        v[3] = -c.RD2 * x4;
        v[0] = (((c.b * x1 - Md[0][1] * v[1]) - Md[0][2] * v[2]) - Md[0][3] * v[3]) / Md[0][0];
        multiply(Md, v, a);
        r[1] = x1 * decayRate_;
        r[2] = omegaN * a[1];
        r[3] = omegaN * a[2];
        r[4] = omegaN * a[3];

        v[1] = -c.RQ1 * x6;
        v[2] = -c.RQ2 * x7;
        v[3] = -c.RQ3 * x8;
        v[0] = (((c.b * x5 - Mq[0][1] * v[1]) - Mq[0][2] * v[2]) - Mq[0][3] * v[3]) / Mq[0][0];
        multiply(Mq, v, a);
        r[5] = x5 * decayRate_;
        r[6] = omegaN * a[1];
        r[7] = omegaN * a[2];
        r[8] = omegaN * a[3];

        // u = R i + (1/omegaN) dpsi/dt -/+ (w/omegaN) psi
        ud = ((c.R * x1 + r[1] * (Lmd + c.Ls) / omegaN) + Lmd * ((r[2] + r[3]) + r[4]) / omegaN) - speed * psiQ;
        uq = ((c.R * x5 + r[5] * (Lmq + c.Ls) / omegaN) + Lmq * ((r[6] + r[7]) + r[8]) / omegaN) + speed * psiD;
        terminalD = ud;
        terminalQ = uq;
    } else {
        // The power-system voltage in the rotor frame becomes the output; the circuits are
        // driven by the voltages stored with the row.
        const double Us = e.shape == EventEffects::VoltageShape::Constant ? e.Us : events_.varyingVoltage(t);
        double sinDelta;
        double cosDelta;
        if (!(Us == 0.0 && ZeroVoltageFactors(x[10], sinDelta, cosDelta))) {
            sinDelta = std::sin(x[10]);
            cosDelta = std::cos(x[10]);
        }
        const LanePair u = LanePair{-Us * sinDelta, Us * cosDelta} / LanePair{c.Ub, c.Ub};
        ud = u[0];
        uq = u[1];
        terminalD = ud;
        terminalQ = uq;

        // A transformer adds its reactance to the stator's in both axes: the circuit from the
        // power system's voltage links psi + Lt i. The machine's own flux makes the torque.
        double psiDNetwork = psiD;
        double psiQNetwork = psiQ;
        if (c.Lt != 0.0) [[unlikely]] {
            psiDNetwork = psiD + c.Lt * x1;
            psiQNetwork = psiQ + c.Lt * x5;
        }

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

        if (c.Lt != 0.0) [[unlikely]] {
            // u_terminal = u_system - (Lt/omegaN) di/dt -/+ (w/omegaN) Lt i_(other axis)
            terminalD = ud - (c.Lt * r[1] / omegaN - speed * (c.Lt * x5));
            terminalQ = uq - (c.Lt * r[5] / omegaN + speed * (c.Lt * x1));
        }
    }

    const double Te = kT_ * (x5 * psiD - x1 * psiQ);
    const double dt = t - x[0];
    const double IU = x[19] + (x[15] - e.Uref) * dt;
    const LanePair quotients = LanePair{IU, (x9 - c.omegaS) * c.D} / LanePair{c.TI, c.p};
    // Twice J: the written equation of motion.
    r[9] = ((Te - e.Tmr) * c.torqueBase - quotients[1]) * rotorFactor_;
    r[10] = c.omegaS - x9;
    const double ureg = c.K * (quotients[0] + (x[15] - e.Uref));

    const LanePair magnitudes =
        LanePair{std::sqrt(terminalD * terminalD + terminalQ * terminalQ), std::sqrt(x1 * x1 + x5 * x5)} /
        LanePair{Sqrt3, Sqrt3};
    const double U = magnitudes[0];
    const double I = magnitudes[1];

    const LanePair lags = LanePair{-(x11 - ureg), -(x12 - x11)} / LanePair{c.Tw1, c.Tw2};
    r[11] = lags[0];
    r[12] = lags[1];
    if (e.fieldFixed) [[unlikely]] {
        // The regulator is off: its angles stay where they were.
        r[11] = 0.0;
        r[12] = 0.0;
    }

    r[13] = ud;
    r[14] = uq;
    r[15] = U;
    r[16] = I;
    const double negativePowerSum = -(x1 * ud + x5 * uq);
    r[17] = static_cast<double>(negativePowerSum * OneThirdExtended);
    r[18] = Te;
    r[19] = IU;
}

LinearGeneratorDerivative::LinearGeneratorDerivative(const ModelConstantsRecord& constants, const Matrix& LD_1,
                                                     const Matrix& LQ_1, const EventList* events)
    : GeneratorEquations(constants, events), inverseLD_(toMatrix4(LD_1, "LD_1")), inverseLQ_(toMatrix4(LQ_1, "LQ_1")) {}

void LinearGeneratorDerivative::operator()(double t, double* x, double* r) {
    evaluate(t, x, r, constants_.Lad, constants_.Laq, inverseLD_, inverseLQ_);
}

NonlinearGeneratorDerivative::NonlinearGeneratorDerivative(const ModelConstantsRecord& constants,
                                                           const Vector& parameterValues, const EventList* events)
    : GeneratorEquations(constants, events), parameters_(NetworkInductanceParameters(parameterValues, constants)) {}

const SaturatedInverses& NonlinearGeneratorDerivative::inversesFor(const double* x) {
    double key[KeyLength];
    for (int i = 0; i < 8; ++i) key[i] = x[i + 1];
    key[8] = constants_.Lad;
    key[9] = constants_.Laq;
    key[10] = constants_.dqSameNonlinearity ? 1.0 : 0.0;
    // Bitwise, so that -0.0 and 0.0 never share an entry; almost every miss ends at x[1].
    for (KeptInverses& kept : kept_) {
        if (!kept.valid) continue;
        int i = 0;
        while (i < KeyLength && std::bit_cast<std::uint64_t>(key[i]) == std::bit_cast<std::uint64_t>(kept.key[i])) ++i;
        if (i == KeyLength) return kept.inverses;
    }
    KeptInverses& slot = kept_[nextKept_];
    slot.valid = false;
    BuildSaturatedInverses(constants_, parameters_, x, slot.inverses);
    std::copy(key, key + KeyLength, slot.key);
    slot.valid = true;
    nextKept_ = (nextKept_ + 1) % KeptStates;
    return slot.inverses;
}

void NonlinearGeneratorDerivative::forgetKeptResults() {
    for (KeptInverses& kept : kept_) kept.valid = false;
}

void NonlinearGeneratorDerivative::operator()(double t, double* x, double* r) {
    const SaturatedInverses& saturated = inversesFor(x);
    evaluate(t, x, r, saturated.Ld, saturated.Lq, saturated.inverseLD, saturated.inverseLQ);
}

}  // namespace gentrans
