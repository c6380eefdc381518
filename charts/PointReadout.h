#pragma once

#include <QPointF>
#include <QString>

#include <optional>

class QCPGraph;
class QCustomPlot;

namespace gentrans {

// The data point of a chart nearest to a pixel position, and its text, e.g.
// "If: t = 1,234 s, y = -0,5678" (comma decimal, 6 significant digits).
//
// Only visible graphs with data are searched, the legend stand-ins of the result chart have
// none. A point counts when it lies inside the plotting area and at most RadiusPixels from
// the position; between two points of a sparse line the readout therefore shows nothing.
// Graph keys must be ascending (as QCPGraph keeps them): each graph is searched outwards from
// the position's key by binary search, so a query costs the points within a few pixel columns,
// not the whole curve. Points are read through the graph's 1D-plottable interface, so graphs
// that draw points held elsewhere (CurveGraph) are searched as well.
class PointReadout {
public:
    static constexpr double RadiusPixels = 5.0;

    struct Point {
        const QCPGraph* graph = nullptr;
        double key = 0.0;
        double value = 0.0;
    };

    // keyName and keyUnit name the horizontal quantity ("t", "s"); an empty unit is left out.
    PointReadout(const QCustomPlot& plot, QString keyName, QString keyUnit);

    std::optional<Point> nearestAt(QPointF position) const;
    // Empty when no point is near.
    QString textAt(QPointF position) const;

private:
    const QCustomPlot& plot_;
    QString keyName_;
    QString keyUnit_;
};

}  // namespace gentrans
