#pragma once

#include <qcustomplot.h>

#include <array>

#include "charts/DataBounds.h"
#include "charts/SeriesPoints.h"
#include "model/InductanceCurves.h"

class QPainter;

namespace gentrans {

class LabelStepTicker;

// The inductance chart: title "Inductance for d and q axes /relative values/", series 0 "Ladr"
// (red line with red square markers) and series 1 "Laqr" (green line), both fed point by point.
// The left axis stays at 0..3 with a label every 0.1 until setLabelSteps changes the step; the
// bottom axis fits the points present after every change.
//
// Each series is one line through its points in list order (ordered by x, equal x in order of
// arrival, as SeriesPoints keeps them). Points with a non-finite x are kept but not drawn.
// Operations never paint: they queue one repaint. Series indices other than 0 and 1 raise
// std::out_of_range.
class InductanceChart : public QCustomPlot {
    Q_OBJECT

public:
    static constexpr int SeriesCount = 2;

    explicit InductanceChart(QWidget* parent = nullptr);

    int seriesCount() const { return SeriesCount; }
    QString seriesTitle(int s) const;
    QString titleText() const;
    const SeriesPoints& seriesPoints(int s) const;
    QCPGraph* seriesGraph(int s) const;

    void ClearSeries(int s);
    void ClearAllSeries();
    void addPoint(int s, double x, double y);

    // Desired label increments of the bottom and the left axis (see LabelStepTicker; a value
    // that is not positive means automatic).
    void setLabelSteps(double bottom, double left);
    double bottomLabelStep() const;
    double leftLabelStep() const;

    // Draws the whole chart, as on screen, into painter's device at (0, 0) with the given size
    // in device pixels (each at least 1). The widget itself is left as it was.
    void renderTo(QPainter& painter, int width, int height);

private:
    struct Series {
        SeriesPoints points;
        QCPGraph* graph = nullptr;
        DataBounds keys;
    };

    Series& seriesAt(int s);
    const Series& seriesAt(int s) const;
    void redraw(Series& series);
    void changed();

    std::array<Series, SeriesCount> series_;
    QCPTextElement* title_ = nullptr;
    QSharedPointer<LabelStepTicker> bottomTicker_;
    QSharedPointer<LabelStepTicker> leftTicker_;
};

// "Show Inductances" drawn: both series emptied, the label steps 0.1 (bottom) and 0.25 (left),
// then the "Ladr" points and the "Laqr" points in order of x.
void FillInductanceChart(InductanceChart& chart, const InductanceCurves& curves);

}  // namespace gentrans
