#include "charts/CurveGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gentrans {
namespace {

double drawnValue(double value) { return std::isfinite(value) ? value : std::numeric_limits<double>::quiet_NaN(); }

// One buffer for every graph: graphs paint one after the other on the thread that owns the
// plot, and a full curve need not be allocated again for every graph of every paint.
QVector<QCPGraphData>& paintBuffer() {
    static QVector<QCPGraphData> buffer;
    return buffer;
}

// Gives the container back its empty state however the paint ends, so the buffer is not shared
// (and copied on the next write) and no paint leaves points behind.
class LentPoints {
public:
    LentPoints(QCPGraphDataContainer& container, const QVector<QCPGraphData>& points, bool& painting)
        : container_(container), painting_(painting) {
        container_.set(points, true);
        painting_ = true;
    }
    ~LentPoints() {
        painting_ = false;
        container_.set(QVector<QCPGraphData>(), true);
    }
    LentPoints(const LentPoints&) = delete;
    LentPoints& operator=(const LentPoints&) = delete;

private:
    QCPGraphDataContainer& container_;
    bool& painting_;
};

}  // namespace

CurveGraph::CurveGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : ThinnedGraph(keyAxis, valueAxis) {}

void CurveGraph::setView(std::span<const double> keys, std::span<const double> values) {
    const std::size_t count = std::min(keys.size(), values.size());
    keys_ = keys.first(count);
    values_ = values.first(count);
    mDataContainer->clear();
}

void CurveGraph::draw(QCPPainter* painter) {
    if (keys_.empty() || painting_ || !mKeyAxis) {
        QCPGraph::draw(painter);
        return;
    }
    // The points the base class would pick from the whole curve: from the last one before the
    // key range to the first one after it. Given only these it draws the same picture.
    const QCPRange range = mKeyAxis->range();
    const std::size_t first = firstFrom(range.lower, true);
    const std::size_t end = endFrom(range.upper, true);
    if (first >= end) {
        return;
    }
    QVector<QCPGraphData>& points = paintBuffer();
    points.resize(static_cast<qsizetype>(end - first));
    QCPGraphData* out = points.data();
    for (std::size_t i = first; i < end; ++i, ++out) {
        out->key = keys_[i];
        out->value = drawnValue(values_[i]);
    }
    const LentPoints lent(*mDataContainer, points, painting_);
    QCPGraph::draw(painter);
}

int CurveGraph::dataCount() const { return viewing() ? static_cast<int>(keys_.size()) : QCPGraph::dataCount(); }

double CurveGraph::dataMainKey(int index) const {
    return viewing() ? keys_[static_cast<std::size_t>(index)] : QCPGraph::dataMainKey(index);
}

double CurveGraph::dataSortKey(int index) const { return dataMainKey(index); }

double CurveGraph::dataMainValue(int index) const {
    return viewing() ? drawnValue(values_[static_cast<std::size_t>(index)]) : QCPGraph::dataMainValue(index);
}

QCPRange CurveGraph::dataValueRange(int index) const {
    if (!viewing()) {
        return QCPGraph::dataValueRange(index);
    }
    const double value = dataMainValue(index);
    return QCPRange(value, value);
}

QPointF CurveGraph::dataPixelPosition(int index) const {
    if (!viewing()) {
        return QCPGraph::dataPixelPosition(index);
    }
    return coordsToPixels(dataMainKey(index), dataMainValue(index));
}

int CurveGraph::findBegin(double sortKey, bool expandedRange) const {
    return viewing() ? static_cast<int>(firstFrom(sortKey, expandedRange))
                     : QCPGraph::findBegin(sortKey, expandedRange);
}

int CurveGraph::findEnd(double sortKey, bool expandedRange) const {
    return viewing() ? static_cast<int>(endFrom(sortKey, expandedRange)) : QCPGraph::findEnd(sortKey, expandedRange);
}

std::size_t CurveGraph::firstFrom(double sortKey, bool expandedRange) const {
    // As the data container finds it: the first key not below sortKey, or the one before.
    auto it = std::lower_bound(keys_.begin(), keys_.end(), sortKey);
    if (expandedRange && it != keys_.begin()) {
        --it;
    }
    return static_cast<std::size_t>(it - keys_.begin());
}

std::size_t CurveGraph::endFrom(double sortKey, bool expandedRange) const {
    // After the last key not above sortKey, or one further.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), sortKey);
    if (expandedRange && it != keys_.end()) {
        ++it;
    }
    return static_cast<std::size_t>(it - keys_.begin());
}

}  // namespace gentrans
