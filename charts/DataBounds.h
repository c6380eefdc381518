#pragma once

#include <algorithm>
#include <limits>

namespace gentrans {

// Smallest and largest of the values seen so far; empty until the first one.
struct DataBounds {
    double lower = std::numeric_limits<double>::infinity();
    double upper = -std::numeric_limits<double>::infinity();

    bool empty() const { return lower > upper; }
    void include(double v) {
        lower = std::min(lower, v);
        upper = std::max(upper, v);
    }
    void include(const DataBounds& other) {
        lower = std::min(lower, other.lower);
        upper = std::max(upper, other.upper);
    }
};

}  // namespace gentrans
