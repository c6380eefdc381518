#pragma once

#include <qcustomplot.h>

#include <array>
#include <vector>

#include "core/ResultTable.h"
#include "ui/chart/DataBounds.h"
#include "ui/chart/ResultSeriesStyle.h"
#include "ui/chart/SeriesPoints.h"

class QPainter;

namespace gentrans {

// The result chart: 21 series of results against time (styles in resultSeriesStyles()), the
// foot text "time [s]", no title, a legend that starts hidden, both axes fitted to the points
// present after every change.
//
// Each series keeps its points in a SeriesPoints (merged by time, the list readers see) and
// draws every curve added by one PlotResultColumn call as a line of its own, so kept curves are
// never joined into a zigzag. Points with a non-finite time are kept in the list but not drawn;
// a non-finite value leaves a gap in its line.
//
// Operations never paint: they queue one repaint, done after the running handler returns.
// Series indices outside 0..20 and result columns outside the table raise std::out_of_range.
class ResultChart : public QCustomPlot {
    Q_OBJECT

public:
    explicit ResultChart(QWidget* parent = nullptr);

    int seriesCount() const { return ResultSeriesCount; }
    QString seriesTitle(int s) const;
    const SeriesPoints& seriesPoints(int s) const;

    // Empties every series, the comparison series included.
    void ClearAllSeries();
    // Empties series s (0..20).
    void ClearSeries(int s);
    // For each row of results, first to last, adds (column 0, column k) to series s as one new
    // curve. An empty table adds nothing.
    void PlotResultColumn(const ResultTable& results, int k, int s);

    void setLegendVisible(bool visible);
    bool legendVisible() const;

    QString footText() const;

    // The graphs that draw series s: one per curve, in the order the curves were added.
    // They are not listed in the legend; legendGraph(s) stands for the series there.
    int curveGraphCount(int s) const;
    QCPGraph* curveGraph(int s, int c) const;
    QCPGraph* legendGraph(int s) const;

    // Draws the whole chart, as on screen, into painter's device at (0, 0) with the given size
    // in device pixels (each at least 1). The widget itself is left as it was.
    void renderTo(QPainter& painter, int width, int height);

private:
    struct Series {
        SeriesPoints points;
        QCPGraph* legendEntry = nullptr;
        std::vector<QCPGraph*> curves;
        // Finite bounds of each drawn curve, so fitting the axes does not rescan the points.
        std::vector<DataBounds> keyBounds;
        std::vector<DataBounds> valueBounds;
    };

    Series& seriesAt(int s);
    const Series& seriesAt(int s) const;
    QCPGraph* makeCurveGraph(int s);
    void clearSeries(Series& series);
    void fitAxes();
    void changed();

    std::array<Series, ResultSeriesCount> series_;
    QCPTextElement* foot_ = nullptr;
};

}  // namespace gentrans
