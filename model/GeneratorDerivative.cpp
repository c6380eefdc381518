/*
 * Computes the generator's derivatives for one run, in a linear and a nonlinear form. Both end in
 * GeneratorEquations::evaluate, which hands the shared right-hand side its inductances and inverse
 * matrices. The linear form fixes these at construction; the nonlinear one derives them from the
 * state and keeps recent results. That store changes during evaluation, so one nonlinear object
 * must not be evaluated by two threads at once.
 */
#include "model/GeneratorDerivative.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>

#include "core/Error.h"
#include "core/FloatingPoint.h"
#include "model/GeneratorRightHandSide.h"

namespace gentrans {
namespace {

// The shape is checked before copying, since the loops below index a full 4 x 4 block.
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

// Initialising equationConstants_ also writes constantFaults_, so constantFaults_ must be declared
// before it; members are initialised in declaration order.
GeneratorEquations::GeneratorEquations(const ModelConstantsRecord& constants, const EventList* events)
    : constants_(constants),
      equationConstants_(GeneratorConstantsFrom(constants, constantFaults_)),
      events_(events, constants) {}

// Built twice, plain and for AVX (chosen when the program loads): the same IEEE operations in
// three-operand form, hence the same bits, with fewer register copies on the critical path.
[[gnu::target_clones("avx", "default")]] void GeneratorEquations::evaluate(double t, double* x, double* r, double Lmd,
                                                                           double Lmq, const Matrix4& Md,
                                                                           const Matrix4& Mq) {
    if (constantFaults_) std::feraiseexcept(constantFaults_);
    OneRunEvents events(events_);
    GeneratorRightHandSide<double>(equationConstants_, events, t, x, r, Lmd, Lmq, Md, Mq);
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

// The key covers x[1] to x[8] and three constants. If BuildSaturatedInverses comes to depend on
// anything else that can change, that must join the key, or a stale result would be returned. The
// reference points into kept_ and holds only until its slot is rebuilt.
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
    // Marked invalid first, so that if the build throws, half-written matrices are not found under
    // the old key.
    slot.valid = false;
    BuildSaturatedInverses(constants_, parameters_, x, slot.inverses);
    std::copy(key, key + KeyLength, slot.key);
    slot.valid = true;
    // Slots are replaced in turn, and a hit does not postpone a slot's replacement.
    nextKept_ = (nextKept_ + 1) % KeptStates;
    return slot.inverses;
}

void NonlinearGeneratorDerivative::forgetKeptResults() {
    for (KeptInverses& kept : kept_) kept.valid = false;
}

void NonlinearGeneratorDerivative::operator()(double t, double* x, double* r) {
    // Looked up before evaluate, which receives x as writable, so the matrices belong to the state
    // as it was passed in.
    const SaturatedInverses& saturated = inversesFor(x);
    evaluate(t, x, r, saturated.Ld, saturated.Lq, saturated.inverseLD, saturated.inverseLQ);
}

}  // namespace gentrans
