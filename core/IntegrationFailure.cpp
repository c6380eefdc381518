#include "core/IntegrationFailure.h"

#include <algorithm>

namespace gentrans {

namespace {

std::shared_ptr<const ResultTable> firstRows(const ResultTable& table, std::size_t rows) {
    rows = std::clamp<std::size_t>(rows, 1, table.rowCount());
    auto copy = std::make_shared<ResultTable>(rows, table.columnCount());
    std::copy(table.row(0), table.row(0) + rows * table.columnCount(), copy->row(0));
    return copy;
}

}  // namespace

IntegrationFailure::IntegrationFailure(const std::string& message, const ResultTable& table, std::size_t finishedRows,
                                       double h)
    : FloatingPointError(message), finished_(firstRows(table, finishedRows)),
      failureTime_((*finished_)(finished_->rowCount() - 1, 0) + h) {}

}  // namespace gentrans
