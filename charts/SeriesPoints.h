#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

namespace gentrans {

// The points of one chart series, each stored once:
//  - the curves as they were added, one per appendCurve call, in arrival order; the chart draws
//    each of them as a line of its own, straight from here. A curve holds a copy of its points,
//    or views points that others hold as well (a run's columns), keeping them alive.
//  - the merged list, ordered by x: a new point goes directly after the last point whose x is
//    less than or equal to its own, so points of equal x stay in order of arrival. This is the
//    list that readers of a series (export, tests) see through x(i) / y(i). It is formed on the
//    first read after a change, by merging each new curve into the list (linear when the curve
//    is ordered by x, as a run's time column always is; O(count log count) more otherwise), and
//    then kept until the next change. A chart that is only drawn never pays for it.
// A NaN x counts as less than every number (it cannot be placed by value, so it goes first).
//
// Memory: 16 bytes per copied point, none for a viewed one; the merged list 8 bytes per point
// once read. Limit: at most 2^32 - 1 points per curve; beyond that std::length_error.
// Reads are const but may form the merged list: one thread at a time.
class SeriesPoints {
public:
    void clear();

    // Adds count points (xs[i * stride], ys[i * stride]) as one new curve. stride is counted in
    // doubles, so a column of a row-major table can be passed without copying it twice. count == 0
    // adds nothing (no empty curve). xs and ys must reach count points when count > 0.
    void appendCurve(const double* xs, const double* ys, std::size_t count, std::size_t stride = 1);
    // Adds the points (xs[i], ys[i]) as one new curve without copying them; owner keeps them
    // alive as long as the curve needs them. The shorter span sets the count.
    void appendCurve(std::span<const double> xs, std::span<const double> ys, std::shared_ptr<const void> owner);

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
        std::shared_ptr<const void> owner;  // of the viewed points; none for a copy
        std::span<const double> xs;
        std::span<const double> ys;
        std::vector<double> ownXs;
        std::vector<double> ownYs;
        void viewOwnPoints() {
            xs = ownXs;
            ys = ownYs;
        }
    };
    // Growing curves_ moves curves; their spans into their own vectors must stay valid.
    static_assert(std::is_nothrow_move_constructible_v<Curve>);

    // Where a point of the merged list lives: curve in the upper half, index in the lower.
    using PointRef = std::uint64_t;

    Curve& startCurve();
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
