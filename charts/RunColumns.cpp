/*
 * Copies the cells of a result table into one block laid out column after column, and back again.
 * Each constructor sizes the block through cellCount in its initialiser list, which needs rows_
 * and columns_ set first, and fills it in its body. The two that take a table go through
 * copyColumns, the third leaves the filling to its caller. In all of them the value of row r in
 * column c lies at c * rows_ + r.
 */
#include "charts/RunColumns.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace gentrans {
namespace {

// Rows taken at a time: their columns' pieces stay in the cache while they are written.
constexpr std::size_t RowBlock = 256;

// Row r of sources[c] goes to out[c * rows + r], so a repeated source is copied twice. 600 rows
// are taken as 0-255, 256-511 and 512-599.
void copyColumns(const ResultTable& results, const std::vector<std::size_t>& sources, double* out) {
    const std::size_t rows = results.rowCount();
    for (std::size_t first = 0; first < rows; first += RowBlock) {
        const std::size_t last = std::min(rows, first + RowBlock);
        for (std::size_t c = 0; c < sources.size(); ++c) {
            double* column = out + c * rows;
            const std::size_t source = sources[c];
            for (std::size_t r = first; r < last; ++r) {
                column[r] = results(r, source);
            }
        }
    }
}

std::vector<std::size_t> allColumns(const ResultTable& results) {
    std::vector<std::size_t> columns(results.columnCount());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        columns[c] = c;
    }
    return columns;
}

// Dividing the limit finds an overflow before the product can wrap round to a block that is too
// small. The test for zero columns keeps the division defined.
std::size_t cellCount(std::size_t rows, std::size_t columns) {
    if (columns != 0 && rows > std::numeric_limits<std::size_t>::max() / columns) {
        throw std::bad_alloc();
    }
    return rows * columns;
}

}  // namespace

RunColumns::RunColumns(const ResultTable& results)
    : rows_(results.rowCount()), columns_(results.columnCount()), values_(cellCount(rows_, columns_)) {
    copyColumns(results, allColumns(results), values_.data());
}

RunColumns::RunColumns(const ResultTable& results, std::initializer_list<std::size_t> columns)
    : rows_(results.rowCount()), columns_(columns.size()), values_(cellCount(rows_, columns_)) {
    for (const std::size_t c : columns) {
        // Checked before the copy, which reads the table at these indices.
        if (c >= results.columnCount()) {
            throw std::out_of_range("result table has no column " + std::to_string(c));
        }
    }
    copyColumns(results, std::vector<std::size_t>(columns), values_.data());
}

RunColumns::RunColumns(std::size_t rows, std::size_t columns, const std::function<void(std::span<double>)>& fill)
    : rows_(rows), columns_(columns), values_(cellCount(rows, columns)) {
    // fill runs once, inside the constructor, over the whole block.
    fill(std::span<double>(values_.data(), values_.size()));
}

ResultTable RunColumns::table() const {
    // Without rows the result is a default table, whatever columns_ holds.
    if (rows_ == 0) {
        return {};
    }
    ResultTable results(rows_, columns_);
    for (std::size_t r = 0; r < rows_; ++r) {
        for (std::size_t c = 0; c < columns_; ++c) {
            results(r, c) = values_.data()[c * rows_ + r];
        }
    }
    return results;
}

}  // namespace gentrans
