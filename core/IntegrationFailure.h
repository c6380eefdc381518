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
    // Keeps a copy of rows 0 .. finishedRows - 1 of `table` (at least row 0); h is the step;
    // nonFiniteColumn the column of the row whose value went non-finite, -1 when not known.
    IntegrationFailure(const std::string& message, const ResultTable& table, std::size_t finishedRows, double h,
                       int nonFiniteColumn = -1);
    // For a run that kept no table: only the last finished row (`columns` entries, the row
    // finishedRows - 1) is kept; finishedRowCount() still counts them all.
    IntegrationFailure(const std::string& message, const double* lastFinishedRow, std::size_t columns,
                       std::size_t finishedRows, double h, int nonFiniteColumn = -1);

    // The rows before the faulting step, complete (at least the start row), or only the last of
    // them where the run kept no table.
    const ResultTable& finished() const { return *finished_; }
    // How many rows were finished before the faulting step, kept or not.
    std::size_t finishedRowCount() const { return finishedRows_; }
    // The time the faulting step was to reach: the last finished row's time + h.
    double failureTime() const { return failureTime_; }
    // The column (of the result row) whose derivative or value went non-finite in the faulting
    // step, or -1 when the fault left no non-finite number behind.
    int nonFiniteColumn() const { return nonFiniteColumn_; }

private:
    std::shared_ptr<const ResultTable> finished_;  // shared: exceptions are copied
    std::size_t finishedRows_;
    double failureTime_;
    int nonFiniteColumn_;
};

// The first of values[1 .. n - 1] (entry 0 is the time) that is not finite, or -1.
int FirstNonFiniteEntry(const double* values, std::size_t n);

// The column that went non-finite in a step that faulted with every stage tested, from what the
// step left behind (n entries each): the evaluation that faulted is the last one made, a later
// stage's in fx, the first stage's in firstStage (fx then holds no evaluation of this step); a
// fault in the combination of the stages is in the new row next. -1 when none is non-finite.
int NonFiniteColumnOfStep(const double* fx, const double* firstStage, const double* next, std::size_t n);

}  // namespace gentrans
