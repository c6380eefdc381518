#pragma once

#include <cstddef>
#include <span>

#include "core/LargeBlock.h"
#include "core/Vector.h"

namespace gentrans {

// One row per stored time point, stored row after row in one block: a 100 001-row run of 20
// columns is 16 MB and is written once, into huge pages where the system offers them. Row i is the state after i
// integration steps; the model gives the row's width and the meaning of its columns.
class ResultTable {
public:
    ResultTable() = default;
    // Rows are left uninitialised; the integrator writes every entry once. Throws
    // Error("Not enough memory for a result table of <rows> rows") when they cannot be had.
    ResultTable(std::size_t rows, std::size_t columns);

    ResultTable(const ResultTable& other);
    ResultTable& operator=(const ResultTable& other);
    ResultTable(ResultTable&& other) noexcept;
    ResultTable& operator=(ResultTable&& other) noexcept;

    std::size_t rowCount() const { return rows_; }
    std::size_t columnCount() const { return columns_; }
    bool empty() const { return rows_ == 0; }
    void clear();
    // Keeps the first `rows` rows (no more than there are); the memory stays.
    void keepFirstRows(std::size_t rows) { rows_ = rows < rows_ ? rows : rows_; }

    double* row(std::size_t r) { return data_.data() + r * columns_; }
    const double* row(std::size_t r) const { return data_.data() + r * columns_; }
    std::span<const double> rowSpan(std::size_t r) const { return {row(r), columns_}; }
    double& operator()(std::size_t r, std::size_t c) { return row(r)[c]; }
    double operator()(std::size_t r, std::size_t c) const { return row(r)[c]; }

    Vector rowVector(std::size_t r) const;

private:
    LargeBlock data_;
    std::size_t rows_ = 0;
    std::size_t columns_ = 0;
};

}  // namespace gentrans
