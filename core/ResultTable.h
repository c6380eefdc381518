#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "core/Vector.h"

namespace gentrans {

inline constexpr int StateVariableCount = 12;
inline constexpr int OutputVariableCount = 7;
inline constexpr int OutputStartColumn = StateVariableCount + 1;
inline constexpr int ResultColumnCount = StateVariableCount + OutputVariableCount + 1;

// Column k of a result row, named as the chart series that shows it.
inline constexpr std::array<std::string_view, ResultColumnCount> ResultColumnNames = {
    "time", "Id", "If", "iD1", "iD2", "Iq", "iQ1", "iQ2", "iQ3", "w",
    "delta", "alfa", "beta", "Ud", "Uq", "U", "I", "P", "Te", "IU"};

// One row per stored time point, stored row after row in one block: a 100 001-row run is 16 MB
// and is written once. Row i is the state after i integration steps.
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

    double* row(std::size_t r) { return data_.get() + r * columns_; }
    const double* row(std::size_t r) const { return data_.get() + r * columns_; }
    std::span<const double> rowSpan(std::size_t r) const { return {row(r), columns_}; }
    double& operator()(std::size_t r, std::size_t c) { return row(r)[c]; }
    double operator()(std::size_t r, std::size_t c) const { return row(r)[c]; }

    Vector rowVector(std::size_t r) const;

private:
    std::unique_ptr<double[]> data_;
    std::size_t rows_ = 0;
    std::size_t columns_ = 0;
};

}  // namespace gentrans
