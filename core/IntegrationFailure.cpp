/*
 * Turns a faulted run into an exception that owns copies of its finished rows, and locates the
 * column that went non-finite. The copies let the failure outlive the caller's table, which
 * unwinding destroys.
 */
#include "core/IntegrationFailure.h"

#include <algorithm>
#include <cmath>

namespace gentrans {

namespace {

std::shared_ptr<const ResultTable> firstRows(const ResultTable& table, std::size_t rows) {
    // At least one row stays, because the constructor reads the time of the last one: for an
    // 11-row table, 0 becomes 1 and 20 becomes 11.
    rows = std::clamp<std::size_t>(rows, 1, table.rowCount());
    auto copy = std::make_shared<ResultTable>(rows, table.columnCount());
    std::copy(table.row(0), table.row(0) + rows * table.columnCount(), copy->row(0));
    return copy;
}

std::shared_ptr<const ResultTable> lastRow(const double* row, std::size_t columns) {
    auto copy = std::make_shared<ResultTable>(1, columns);
    std::copy(row, row + columns, copy->row(0));
    return copy;
}

}  // namespace

// finished_ is declared first and so initialised first; the count and time below read the clamped
// copy. Four rows ending at time 1.5 with h = 0.5 give failure time 2.
IntegrationFailure::IntegrationFailure(const std::string& message, const ResultTable& table, std::size_t finishedRows,
                                       double h, int nonFiniteColumn)
    : FloatingPointError(message),
      finished_(firstRows(table, finishedRows)),
      finishedRows_(finished_->rowCount()),
      failureTime_((*finished_)(finished_->rowCount() - 1, 0) + h),
      nonFiniteColumn_(nonFiniteColumn) {}

// The copy holds a single row here, so the count must come from the caller.
IntegrationFailure::IntegrationFailure(const std::string& message, const double* lastFinishedRow, std::size_t columns,
                                       std::size_t finishedRows, double h, int nonFiniteColumn)
    : FloatingPointError(message),
      finished_(lastRow(lastFinishedRow, columns)),
      finishedRows_(std::max<std::size_t>(finishedRows, 1)),
      failureTime_(lastFinishedRow[0] + h),
      nonFiniteColumn_(nonFiniteColumn) {}

int FirstNonFiniteEntry(const double* values, std::size_t n) {
    for (std::size_t j = 1; j < n; ++j)
        if (!std::isfinite(values[j])) return static_cast<int>(j);
    return -1;
}

int NonFiniteColumnOfStep(const double* fx, const double* firstStage, const double* next, std::size_t n) {
    int column = FirstNonFiniteEntry(fx, n);
    if (column < 0) column = FirstNonFiniteEntry(firstStage, n);
    if (column < 0) column = FirstNonFiniteEntry(next, n);
    return column;
}

}  // namespace gentrans
