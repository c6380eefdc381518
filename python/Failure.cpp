/*
 * Carries a failed run from C++ to Python in two steps: FailureOf reduces the exception to plain
 * data, and RaiseCalculation turns that data into a Python exception. Time and finished rows are
 * filled in only when the exception is an IntegrationFailure.
 */
#include "python/Failure.h"

#include "core/IntegrationFailure.h"
#include "python/Bindings.h"

namespace gentrans::python {

RunFailure FailureOf(const std::exception& failure) {
    RunFailure run{FailureText(failure), {}, {}};
    if (const auto* integration = dynamic_cast<const IntegrationFailure*>(&failure)) {
        run.time = integration->failureTime();
        run.finished = integration->finished();
    }
    return run;
}

void RaiseCalculation(RunFailure failure) {
    const py::object type = Errors().calculation;
    try {
        Raise(type, failure.message);
    } catch (py::error_already_set& raised) {
        if (failure.time) {
            const py::object error = raised.value();
            // Counted before the table is moved into the Result below.
            const std::size_t rows = failure.finished.rowCount();
            error.attr("time") = *failure.time;
            error.attr("last_row") = rows - 1;
            error.attr("partial") = py::cast(Result{std::move(failure.finished), {}});
        }
        throw;
    }
}

}  // namespace gentrans::python
