#pragma once

#include <qcustomplot.h>

#include <span>

#include "charts/DataBounds.h"

namespace gentrans {

// One curve in the form a QCPGraph draws, with the bounds the axes fit to.
// A point whose x is not finite cannot be placed and is left out; a y that is not finite
// becomes NaN, which the graph draws as a gap. Bounds cover finite values only.
struct CurveData {
    QVector<QCPGraphData> points;
    bool sorted = true;  // keys ascending, so the graph need not sort them
    DataBounds keys;
    DataBounds values;

    // xs and ys are paired by index; the shorter one sets the count.
    static CurveData fromPoints(std::span<const double> xs, std::span<const double> ys);
    // Hands the points to graph, without sorting them again when they are in order.
    void applyTo(QCPGraph& graph) const;
};

}  // namespace gentrans
