#include "charts/SeriesPoints.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <utility>

namespace gentrans {
namespace {

// Strict order of x values with NaN below every number; keeps the merge well defined.
bool xLess(double a, double b) {
    if (std::isnan(a)) {
        return !std::isnan(b);
    }
    if (std::isnan(b)) {
        return false;
    }
    return a < b;
}

constexpr std::size_t MaxCurvePoints = std::numeric_limits<std::uint32_t>::max();

void checkCapacity(std::size_t existing, std::size_t added) {
    if (added > MaxCurvePoints - existing) {
        throw std::length_error("too many points in one chart series");
    }
}

}  // namespace

void SeriesPoints::clear() {
    curves_.clear();
    curves_.shrink_to_fit();
    size_ = 0;
    order_.clear();
    order_.shrink_to_fit();
    mergedCurves_ = 0;
    mergedInLast_ = 0;
}

SeriesPoints::Curve& SeriesPoints::startCurve() {
    if (curves_.size() >= MaxCurvePoints) {
        throw std::length_error("too many curves in one chart series");
    }
    return curves_.emplace_back();
}

void SeriesPoints::appendCurve(const double* xs, const double* ys, std::size_t count, std::size_t stride) {
    if (count == 0) {
        return;
    }
    if (xs == nullptr || ys == nullptr) {
        throw std::invalid_argument("curve without point data");
    }
    checkCapacity(0, count);
    Curve& curve = startCurve();
    curve.ownXs.resize(count);
    curve.ownYs.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        curve.ownXs[i] = xs[i * stride];
        curve.ownYs[i] = ys[i * stride];
    }
    curve.viewOwnPoints();
    size_ += count;
}

void SeriesPoints::appendCurve(std::span<const double> xs, std::span<const double> ys,
                               std::shared_ptr<const void> owner) {
    const std::size_t count = std::min(xs.size(), ys.size());
    if (count == 0) {
        return;
    }
    checkCapacity(0, count);
    Curve& curve = startCurve();
    curve.owner = std::move(owner);
    curve.xs = xs.first(count);
    curve.ys = ys.first(count);
    size_ += count;
}

void SeriesPoints::addPoint(double x, double y) {
    if (curves_.empty()) {
        startCurve();
    }
    Curve& curve = curves_.back();
    checkCapacity(curve.ys.size(), 1);
    if (curve.xs.data() != curve.ownXs.data()) {
        // Viewed points stay as they are; this curve grows on a copy of its own.
        curve.ownXs.assign(curve.xs.begin(), curve.xs.end());
        curve.ownYs.assign(curve.ys.begin(), curve.ys.end());
        curve.owner.reset();
    }
    curve.ownXs.push_back(x);
    curve.ownYs.push_back(y);
    curve.viewOwnPoints();
    ++size_;
}

std::span<const double> SeriesPoints::curveXs(std::size_t c) const { return curves_[c].xs; }

std::span<const double> SeriesPoints::curveYs(std::size_t c) const { return curves_[c].ys; }

const SeriesPoints::Curve& SeriesPoints::curveOf(PointRef point) const {
    return curves_[static_cast<std::size_t>(point >> 32)];
}

std::size_t SeriesPoints::indexOf(PointRef point) const { return static_cast<std::size_t>(point & 0xffffffffu); }

double SeriesPoints::x(std::size_t i) const {
    mergePending();
    return curveOf(order_[i]).xs[indexOf(order_[i])];
}

double SeriesPoints::y(std::size_t i) const {
    mergePending();
    return curveOf(order_[i]).ys[indexOf(order_[i])];
}

void SeriesPoints::mergePending() const {
    if (order_.size() == size_) {
        return;
    }
    // Curve by curve in arrival order: the same list as inserting every point one by one.
    for (std::size_t c = mergedCurves_; c < curves_.size(); ++c) {
        mergePoints(c, c == mergedCurves_ ? mergedInLast_ : 0);
    }
    mergedCurves_ = curves_.size() - 1;
    mergedInLast_ = curves_.back().ys.size();
}

void SeriesPoints::mergePoints(std::size_t c, std::size_t from) const {
    // Inserting the points one by one after the last point with x <= their own gives a stable
    // sort of (old list, then new points in arrival order); the old list is sorted already.
    const std::span<const double> xs = curves_[c].xs;
    if (from >= xs.size()) {
        return;
    }
    std::vector<PointRef> added(xs.size() - from);
    const PointRef curveBits = static_cast<PointRef>(c) << 32;
    for (std::size_t i = from; i < xs.size(); ++i) {
        added[i - from] = curveBits | static_cast<PointRef>(i);
    }
    const auto byX = [this](PointRef a, PointRef b) {
        return xLess(curveOf(a).xs[indexOf(a)], curveOf(b).xs[indexOf(b)]);
    };
    if (!std::is_sorted(added.begin(), added.end(), byX)) {
        std::stable_sort(added.begin(), added.end(), byX);
    }
    if (order_.empty()) {
        order_ = std::move(added);
        return;
    }
    std::vector<PointRef> merged;
    merged.reserve(order_.size() + added.size());
    // std::merge takes from the first range on ties: old points stay before new ones of equal x.
    std::merge(order_.begin(), order_.end(), added.begin(), added.end(), std::back_inserter(merged), byX);
    order_ = std::move(merged);
}

}  // namespace gentrans
