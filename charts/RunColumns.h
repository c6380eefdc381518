#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <span>

#include "core/LargeBlock.h"
#include "core/ResultTable.h"

namespace gentrans {

// The columns of a run's result table, copied once into column order so a chart can draw each
// column where it lies and several charts and lists can share one copy. Immutable.
class RunColumns {
public:
    // Every column of results.
    explicit RunColumns(const ResultTable& results);
    // Only the given columns of results (each < results.columnCount()), in the order given.
    RunColumns(const ResultTable& results, std::initializer_list<std::size_t> columns);
    // rows x columns values that fill writes into the copy, column after column.
    RunColumns(std::size_t rows, std::size_t columns, const std::function<void(std::span<double>)>& fill);

    std::size_t rowCount() const { return rows_; }
    std::size_t columnCount() const { return columns_; }
    // Column c (< columnCount()) of the copy: rowCount() values.
    std::span<const double> column(std::size_t c) const { return {values_.data() + c * rows_, rows_}; }

    // The copy as a result table again, bit for bit.
    ResultTable table() const;

private:
    std::size_t rows_ = 0;
    std::size_t columns_ = 0;
    LargeBlock values_;
};

}  // namespace gentrans
