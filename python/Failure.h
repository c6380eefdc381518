#pragma once

#include <exception>
#include <optional>
#include <string>

#include "core/ResultTable.h"

// A failed run as Python learns of it: the message, and when the integration failed, the time
// and the rows finished before.
namespace gentrans::python {

struct RunFailure {
    std::string message;
    std::optional<double> time;  // the faulting step's time; empty when preparation failed
    ResultTable finished;        // the rows before it (empty without a time)
};

// What a caught failure tells; needs no Python (it is taken while the GIL is released).
RunFailure FailureOf(const std::exception& failure);

// Raises CalculationError(message) with the attributes time, last_row and partial (a Result of
// the finished rows), None where the failure has no time.
[[noreturn]] void RaiseCalculation(RunFailure failure);

}  // namespace gentrans::python
