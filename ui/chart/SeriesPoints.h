#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace gentrans {

// The x values of a curve, shareable: the result columns of one run all have the run's time
// column for x, so its curves hold one copy of it between them.
using SharedXs = std::shared_ptr<const std::vector<double>>;

// The points of one chart series, each stored once:
//  - the curves as they were added, one per appendCurve call, in arrival order; the chart draws
//    each of them as a line of its own, straight from here.
//  - the merged list, ordered by x: a new point goes directly after the last point whose x is
//    less than or equal to its own, so points of equal x stay in order of arrival. This is the
//    list that readers of a series (export, tests) see through x(i) / y(i). It is formed on the
//    first read after a change, by merging each new curve into the list (linear when the curve
//    is ordered by x, as a run's time column always is; O(count log count) more otherwise), and
//    then kept until the next change. A chart that is only drawn never pays for it.
// A NaN x counts as less than every number (it cannot be placed by value, so it goes first).
//
// Memory: 8 bytes per point for y, plus x per curve unless shared; the merged list 8 bytes per
// point once read. Limit: at most 2^32 - 1 points per curve; beyond that std::length_error.
// Reads are const but may form the merged list: one thread at a time.
class SeriesPoints {
public:
    void clear();

    // Adds count points (xs[i * stride], ys[i * stride]) as one new curve. stride is counted in
    // doubles, so a column of a row-major table can be passed without copying it twice. count == 0
    // adds nothing (no empty curve). xs and ys must reach count points when count > 0.
    void appendCurve(const double* xs, const double* ys, std::size_t count, std::size_t stride = 1);
    // The same with the x values held by others as well: xs->size() points, ys read with stride.
    void appendCurve(SharedXs xs, const double* ys, std::size_t stride = 1);

    // Adds one point to the newest curve (a series fed point by point is a single curve).
    void addPoint(double x, double y);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The i-th point of the merged list; i < size(), unchecked.
    double x(std::size_t i) const;
    double y(std::size_t i) const;

    std::size_t curveCount() const { return curves_.size(); }
    // The points of curve c (< curveCount()) in the order they were added.
    std::span<const double> curveXs(std::size_t c) const;
    std::span<const double> curveYs(std::size_t c) const;

private:
    struct Curve {
        SharedXs sharedXs;          // when the x values are shared
        std::vector<double> ownXs;  // otherwise
        std::vector<double> ys;
        std::span<const double> xs() const { return sharedXs ? std::span<const double>(*sharedXs) : ownXs; }
    };
    // Where a point of the merged list lives: curve in the upper half, index in the lower.
    using PointRef = std::uint64_t;

    Curve& startCurve(std::size_t count);
    const Curve& curveOf(PointRef point) const;
    std::size_t indexOf(PointRef point) const;
    void mergePending() const;
    void mergePoints(std::size_t c, std::size_t from) const;

    std::vector<Curve> curves_;
    std::size_t size_ = 0;
    // Merged list and how far it reaches: all curves before mergedCurves_, and mergedInLast_
    // points of curve mergedCurves_ (addPoint may lengthen a curve already merged).
    mutable std::vector<PointRef> order_;
    mutable std::size_t mergedCurves_ = 0;
    mutable std::size_t mergedInLast_ = 0;
};

}  // namespace gentrans
