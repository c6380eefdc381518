#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace gentrans {

// The points of one chart series, kept two ways at once:
//  - the merged list, ordered by x: a new point goes directly after the last point whose x is
//    less than or equal to its own, so points of equal x stay in order of arrival. This is the
//    list that readers of a series (export, tests) see through x(i) / y(i).
//  - the curves as they were added, one per appendCurve call, in arrival order; the chart draws
//    each of them as a line of its own.
// A NaN x counts as less than every number (it cannot be placed by value, so it goes first).
//
// appendCurve costs O(size() + count) when the new curve is already ordered by x (the time
// column of a run always is), O(count log count) more otherwise; there is no per-point insertion
// into the long list. addPoint appends in O(1) amortised when x is not below the last x.
// Memory: 20 bytes per point. Limit: at most 2^32 - 1 points; beyond that std::length_error.
class SeriesPoints {
public:
    void clear();

    // Adds count points (xs[i * stride], ys[i * stride]) as one new curve. stride is counted in
    // doubles, so a column of a row-major table can be passed without copying. count == 0 adds
    // nothing (no empty curve). xs and ys must reach count points when count > 0.
    void appendCurve(const double* xs, const double* ys, std::size_t count, std::size_t stride = 1);

    // Adds one point to the newest curve (a series fed point by point is a single curve).
    void addPoint(double x, double y);

    std::size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    // The i-th point of the merged list; i < size(), unchecked.
    double x(std::size_t i) const { return xs_[order_[i]]; }
    double y(std::size_t i) const { return ys_[order_[i]]; }

    std::size_t curveCount() const { return curveStarts_.size(); }
    // The points of curve c (< curveCount()) in the order they were added.
    std::span<const double> curveXs(std::size_t c) const;
    std::span<const double> curveYs(std::size_t c) const;

private:
    std::size_t curveEnd(std::size_t c) const;
    void mergeNewestCurve(std::size_t start);

    // All points in arrival order; curve c occupies [curveStarts_[c], curveEnd(c)).
    std::vector<double> xs_;
    std::vector<double> ys_;
    std::vector<std::size_t> curveStarts_;
    // Merged list: indices into xs_ / ys_.
    std::vector<std::uint32_t> order_;
};

}  // namespace gentrans
