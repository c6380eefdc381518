#pragma once

#include <qcustomplot.h>

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "charts/DataBounds.h"
#include "charts/ResultSeriesStyle.h"
#include "charts/RunColumns.h"
#include "charts/SeriesPoints.h"
#include "core/ResultTable.h"

class QPainter;

namespace gentrans {

class CurveGraph;

// The result chart: 21 series of results against time (styles in resultSeriesStyles()), the
// time axis titled "time [s]", no title, a legend that starts hidden, the axes fitted to the
// points present after every change. Axis numbers have a decimal comma.
//
// Scales: when the drawn series differ in size by a factor of RightAxisRatio or more, those
// larger than the geometric mean of the largest and the smallest go on a right-hand axis with
// a scale of its own, so a speed of 314 does not flatten the currents. Each value axis is titled
// with the names of its drawn series and their units ("Id, Iq [rel.]; w [rad/s]").
//
// Legend: it lists the drawn curves only, each drawn as on the chart. A sweep's runs carry
// their change ("If, −25 %") and a shade and dash of their own; curves kept from an earlier
// command ("Show both curves") are drawn lighter and named ", earlier". It sits in the corner of
// the plot where it covers the fewest points, until the user drags it elsewhere.
//
// Each series keeps its points in a SeriesPoints (merged by time, the list readers see) and
// draws every curve added by one PlotResultColumn call as a line of its own, so kept curves are
// never joined into a zigzag. Points with a non-finite time are kept in the list but not drawn;
// a non-finite value leaves a gap in its line.
//
// Each point is stored once: a curve's graph draws from its series' SeriesPoints (CurveGraph),
// which views the run's columns (RunColumns) it was plotted from, shared with whoever else keeps
// them. A curve whose times are not finite and ascending is handed to its graph as a copy
// instead, as the graph must sort or skip its points.
//
// Operations never paint: they queue one repaint, done after the running handler returns.
// Series indices outside 0..20 and result columns outside the table raise std::out_of_range.
// Which run of a command a curve belongs to: caption names the sweep's change ("−25 %"), run
// is the sweep's run 0, 1, 2 (-1 for a single run).
struct CurveRun {
    QString caption;
    int run = -1;
};

class ResultChart : public QCustomPlot {
    Q_OBJECT

public:
    static constexpr double RightAxisRatio = 10.0;

    explicit ResultChart(QWidget* parent = nullptr);

    int seriesCount() const { return ResultSeriesCount; }
    QString seriesTitle(int s) const;
    const SeriesPoints& seriesPoints(int s) const;

    // Empties every series, the comparison series included.
    void ClearAllSeries();
    // Empties series s (0..20).
    void ClearSeries(int s);
    // For each row of results, first to last, adds (column 0, column k) to series s as one new
    // curve, named and shaded after run. An empty table adds nothing.
    void PlotResultColumn(const ResultTable& results, int k, int s, const CurveRun& run = {});
    // The same from a run's columns that others keep as well (column 0 the time, k any other
    // column of results): the curve draws from them.
    void PlotResultColumn(const std::shared_ptr<const RunColumns>& results, int k, int s, const CurveRun& run = {});
    // The curves now drawn become those of an earlier command: lighter, named ", earlier".
    void markCurvesEarlier();
    // The circuit's results: column 1 is a charge, column 2 a current (the axis titles' units).
    void setCircuitUnits(bool circuit);
    // Whether series s is drawn against the right-hand axis.
    bool onRightAxis(int s) const;

    // Reference curves (measured, or from another run) of series 0..19: one per series, drawn
    // only while the series is shown (its result box ticked), on the series' axis, in a colour
    // of their own (the series' opposite hue, dark), heavy and dashed above the runs, counted
    // when the axes are fitted and named "<title>, <caption>" in the legend. Emptying the series leaves its reference.
    // times must be ascending.
    void setReferenceCurve(int s, const std::vector<double>& times, const std::vector<double>& values,
                           const QString& caption);
    void clearReferenceCurves();
    void setSeriesShown(int s, bool shown);
    // The reference graph of series s, or nullptr; drawn or not as the series is shown.
    QCPGraph* referenceCurve(int s) const;

    void setLegendVisible(bool visible);
    bool legendVisible() const;

    // Advice about the drawn run (the step advice, say) in a band above the plot, never over a
    // curve, broken into lines that fit the chart's width; empty removes it. It stays until it
    // is replaced.
    void setNote(const QString& text);
    QString note() const;
    // The band that shows the note, or nullptr.
    QCPTextElement* noteElement() const { return note_; }

    QString footText() const;

    // The graphs that draw series s: one per curve, in the order the curves were added; the
    // legend lists them. legendGraph(s) keeps the series' own colour and title, undrawn.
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
        bool right = false;
        bool shown = false;
        QCPGraph* reference = nullptr;
        DataBounds referenceKeys;
        DataBounds referenceValues;
        bool referenceDrawn() const { return reference != nullptr && shown; }
    };

    // The times of the last curve, with what a view over them needs to know.
    struct Times {
        std::weak_ptr<const RunColumns> owner;
        std::span<const double> xs;
        bool viewable = false;  // finite and ascending
        DataBounds bounds;
    };

    Series& seriesAt(int s);
    const Times& timesOf(const std::shared_ptr<const RunColumns>& owner, std::span<const double> xs);
    void plotCurve(const std::shared_ptr<const RunColumns>& results, std::size_t x, std::size_t y, int s,
                   const CurveRun& run);
    const Series& seriesAt(int s) const;
    CurveGraph* makeCurveGraph(int s, const CurveRun& run);
    void chooseAxes();
    void clearSeries(Series& series);
    void fitAxes();
    void changed();

    std::array<Series, ResultSeriesCount> series_;
    Times times_;
    bool circuit_ = false;
    bool legendWanted_ = false;
    QCPTextElement* note_ = nullptr;
    QString noteText_;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace gentrans
