#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "core/Error.h"
#include "core/ResultTable.h"

namespace gentrans {

// A floating-point fault part way through an integration. The message is the fault's own, word
// for word; besides it the failure keeps the rows finished before the faulting step, so a caller
// can tell when the run failed and show how it got there.
class IntegrationFailure : public FloatingPointError {
public:
    // Keeps a copy of rows 0 .. finishedRows - 1 of `table` (at least row 0); h is the step.
    IntegrationFailure(const std::string& message, const ResultTable& table, std::size_t finishedRows, double h);

    // The rows before the faulting step, complete (at least the start row).
    const ResultTable& finished() const { return *finished_; }
    // The time the faulting step was to reach: the last finished row's time + h.
    double failureTime() const { return failureTime_; }

private:
    std::shared_ptr<const ResultTable> finished_;  // shared: exceptions are copied
    double failureTime_;
};

}  // namespace gentrans
