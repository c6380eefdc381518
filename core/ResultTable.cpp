/*
 * Builds, copies and moves the table whose entries sit in one LargeBlock. Both the sizing
 * constructor and the copy constructor allocate through allocateEntries, so they fail with the
 * same Error.
 */
#include "core/ResultTable.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>
#include <string>

#include "core/Error.h"

namespace gentrans {

namespace {

// A table too big for the memory (or for size_t) is a failure of the command that asked for it.
LargeBlock allocateEntries(std::size_t rows, std::size_t columns) {
    if (rows == 0 || columns == 0) return LargeBlock();
    // Dividing instead of multiplying keeps the size check itself from overflowing; with 20
    // columns and 8-byte doubles the limit is about 5.8e16 rows.
    const std::size_t maxRows = std::numeric_limits<std::ptrdiff_t>::max() / sizeof(double) / columns;
    try {
        if (rows <= maxRows) return LargeBlock(rows * columns);
    } catch (const std::bad_alloc&) {
    }
    // Reached both when rows exceeds maxRows and when the allocation threw.
    throw Error("Not enough memory for a result table of " + std::to_string(rows) + " rows");
}

}  // namespace

ResultTable::ResultTable(std::size_t rows, std::size_t columns)
    : data_(allocateEntries(rows, columns)), rows_(rows), columns_(columns) {}

ResultTable::ResultTable(const ResultTable& other) : ResultTable(other.rows_, other.columns_) {
    // After keepFirstRows the copy allocates and holds only the kept rows.
    if (data_.data() != nullptr) std::copy_n(other.data_.data(), rows_ * columns_, data_.data());
}

ResultTable& ResultTable::operator=(const ResultTable& other) {
    if (this != &other) {
        // Copying first means a failed allocation leaves this table unchanged.
        ResultTable copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ResultTable::ResultTable(ResultTable&& other) noexcept
    : data_(std::move(other.data_)), rows_(other.rows_), columns_(other.columns_) {
    // The moved-from block is null, so the counts must drop to zero with it.
    other.rows_ = 0;
    other.columns_ = 0;
}

ResultTable& ResultTable::operator=(ResultTable&& other) noexcept {
    data_ = std::move(other.data_);
    rows_ = other.rows_;
    columns_ = other.columns_;
    other.rows_ = 0;
    other.columns_ = 0;
    return *this;
}

void ResultTable::clear() {
    data_ = LargeBlock();
    rows_ = 0;
    columns_ = 0;
}

Vector ResultTable::rowVector(std::size_t r) const { return Vector(row(r), row(r) + columns_); }

}  // namespace gentrans
