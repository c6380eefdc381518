/*
 * Maps the model's currentDerivative to one of three equation objects, built in place inside the
 * variant; the constructor stores it, so later evaluations reuse that choice and what the
 * equations have accumulated.
 */
#include "model/ModelDerivative.h"

#include "core/Error.h"

namespace gentrans {

ModelDerivative::Equations ModelDerivative::equationsOf(const PreparedModel& model, const EventList* events) {
    switch (model.currentDerivative) {
        case DerivativeKind::Rlc:
            return Equations(std::in_place_type<RlcDerivative>, model.ParameterValues);
        case DerivativeKind::LinearGenerator:
            return Equations(std::in_place_type<LinearGeneratorDerivative>, model.ModelConstants, model.LD_1,
                             model.LQ_1, events);
        case DerivativeKind::NonlinearGenerator:
            return Equations(std::in_place_type<NonlinearGeneratorDerivative>, model.ModelConstants,
                             model.ParameterValues, events);
        // None leaves the switch and reaches the throw, so no variant exists without equations.
        case DerivativeKind::None:
            break;
    }
    throw Error("No model has been prepared");
}

ModelDerivative::ModelDerivative(const PreparedModel& model, const EventList* events)
    : equations_(equationsOf(model, events)) {}

}  // namespace gentrans
