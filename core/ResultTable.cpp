#include "core/ResultTable.h"

#include <algorithm>

namespace gentrans {

ResultTable::ResultTable(std::size_t rows, std::size_t columns)
    : data_(rows != 0 && columns != 0 ? new double[rows * columns] : nullptr), rows_(rows), columns_(columns) {}

ResultTable::ResultTable(const ResultTable& other) : ResultTable(other.rows_, other.columns_) {
    if (data_) std::copy_n(other.data_.get(), rows_ * columns_, data_.get());
}

ResultTable& ResultTable::operator=(const ResultTable& other) {
    if (this != &other) {
        ResultTable copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ResultTable::ResultTable(ResultTable&& other) noexcept
    : data_(std::move(other.data_)), rows_(other.rows_), columns_(other.columns_) {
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
    data_.reset();
    rows_ = 0;
    columns_ = 0;
}

Vector ResultTable::rowVector(std::size_t r) const { return Vector(row(r), row(r) + columns_); }

}  // namespace gentrans
