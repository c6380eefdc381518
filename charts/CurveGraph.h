#pragma once

#include <span>

#include "charts/ThinnedGraph.h"

namespace gentrans {

// A graph that draws a curve whose points are held elsewhere (a series' SeriesPoints), so the
// chart does not keep a second copy of every point. While it paints, the points in view are
// handed to the base class, which draws them exactly as if it held them; between paints its own
// data container stays empty, so read the points through the 1D-plottable interface
// (dataCount, dataMainKey, dataMainValue, findBegin, ...), never through data().
//
// The viewed keys must be finite and ascending (a run's time column); a value that is not
// finite is drawn as NaN, a gap in the line, and read as NaN. The viewed memory must outlive
// the view: clear it with an empty view or destroy the graph first.
class CurveGraph : public ThinnedGraph {
    Q_OBJECT
public:
    CurveGraph(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // keys and values are paired by index and must be equally long.
    void setView(std::span<const double> keys, std::span<const double> values);

    int dataCount() const override;
    double dataMainKey(int index) const override;
    double dataSortKey(int index) const override;
    double dataMainValue(int index) const override;
    QCPRange dataValueRange(int index) const override;
    QPointF dataPixelPosition(int index) const override;
    int findBegin(double sortKey, bool expandedRange = true) const override;
    int findEnd(double sortKey, bool expandedRange = true) const override;

protected:
    void draw(QCPPainter* painter) override;

private:
    // While painting, the container holds the points in view and answers for them itself.
    bool viewing() const { return !keys_.empty() && !painting_; }
    std::size_t firstFrom(double sortKey, bool expandedRange) const;
    std::size_t endFrom(double sortKey, bool expandedRange) const;

    std::span<const double> keys_;
    std::span<const double> values_;
    bool painting_ = false;
};

}  // namespace gentrans
