/*
 * Spreads a batch of runs over worker threads and, for the generator problems, over the vector
 * lanes of each thread. RunMany keeps one Shared on its stack, and the workers draw run indices
 * from its atomic counter until none is left or the batch is cancelled. A drawn run is prepared,
 * then either loaded into a lane by LaneFeeder or integrated alone, and its outcome goes to the
 * caller's callbacks. An exception that escapes a worker is held until all workers have joined and
 * then rethrown.
 */
#include "model/ManyRuns.h"

// The lane engine's helpers pass whole AVX registers; they are inlined into the AVX-built
// engine, and GCC's note on their calling convention (checked when this file ends) never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/Error.h"
#include "core/LaneGroupIntegrate.h"
#include "core/ParallelFor.h"
#include "core/RungeKuttaIntegrate.h"
#include "core/VectorRegisters.h"
#include "model/Calculate.h"
#include "model/DataSets.h"
#include "model/GeneratorLaneDerivative.h"
#include "model/ModelDerivative.h"
#include "model/PrepareModel.h"
#include "model/RowSummaryLanes.h"
#include "model/Scenario.h"

namespace gentrans {

// Every request other than 1 and 2 means the widest; the range is checked in CheckLaneCount, not
// here.
unsigned LaneWidth(unsigned requested) {
    if (requested == 1) return 1;
    if (requested == 2) return 2;
    return ProcessorHasAvx() ? 4 : 2;
}

void CheckLaneCount(long long lanes) {
    if (lanes == 0 || lanes == 1 || lanes == 2 || lanes == 4) return;
    throw Error("The number of lanes must be 1, 2 or 4 (or 0 for the widest), not " + std::to_string(lanes));
}

ManyRunsControl CheckedSpread(long long threads, long long lanes) {
    if (threads < 0)
        throw Error("The number of threads must be at least 1 (or 0 for one per core), not " + std::to_string(threads));
    CheckLaneCount(lanes);
    ManyRunsControl spread;
    // With the largest possible count the amount of work sets no limit, which leaves the
    // processor's own.
    const unsigned cores = ParallelThreadCount(std::numeric_limits<std::size_t>::max());
    // The minimum is taken in long long, before narrowing, so a huge request cannot wrap: with 8
    // cores 5000000000 becomes 8. A request of 0 stays 0 and still means one per core.
    spread.threads = static_cast<unsigned>(std::min<long long>(threads, cores));
    spread.lanes = static_cast<unsigned>(lanes);
    return spread;
}

namespace {

// A run's equations as they are, ended where the caller's stopAfter accepts a row.
template <class Equations>
class StoppingAfter : public Equations {
public:
    // Copies the equations but only refers to the callback, which must therefore outlive this
    // object.
    StoppingAfter(const Equations& equations, const std::function<bool(std::size_t, const double*)>& stop,
                  std::size_t run)
        : Equations(equations), stop_(stop), run_(run) {}
    bool stopAfter(const double* row) { return stop_(run_, row); }

private:
    const std::function<bool(std::size_t, const double*)>& stop_;
    std::size_t run_;
};

// What every worker shares: the next run to start.
struct Shared {
    std::size_t count;
    const RunSettings& settings;
    const ManyRunsCalls& calls;
    const ManyRunsControl& control;
    std::atomic<std::size_t> next{0};

    // The next run's index, or false when none is left (or the runs were cancelled).
    bool nextRun(std::size_t& run) {
        // Tested before an index is drawn, so a run already started goes on to its end. Only the
        // flag's own value matters, hence the relaxed load.
        if (control.cancelled && control.cancelled->load(std::memory_order_relaxed)) return false;
        // Gives each index to exactly one caller. The counter runs on past count: with 3 runs,
        // later draws get 3, 4 and so on, and all are refused.
        run = next.fetch_add(1);
        return run < count;
    }

    // Prepares the run; false when that failed (and was reported).
    bool prepare(std::size_t run, SimulationState& state, Vector& y0) {
        // The state object is reused from run to run, so it is reset to keep values of the
        // previous run out. y0 is not reset; the callback has to size and fill it.
        state = SimulationState();
        try {
            calls.prepare(run, state, y0);
            return true;
        } catch (...) {
            calls.failed(run, std::current_exception());
            return false;
        }
    }

    RunSettings settingsOf(std::size_t run) const {
        // Works on a copy, since the other workers read the same settings. adjust comes after
        // duration, so it sees the run's own duration and may replace it.
        RunSettings own = settings;
        if (calls.duration) own.duration = calls.duration(run);
        if (calls.adjust) calls.adjust(run, own);
        return own;
    }

    // The run alone, by the scalar integrator.
    void integrateAlone(std::size_t run, const SimulationState& state, const Vector& y0) {
        ResultTable results;
        double disturbanceTime = 0;
        try {
            // Inside the try, so that a throwing duration or adjust callback also makes the run
            // fail. The disturbance time is stored outside because own ends with this block.
            const RunSettings own = settingsOf(run);
            if (calls.summarised) disturbanceTime = FirstEventTime(own.events);
            if (calls.stopAfter) {
                ModelDerivative derivative(state, &own.events);
                // visit passes the equations in their concrete type, from which the stopping
                // wrapper derives.
                results = derivative.visit([&](auto& equations) {
                    StoppingAfter<std::remove_cvref_t<decltype(equations)>> f(equations, calls.stopAfter, run);
                    return RungeKuttaIntegrate(own.scheme == IntegrationScheme::SixStage, OutputStartColumn, f, y0,
                                               own.duration, StepCount(own));
                });
            } else {
                results = Integrate(state, y0, own);
            }
        } catch (...) {
            calls.failed(run, std::current_exception());
            return;
        }
        // Outside the try on purpose: if done or summarised throws, the run must not be reported
        // through failed as well.
        finish(run, std::move(results), disturbanceTime);
    }

    void finish(std::size_t run, ResultTable&& results, double disturbanceTime) {
        if (calls.summarised) {
            // Has to be taken before the table is moved to the caller.
            const RowSummary summary = RowSummaryOf(results, disturbanceTime);
            calls.summarised(run, std::move(results), summary);
        } else {
            calls.done(run, std::move(results));
        }
    }
};

// Hands the lane engine of one worker its runs; runs that cannot go in a lane (another model,
// another row width, constants that fault) are made alone on the spot.
template <int W, class LaneModel>
class LaneFeeder {
public:
    LaneFeeder(Shared& shared, LaneModel& model, DerivativeKind kind) : shared_(shared), model_(model), kind_(kind) {
        for (auto& state : states_) state = std::make_unique<SimulationState>();
    }

    bool take(int lane, LaneRunStart& start) {
        std::size_t run;
        SimulationState& state = *states_[lane];
        Vector& y0 = y0_[lane];
        // Goes on until a run suits the lane, so a run that fails or is made alone does not leave
        // the lane empty. If run 4 fails in prepare and run 5 does not fit, the lane can still
        // start run 6. Returning false means no run is left to start.
        while (shared_.nextRun(run)) {
            if (!shared_.prepare(run, state, y0)) continue;
            // All lanes share one model object of one kind and row width, built with the batch's
            // dqSameNonlinearity. A run that differs would get the wrong equations, so it goes
            // alone; the linear kind skips the dqSameNonlinearity test.
            const bool fits = state.currentDerivative == kind_ && y0.size() == LaneModel::RowWidth &&
                              (kind_ != DerivativeKind::NonlinearGenerator ||
                               state.ModelConstants.dqSameNonlinearity == shared_.settings.dqSameNonlinearity) &&
                              GeneratorFitsLane(state.ModelConstants);
            if (!fits) {
                shared_.integrateAlone(run, state, y0);
                continue;
            }
            RunSettings own;
            try {
                own = shared_.settingsOf(run);
            } catch (...) {
                shared_.calls.failed(run, std::current_exception());
                continue;
            }
            // Moved into the lane's own slot first, because the model is given its address and own
            // ends when this call returns.
            events_[lane] = std::move(own.events);
            // Reads the events from the lane's slot, as own.events has just been moved from.
            if (summarise_) rowSummaries_.reset(lane, FirstEventTime(events_[lane]));
            model_.load(lane, state, &events_[lane]);
            // Runs sent to integrateAlone never get here, so they are not counted.
            if (shared_.control.runsInLanes) shared_.control.runsInLanes->fetch_add(1, std::memory_order_relaxed);
            // The later callbacks know only the lane; this gives them back the run's index.
            runs_[lane] = run;
            // Points into the lane's own vector, which stays unchanged until the next take for
            // this lane.
            start.y0 = y0.data();
            start.tEnd = own.duration;
            start.stepCount = StepCount(own);
            return true;
        }
        return false;
    }
    // Every row of every live lane's run once, in order, when it is final: a group step at a time,
    // and a run's last row (or the only row of a run without steps) alone.
    [[gnu::always_inline]] void rowsMade(const Lanes<W>* rows, LaneMask<W> live) {
        if (summarise_) rowSummaries_.add(rows, live);
    }
    void rowMade(int lane, const double* row) {
        if (!summarise_) return;
        // Copies the lane's running summary out and adds the last row to the copy, which finished
        // then hands over. For a run of a single row that is the freshly reset summary plus this
        // row.
        summaries_[lane] = rowSummaries_.summary(lane);
        summaries_[lane].add(row);
    }
    void finished(int lane, ResultTable&& table) {
        if (summarise_)
            shared_.calls.summarised(runs_[lane], std::move(table), summaries_[lane]);
        else
            shared_.calls.done(runs_[lane], std::move(table));
    }
    void failed(int lane, std::exception_ptr failure) { shared_.calls.failed(runs_[lane], failure); }
    bool keepsTables() const { return !summarise_ || shared_.calls.keepsTables; }
    bool stopsEarly() const { return static_cast<bool>(shared_.calls.stopAfter); }
    bool stopAfter(int lane, const double* row) { return shared_.calls.stopAfter(runs_[lane], row); }

private:
    Shared& shared_;
    LaneModel& model_;
    DerivativeKind kind_;
    std::unique_ptr<SimulationState> states_[W];
    Vector y0_[W];
    EventList events_[W];  // each lane's run's own
    std::size_t runs_[W] = {};
    static_assert(LaneModel::RowWidth == ResultColumnCount);
    // Members are initialised in declaration order, so this has to stay below shared_.
    bool summarise_ = static_cast<bool>(shared_.calls.summarised);
    RowSummaryLanes<W> rowSummaries_;
    RowSummary summaries_[W];  // each lane's, once its run's last row is made
};

template <int W, bool Saturated>
void runLanes(Shared& shared) {
    // Model and feeder belong to this worker; Shared is what the threads have in common.
    GeneratorLaneDerivative<W, Saturated> model(shared.settings.dqSameNonlinearity);
    LaneFeeder<W, GeneratorLaneDerivative<W, Saturated>> feeder(
        shared, model, Saturated ? DerivativeKind::NonlinearGenerator : DerivativeKind::LinearGenerator);
    const bool sixStage = shared.settings.scheme == IntegrationScheme::SixStage;
    // W is 4 only where LaneWidth found AVX, so the AVX engine is not entered on a processor
    // without it.
    if constexpr (W == 4)
        IntegrateLaneGroupsAvx(sixStage, OutputStartColumn, model, feeder);
    else
        IntegrateLaneGroupsSse2(sixStage, OutputStartColumn, model, feeder);
}

void worker(Shared& shared, unsigned width) {
    const ProblemType type = shared.settings.problemType;
    const bool generator = type == ProblemType::LinearGenerator || type == ProblemType::NonlinearGenerator;
    if (width > 1 && generator) {
        const bool saturated = type == ProblemType::NonlinearGenerator;
        if (width == 4)
            saturated ? runLanes<4, true>(shared) : runLanes<4, false>(shared);
        else
            saturated ? runLanes<2, true>(shared) : runLanes<2, false>(shared);
        return;
    }
    // Width 1 and the problem types that are not generators end up here, one run at a time,
    // reusing one state and one y0.
    SimulationState state;
    Vector y0;
    std::size_t run;
    while (shared.nextRun(run))
        if (shared.prepare(run, state, y0)) shared.integrateAlone(run, state, y0);
}

}  // namespace

void RunMany(std::size_t count, const RunSettings& settings, const ManyRunsCalls& calls,
             const ManyRunsControl& control) {
    Shared shared{count, settings, calls, control};
    const unsigned width = LaneWidth(control.lanes);
    const unsigned workers = ParallelThreadCount(count, control.threads);
    // Every worker draws the next run as it becomes free, so a few runs still spread over all cores.
    std::vector<std::exception_ptr> errors(workers);
    {
        // Declared after errors and in an inner block, so the threads are joined while their slots
        // still exist and before these are read.
        std::vector<std::jthread> pool;
        pool.reserve(workers);
        // Starts at 1 because the calling thread is worker 0: 8 workers need 7 new threads.
        for (unsigned w = 1; w < workers; ++w) {
            pool.emplace_back([&, w] {
                // An exception leaving a thread's function would end the program through
                // std::terminate. Each worker writes its own slot, so no lock is needed.
                try {
                    worker(shared, width);
                } catch (...) {
                    errors[w] = std::current_exception();
                }
            });
        }
        try {
            worker(shared, width);
        } catch (...) {
            errors[0] = std::current_exception();
        }
    }  // joins
    // Rethrows the first one in worker order, not in time; the others are dropped.
    for (std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
}

}  // namespace gentrans
