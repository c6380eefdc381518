#pragma once

#include <cmath>
#include <cstddef>
#include <optional>

#include "core/Lanes.h"
#include "model/GeneratorDerivative.h"
#include "model/GeneratorRightHandSide.h"
#include "model/InductanceMatrices.h"
#include "model/ModelConstants.h"
#include "model/ResultLayout.h"
#include "model/Saturation.h"
#include "model/Scenario.h"
#include "model/SimulationState.h"

namespace gentrans {

// Whole registers pass between always-inlined helpers only (see core/Lanes.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Whether the generator equations of this prepared model can run in a lane: its constant
// products raise no floating-point flag (such a run fails in its first evaluation; it is left to
// the scalar integrator, which reports it).
bool GeneratorFitsLane(const ModelConstantsRecord& constants);

// The generator's right-hand sides for W runs side by side (see core/LaneGroupIntegrate.h):
// GeneratorRightHandSide over Lanes<W>, the source of LinearGeneratorDerivative (Saturated false)
// and NonlinearGeneratorDerivative (true), so each lane does exactly the operations of its run
// alone. What is lane-specific lives here: loading a run into a lane, each lane's timed events
// in its own RunEvents (taken by the scalar code when due, their effects held lane by lane), and
// the saturated inverses: side by side (InvertKeptWindings on lanes) where all lanes keep the
// same windings and need no row exchange, lane by lane with BuildSaturatedInverses otherwise.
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

    // The winding parameters of the saturated model (InductanceParameters' names), lane by lane.
    struct Windings {
        V Ls, Lsf, LD1, Lsf1, LD2, Lsf2, LQ1, Lsmf1, LQ2, Lsmf2, LQ3;
    };
    // Every constant the equations read, lane by lane.
    struct Constants {
        GeneratorConstantsOf<V> equations;
        V Md[4][4], Mq[4][4];  // the linear model's inverses
        Windings windings;
    };

    // The lanes' events as GeneratorRightHandSide reads them.
    class Events {
    public:
        explicit Events(GeneratorLaneDerivative& lanes) : lanes_(lanes) {}
        [[gnu::always_inline]] Mask dueAt(const V& t) const { return t > lanes_.nextTime_; }
        void takeDue(const Mask& due, const V& t, const V& uf) { lanes_.takeDueEvents(due, t, uf); }
        // Inlined wherever used: a lane register crosses no call between code built for different
        // instruction sets, whose conventions for returning it differ.
        [[gnu::always_inline]] V systemVoltage(const V& t) const;
        [[gnu::always_inline]] V Tmr() const { return lanes_.Tmr_; }
        [[gnu::always_inline]] V Uref() const { return lanes_.Uref_; }
        [[gnu::always_inline]] V fieldVoltage() const { return lanes_.fieldVoltage_; }
        [[gnu::always_inline]] Mask separate() const { return lanes_.separate_; }
        bool anySeparate() const { return lanes_.anySeparate_; }
        bool allSeparate() const { return lanes_.allSeparate_; }
        [[gnu::always_inline]] Mask fieldFixed() const { return lanes_.fieldFixed_; }
        bool anyFieldFixed() const { return lanes_.anyFieldFixed_; }

    private:
        GeneratorLaneDerivative& lanes_;
    };

    // The lane's events in effect, read from its RunEvents into the registers below.
    void refreshLane(int lane);
    [[gnu::noinline, gnu::cold]] void takeDueEvents(const Mask& due, const V& t, const V& uf);

    // The saturated inverses of every lane as BuildSaturatedInverses forms them.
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

template <int W, bool Saturated>
void GeneratorLaneDerivative<W, Saturated>::load(int lane, const PreparedModel& model, const EventList* events) {
    const ModelConstantsRecord& c = model.ModelConstants;
    Constants& k = c_;
    models_[lane] = &model;
    int faults = 0;
    SetLaneConstants(k.equations, lane, GeneratorConstantsFrom(c, faults));
    if constexpr (Saturated) {
        const InductanceParameters& p = parameters_[lane] = NetworkInductanceParameters(model.ParameterValues, c);
        Windings& w = k.windings;
        w.Ls[lane] = p.Ls;
        w.Lsf[lane] = p.Lsf;
        w.LD1[lane] = p.LD1;
        w.Lsf1[lane] = p.Lsf1;
        w.LD2[lane] = p.LD2;
        w.Lsf2[lane] = p.Lsf2;
        w.LQ1[lane] = p.LQ1;
        w.Lsmf1[lane] = p.Lsmf1;
        w.LQ2[lane] = p.LQ2;
        w.Lsmf2[lane] = p.Lsmf2;
        w.LQ3[lane] = p.LQ3;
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

template <int W, bool Saturated>
[[gnu::always_inline]] inline auto GeneratorLaneDerivative<W, Saturated>::Events::systemVoltage(const V& t) const -> V {
    V Us = lanes_.Us_;
    if (lanes_.anyVarying_) [[unlikely]] {
        for (int l = 0; l < W; ++l)
            if (lanes_.varying_[l]) Us[l] = lanes_.events_[l]->varyingVoltage(t[l]);
    }
    return Us;
}

template <int W, bool Saturated>
[[gnu::always_inline]] inline void GeneratorLaneDerivative<W, Saturated>::evaluate(const V& t, V* x, V* r) {
    Events events(*this);
    if constexpr (Saturated) {
        V Lmd, Lmq;
        V Md[4][4], Mq[4][4];
        saturatedInverses(x, Lmd, Lmq, Md, Mq);
        GeneratorRightHandSide<V>(c_.equations, events, t, x, r, Lmd, Lmq, Md, Mq);
    } else {
        GeneratorRightHandSide<V>(c_.equations, events, t, x, r, c_.equations.Lad, c_.equations.Laq, c_.Md, c_.Mq);
    }
}

template <int W, bool Saturated>
template <int n>
[[gnu::always_inline]] inline bool GeneratorLaneDerivative<W, Saturated>::invertSideBySide(const V* x, V& Ld, V& Lq,
                                                                                           V (&Md)[4][4],
                                                                                           V (&Mq)[4][4]) {
    const GeneratorConstantsOf<V>& c = c_.equations;
    V LdynD, LdynQ;
    SaturatedInductances(c.Lad, c.Laq, dqSame_, x, Ld, LdynD, Lq, LdynQ);
    V LD[4][4], LQ[4][4];
    FillLD(LD, c_.windings, Ld, LdynD);
    FillLQ(LQ, c_.windings, Lq, LdynQ);
    return InvertKeptWindings<n>(LD, Md) && InvertKeptWindings<n>(LQ, Mq);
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
