#pragma once

#include <utility>
#include <variant>

#include "model/GeneratorDerivative.h"
#include "model/RlcDerivative.h"
#include "model/SimulationState.h"

namespace gentrans {

// The right-hand side of a prepared model, chosen once from its currentDerivative: the one
// place that maps a model to its equations, for runs, the analysis and scripts alike.
// It reads the model's constants where they are: the model must outlive it and stay unchanged.
class ModelDerivative {
public:
    // Throws Error("No model has been prepared") for a model not yet prepared, and what the
    // chosen equations throw when built (a linear model without its 4 x 4 inverses).
    // events: the run's timed events (none: the built-in collapse); must outlive this object.
    explicit ModelDerivative(const PreparedModel& model, const EventList* events = nullptr);

    // Calls f with the equations themselves, so that an integration is built for each kind.
    template <class F>
    decltype(auto) visit(F&& f) {
        return std::visit(std::forward<F>(f), equations_);
    }

    // One evaluation (see PreparedModel::derivative); the run state it changes stays.
    void operator()(double t, double* y, double* out) {
        visit([&](auto& equations) { equations(t, y, out); });
    }

private:
    using Equations = std::variant<RlcDerivative, LinearGeneratorDerivative, NonlinearGeneratorDerivative>;
    static Equations equationsOf(const PreparedModel& model, const EventList* events);

    Equations equations_;
};

}  // namespace gentrans
