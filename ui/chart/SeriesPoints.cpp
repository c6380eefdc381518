#include "ui/chart/SeriesPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace gentrans {
namespace {

// Strict order of x values with NaN below every number; keeps the merge well defined.
bool xLess(double a, double b)
{
    if (std::isnan(a)) {
        return !std::isnan(b);
    }
    if (std::isnan(b)) {
        return false;
    }
    return a < b;
}

constexpr std::size_t MaxPoints = std::numeric_limits<std::uint32_t>::max();

void checkCapacity(std::size_t existing, std::size_t added)
{
    if (added > MaxPoints - existing) {
        throw std::length_error("too many points in one chart series");
    }
}

}  // namespace

void SeriesPoints::clear()
{
    xs_.clear();
    ys_.clear();
    curveStarts_.clear();
    order_.clear();
    xs_.shrink_to_fit();
    ys_.shrink_to_fit();
    order_.shrink_to_fit();
}

void SeriesPoints::appendCurve(const double* xs, const double* ys, std::size_t count, std::size_t stride)
{
    if (count == 0) {
        return;
    }
    if (xs == nullptr || ys == nullptr) {
        throw std::invalid_argument("curve without point data");
    }
    checkCapacity(xs_.size(), count);
    const std::size_t start = xs_.size();
    xs_.reserve(start + count);
    ys_.reserve(start + count);
    for (std::size_t i = 0; i < count; ++i) {
        xs_.push_back(xs[i * stride]);
        ys_.push_back(ys[i * stride]);
    }
    curveStarts_.push_back(start);
    mergeNewestCurve(start);
}

void SeriesPoints::addPoint(double x, double y)
{
    checkCapacity(xs_.size(), 1);
    if (curveStarts_.empty()) {
        curveStarts_.push_back(0);
    }
    const auto index = static_cast<std::uint32_t>(xs_.size());
    xs_.push_back(x);
    ys_.push_back(y);
    // After every point whose x is <= x: the first point with a greater x.
    const auto at = std::upper_bound(order_.begin(), order_.end(), x,
                                     [this](double value, std::uint32_t i) { return xLess(value, xs_[i]); });
    order_.insert(at, index);
}

std::size_t SeriesPoints::curveEnd(std::size_t c) const
{
    return c + 1 < curveStarts_.size() ? curveStarts_[c + 1] : xs_.size();
}

std::span<const double> SeriesPoints::curveXs(std::size_t c) const
{
    return {xs_.data() + curveStarts_[c], curveEnd(c) - curveStarts_[c]};
}

std::span<const double> SeriesPoints::curveYs(std::size_t c) const
{
    return {ys_.data() + curveStarts_[c], curveEnd(c) - curveStarts_[c]};
}

void SeriesPoints::mergeNewestCurve(std::size_t start)
{
    // Inserting the points one by one after the last point with x <= their own gives a stable
    // sort of (old list, then new points in arrival order); the old list is sorted already.
    std::vector<std::uint32_t> added(xs_.size() - start);
    std::iota(added.begin(), added.end(), static_cast<std::uint32_t>(start));
    const auto byX = [this](std::uint32_t a, std::uint32_t b) { return xLess(xs_[a], xs_[b]); };
    if (!std::is_sorted(added.begin(), added.end(), byX)) {
        std::stable_sort(added.begin(), added.end(), byX);
    }
    if (order_.empty()) {
        order_ = std::move(added);
        return;
    }
    std::vector<std::uint32_t> merged;
    merged.reserve(order_.size() + added.size());
    // std::merge takes from the first range on ties: old points stay before new ones of equal x.
    std::merge(order_.begin(), order_.end(), added.begin(), added.end(), std::back_inserter(merged), byX);
    order_ = std::move(merged);
}

}  // namespace gentrans
