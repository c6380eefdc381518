/*
 * Turns columns of a run's results into drawn curves and keeps the legend, axis titles and scales
 * in step with them. A plot call checks its indices, appends the columns to the series' point
 * list, builds a graph that either views those points or gets a copy, and records the curve's
 * finite bounds. Adding, removing or hiding curves ends in changed(), which decides the legend's
 * visibility, assigns the value axes, refits the scales and queues a repaint. The vectors curves,
 * keyBounds and valueBounds of a series grow and are emptied together, so an index means the same
 * curve in each.
 */
#include "charts/ResultChart.h"
#include "model/ResultLayout.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include <QFontMetrics>
#include <QResizeEvent>

#include "charts/AxisFit.h"
#include "charts/ChartFont.h"
#include "charts/ChartInteraction.h"
#include "charts/ChartRender.h"
#include "charts/CommaLocale.h"
#include "charts/CurveData.h"
#include "charts/CurveGraph.h"
#include "charts/LegendDrag.h"
#include "charts/LegendPlacement.h"

namespace gentrans {
namespace {

// The layer does not exist until setReferenceCurve() first needs it.
const QString ReferenceLayer = QStringLiteral("references");

// A reference curve's colour: the opposite hue of its series', dark, so it is not taken for a run
// (black for a series without a hue).
QColor ReferenceColour(const QColor& series) {
    // hsvHue() gives -1 for greys and black, so that case must be caught before the arithmetic,
    // which would turn it into hue 179. A hue of 200 gives 380 % 360 = 20.
    const int hue = series.hsvHue();
    return hue < 0 ? QColor(Qt::black) : QColor::fromHsv((hue + 180) % 360, 255, 150);
}

// Legend entries need a marker large enough to show its colour.
constexpr int LegendMarkerPixels = 7;

// None leaves the switch and shares the final return, so every path yields a valid shape.
QCPScatterStyle::ScatterShape scatterShape(MarkerShape marker) {
    switch (marker) {
        case MarkerShape::Square:
            return QCPScatterStyle::ssSquare;
        case MarkerShape::Circle:
            return QCPScatterStyle::ssCircle;
        case MarkerShape::None:
            break;
    }
    return QCPScatterStyle::ssNone;
}

const QString EarlierSuffix = QStringLiteral(", earlier");

// Moves each channel the given share of its way to 255, rounded: 100 with share 0.45 gives 100 +
// 69.75, so 170. Share 0 keeps the colour and 1 gives white; the result is opaque whatever the
// alpha was.
QColor towardsWhite(const QColor& colour, double share) {
    const auto mix = [share](int c) { return static_cast<int>(c + (255 - c) * share + 0.5); };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

// The sweep's runs: the lower change dashed, the base as stored, the higher dash-dotted and
// lighter. A dark colour cannot get darker and stay told apart: its lower run is lighter too.
QColor runColour(const QColor& colour, int run) {
    // Lightness is the mean of the largest and smallest channel, so (0, 114, 178) has 89 and
    // counts as dark. For such a colour both outer runs go lighter, by 35 % and 65 %, which keeps
    // them apart from each other and from the base. Run 1 and the single run's -1 fall through to
    // the stored colour.
    const bool dark = colour.lightness() < 90;
    if (run == 0) return dark ? towardsWhite(colour, 0.35) : colour.darker(150);
    if (run == 2) return towardsWhite(colour, dark ? 0.65 : 0.45);
    return colour;
}

// Only runs 0 and 2 replace the stored dash; a dotted series is therefore dotted in its base or
// single run alone.
Qt::PenStyle runDash(Qt::PenStyle stored, int run) {
    if (run == 0) return Qt::DashLine;
    if (run == 2) return Qt::DashDotLine;
    return stored;
}

// A Points series gets markers and no line; every other kind gets a line and no markers, whatever
// marker its style names. Both outline and fill go through runColour(), so a sweep's markers are
// shaded like its lines.
void styleCurveGraph(QCPGraph& graph, const ResultSeriesStyle& style, int run) {
    graph.setAdaptiveSampling(true);
    graph.setAntialiasedScatters(false);
    const QColor pen = runColour(style.penColour, run);
    if (style.kind == SeriesKind::Points) {
        graph.setLineStyle(QCPGraph::lsNone);
        graph.setPen(QPen(pen));
        graph.setScatterStyle(QCPScatterStyle(scatterShape(style.marker), pen, runColour(style.markerFill, run),
                                              markerPixels(style.pointerSize)));
    } else {
        graph.setLineStyle(QCPGraph::lsLine);
        graph.setPen(QPen(QBrush(pen), style.penWidth, runDash(style.penStyle, run)));
        graph.setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    }
}

// A curve of an earlier command: the same dash, much lighter.
void fadeCurveGraph(QCPGraph& graph) {
    // The fade starts from the graph's present colour, not from the series style, so it adds up
    // over repeated calls: a channel of 100 becomes 193, then 230.
    QPen pen = graph.pen();
    pen.setColor(towardsWhite(pen.color(), 0.6));
    graph.setPen(pen);
    QCPScatterStyle scatter = graph.scatterStyle();
    if (!scatter.isNone()) {
        scatter.setPen(QPen(towardsWhite(scatter.pen().color(), 0.6)));
        scatter.setBrush(towardsWhite(scatter.brush().color(), 0.6));
        graph.setScatterStyle(scatter);
    }
    // markCurvesEarlier() visits all kept curves each time, the already faded ones too; the test
    // keeps the suffix from being appended twice.
    if (!graph.name().endsWith(EarlierSuffix)) graph.setName(graph.name() + EarlierSuffix);
}

// The largest absolute value within the bounds: -5 to 2 gives 5. Without any data the result is 0,
// which chooseAxes() takes as having no size to compare.
double magnitude(const std::vector<DataBounds>& bounds) {
    double largest = 0.0;
    for (const DataBounds& b : bounds) {
        if (!b.empty()) largest = std::max({largest, std::abs(b.lower), std::abs(b.upper)});
    }
    return largest;
}

// The legend shows the series colour, which for some series is not the drawing colour.
void styleLegendGraph(QCPGraph& graph, const ResultSeriesStyle& style) {
    graph.setName(QString::fromUtf8(style.title));
    if (style.kind == SeriesKind::Points) {
        graph.setLineStyle(QCPGraph::lsNone);
        graph.setScatterStyle(
            QCPScatterStyle(scatterShape(style.marker), QColor(Qt::black), style.colour, LegendMarkerPixels));
    } else {
        graph.setLineStyle(QCPGraph::lsLine);
        graph.setPen(QPen(QBrush(style.colour), style.penWidth, style.penStyle));
    }
}

// "Id, Iq [rel.]; w [rad/s]": the names in series order, each unit once after its names.
QString axisTitle(const QStringList& names, const QStringList& units) {
    // The two lists run in parallel and must be equally long.
    QStringList groups;
    QStringList group;
    for (qsizetype i = 0; i < names.size(); ++i) {
        group << names[i];
        // A group closes at the last name or when the next unit differs; testing for the last name
        // first keeps units[i + 1] inside the list. With Id, Iq, w and rel., rel., rad/s, the
        // groups close at i = 1 and i = 2. Only neighbours are merged, so a unit that returns
        // after another one is written again.
        if (i + 1 == names.size() || units[i + 1] != units[i]) {
            groups << group.join(QStringLiteral(", ")) +
                          (units[i].isEmpty() ? QString() : QStringLiteral(" [") + units[i] + QLatin1Char(']'));
            group.clear();
        }
    }
    return groups.join(QStringLiteral("; "));
}

}  // namespace

ResultChart::ResultChart(QWidget* parent) : QCustomPlot(parent) {
    setBackground(QBrush(Qt::white));
    setAutoAddPlottableToLegend(false);
    legend->setVisible(false);
    useChartFonts(*this);

    setLocale(CommaLocale());
    xAxis->setLabel(QStringLiteral("time [s]"));
    xAxis->setLabelFont(chartFont(FootTextPixels));
    xAxis->setLabelColor(Qt::black);
    yAxis->setLabelFont(chartFont(LabelTextPixels));
    yAxis2->setTickLabelFont(chartFont(LabelTextPixels));
    yAxis2->setLabelFont(chartFont(LabelTextPixels));

    for (int s = 0; s < ResultSeriesCount; ++s) {
        QCPGraph* entry = addGraph();
        styleLegendGraph(*entry, resultSeriesStyles()[static_cast<std::size_t>(s)]);
        series_[static_cast<std::size_t>(s)].legendEntry = entry;
    }
    // The callback lets the interaction refit the axes by the same rules as a change of curves;
    // fitAxes() itself does not queue a repaint.
    new ChartInteraction(*this, QStringLiteral("t"), QStringLiteral("s"), [this] { fitAxes(); });
    new LegendDrag(*this);
    new LegendPlacement(*this);
}

// The units appear only in the axis titles, which changed() rebuilds through chooseAxes(); an
// unchanged setting skips that work.
void ResultChart::setCircuitUnits(bool circuit) {
    if (circuit_ == circuit) return;
    circuit_ = circuit;
    changed();
}

// The range check that the methods taking a series index rely on, since the array access after it
// is unchecked.
ResultChart::Series& ResultChart::seriesAt(int s) {
    if (s < 0 || s >= ResultSeriesCount) {
        throw std::out_of_range("chart series index out of range: " + std::to_string(s));
    }
    return series_[static_cast<std::size_t>(s)];
}

// The cast selects the non-const overload, without which this would call itself forever. That
// overload modifies nothing, and the reference is handed out as const again.
const ResultChart::Series& ResultChart::seriesAt(int s) const { return const_cast<ResultChart*>(this)->seriesAt(s); }

QString ResultChart::seriesTitle(int s) const {
    // Called only for its exception, as the style lookup below does not check the index.
    seriesAt(s);
    return QString::fromUtf8(resultSeriesStyles()[static_cast<std::size_t>(s)].title);
}

const SeriesPoints& ResultChart::seriesPoints(int s) const { return seriesAt(s).points; }

// Uses the private clearSeries() so that the axes are refitted once at the end and not after each
// series.
void ResultChart::ClearAllSeries() {
    for (int s = 0; s < seriesCount(); ++s) {
        clearSeries(seriesAt(s));
    }
    changed();
}

void ResultChart::ClearSeries(int s) {
    clearSeries(seriesAt(s));
    changed();
}

// removeGraph() deletes each graph, so the pointers are dropped right after. The graphs go before
// the points because a viewing graph reads the memory the points refer to. The reference curve and
// the shown flag are left alone.
void ResultChart::clearSeries(Series& series) {
    for (QCPGraph* graph : series.curves) {
        removeGraph(graph);
    }
    series.curves.clear();
    series.keyBounds.clear();
    series.valueBounds.clear();
    series.points.clear();
}

// Indices are checked before the empty table is accepted, so a wrong s or k throws even when there
// is nothing to draw. The copy holds the time as column 0 and column k as column 1, hence the 0
// and 1 passed on to plotCurve().
void ResultChart::PlotResultColumn(const ResultTable& results, int k, int s, const CurveRun& run) {
    seriesAt(s);
    if (k < 0 || k >= ResultColumnCount) {
        throw std::out_of_range("result column out of range: " + std::to_string(k));
    }
    if (results.empty()) {
        return;
    }
    if (static_cast<std::size_t>(k) >= results.columnCount()) {
        throw std::out_of_range("result table has no column " + std::to_string(k));
    }
    // Only the two columns drawn: the table may change before the curve goes.
    plotCurve(
        std::make_shared<const RunColumns>(results, std::initializer_list<std::size_t>{0, static_cast<std::size_t>(k)}),
        0, 1, s, run);
}

void ResultChart::PlotResultColumn(const std::shared_ptr<const RunColumns>& results, int k, int s,
                                   const CurveRun& run) {
    seriesAt(s);
    // There is no fixed upper limit here: k may be any column the run holds, which is checked
    // below once the run is known to exist.
    if (k < 0) {
        throw std::out_of_range("result column out of range: " + std::to_string(k));
    }
    // A null pointer is treated like a run without rows and adds nothing.
    if (!results || results->rowCount() == 0) {
        return;
    }
    if (static_cast<std::size_t>(k) >= results->columnCount()) {
        throw std::out_of_range("result table has no column " + std::to_string(k));
    }
    plotCurve(results, 0, static_cast<std::size_t>(k), s, run);
}

// Both PlotResultColumn() overloads end here with a checked series, valid columns and at least one
// row.
void ResultChart::plotCurve(const std::shared_ptr<const RunColumns>& results, std::size_t x, std::size_t y, int s,
                            const CurveRun& run) {
    Series& series = seriesAt(s);
    // The run's pointer goes along with its columns, so that the points can keep the viewed memory
    // alive. The spans below are then read back from the points, for the curve just appended,
    // which is the last one.
    series.points.appendCurve(results->column(x), results->column(y), results);

    const std::size_t c = series.points.curveCount() - 1;
    const std::span<const double> xs = series.points.curveXs(c);
    const std::span<const double> ys = series.points.curveYs(c);
    // This refers to the member times_, which the next timesOf() call overwrites; it must not be
    // used beyond this curve.
    const Times& times = timesOf(results, xs);
    CurveGraph* graph = makeCurveGraph(s, run);
    series.curves.push_back(graph);
    // Finite, ascending times allow the graph to draw straight from the spans. Values may still be
    // non-finite, so they are filtered for the bounds: 1, NaN, 3 gives 1 to 3. Each branch pushes
    // exactly one entry to both bounds vectors, matching the graph pushed above.
    if (times.viewable) {
        graph->setView(xs, ys);
        DataBounds values;
        for (const double v : ys) {
            if (std::isfinite(v)) {
                values.include(v);
            }
        }
        series.keyBounds.push_back(times.bounds);
        series.valueBounds.push_back(values);
    } else {
        const CurveData curve = CurveData::fromPoints(xs, ys);
        curve.applyTo(*graph);
        series.keyBounds.push_back(curve.keys);
        series.valueBounds.push_back(curve.values);
    }
    changed();
}

// Scans the times of a curve for order and bounds, or returns the last scan when owner, address
// and length all match. Plotting ten columns of one shared run in a row thus scans its times once.
// The weak pointer lets the run be freed while its scan is still remembered.
const ResultChart::Times& ResultChart::timesOf(const std::shared_ptr<const RunColumns>& owner,
                                               std::span<const double> xs) {
    // The columns of one run share their times: look at them once. The owner must still be the
    // same object, or its memory could have gone to another run's.
    if (times_.owner.lock() == owner && times_.xs.data() == xs.data() && times_.xs.size() == xs.size()) {
        return times_;
    }
    Times times;
    times.owner = owner;
    times.xs = xs;
    times.viewable = true;
    for (std::size_t r = 0; r < xs.size(); ++r) {
        const double t = xs[r];
        // Equal neighbours are accepted: 0, 0.1, 0.1 can be viewed, while 0, 0.2, 0.1 cannot. The
        // loop goes on after a failure so that the bounds cover all finite times.
        if (!std::isfinite(t) || (r > 0 && t < xs[r - 1])) {
            times.viewable = false;
        }
        if (std::isfinite(t)) {
            times.bounds.include(t);
        }
    }
    times_ = times;
    return times_;
}

CurveGraph* ResultChart::makeCurveGraph(int s, const CurveRun& run) {
    // Owned by the plot, like the graphs addGraph() makes.
    auto* graph = new CurveGraph(xAxis, yAxis);
    // Series "If" with the caption "−25 %" becomes "If, −25 %"; a single run without a caption
    // keeps the plain title.
    graph->setName(run.caption.isEmpty() ? seriesTitle(s) : seriesTitle(s) + QStringLiteral(", ") + run.caption);
    styleCurveGraph(*graph, resultSeriesStyles()[static_cast<std::size_t>(s)], run.run);
    // Needed because automatic legend entries are turned off in the constructor.
    graph->addToLegend();
    return graph;
}

// Reference curves keep their look. Neither the bounds nor the number of legend entries changes,
// so a repaint is enough and changed() is not needed.
void ResultChart::markCurvesEarlier() {
    for (Series& series : series_) {
        for (QCPGraph* graph : series.curves) {
            fadeCurveGraph(*graph);
        }
    }
    replot(rpQueuedReplot);
}

bool ResultChart::onRightAxis(int s) const { return seriesAt(s).right; }

// Assigns each series to the left or right value axis by its size and titles both axes. With peaks
// of 2 and 314, 314 is at least 10 × 2, so the scales split at sqrt(628), about 25, and only the
// larger series goes right. It must run before the bounds are gathered, as they are sorted by the
// flag right.
void ResultChart::chooseAxes() {
    double largest = 0.0;
    double smallest = std::numeric_limits<double>::infinity();
    const auto seriesMagnitude = [](const Series& series) {
        double m = magnitude(series.valueBounds);
        if (series.referenceDrawn()) m = std::max(m, magnitude({series.referenceValues}));
        return m;
    };
    for (const Series& series : series_) {
        const double m = seriesMagnitude(series);
        // Series without data or with nothing but zeros are left out; a smallest size of 0 would
        // make any other series force a split.
        if (m > 0.0) {
            largest = std::max(largest, m);
            smallest = std::min(smallest, m);
        }
    }
    const bool split = largest > 0.0 && largest >= RightAxisRatio * smallest;
    const double divide = split ? std::sqrt(largest * smallest) : 0.0;
    QStringList names[2];
    QStringList units[2];
    for (int s = 0; s < ResultSeriesCount; ++s) {
        Series& series = series_[static_cast<std::size_t>(s)];
        // In a split the largest size always exceeds the geometric mean and the smallest never
        // does, so both axes have a series. Without a split everything returns to the left axis.
        series.right = split && seriesMagnitude(series) > divide;
        QCPAxis* axis = series.right ? yAxis2 : yAxis;
        for (QCPGraph* graph : series.curves) {
            if (graph->valueAxis() != axis) graph->setValueAxis(axis);
        }
        if (series.reference != nullptr && series.reference->valueAxis() != axis) series.reference->setValueAxis(axis);
        if (!series.curves.empty() || series.referenceDrawn()) {
            names[series.right ? 1 : 0] << seriesTitle(s);
            // The comparison series takes the unit of column 2, "rel." or, for circuit results,
            // "A", since its own entry in the unit table is empty.
            units[series.right ? 1 : 0] << ResultUnit(s == ComparisonSeries ? 2 : s, circuit_);
        }
    }
    yAxis->setLabel(axisTitle(names[0], units[0]));
    yAxis2->setVisible(split);
    yAxis2->setLabel(axisTitle(names[1], units[1]));
}

// Creates or replaces the reference of one series. The first test shuts out the comparison series
// and anything above it; a negative index is caught by seriesAt().
void ResultChart::setReferenceCurve(int s, const std::vector<double>& times, const std::vector<double>& values,
                                    const QString& caption) {
    if (s >= ComparisonSeries) throw std::out_of_range("chart series index out of range: " + std::to_string(s));
    Series& series = seriesAt(s);
    if (series.reference == nullptr) series.reference = addGraph();
    QCPGraph& graph = *series.reference;
    const ResultSeriesStyle& style = resultSeriesStyles()[static_cast<std::size_t>(s)];
    graph.setName(seriesTitle(s) + QStringLiteral(", ") + caption);
    // Its own colour, a heavier line and long dashes, above the runs: it must stand out against
    // a run that oscillates around it.
    QPen pen(QBrush(ReferenceColour(style.colour)), 2, Qt::CustomDashLine);
    // Dash lengths count in pen widths, so with width 2 the dashes are 10 pixels long and the gaps
    // 6.
    pen.setDashPattern({5, 3});
    graph.setPen(pen);
    if (layer(ReferenceLayer) == nullptr) addLayer(ReferenceLayer, layer(QStringLiteral("main")), limAbove);
    graph.setLayer(ReferenceLayer);
    graph.setLineStyle(QCPGraph::lsLine);
    graph.setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    // Lists of unequal length are cut to the shorter: five times and three values give three
    // points.
    const std::size_t n = std::min(times.size(), values.size());
    QVector<double> keys(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(n));
    QVector<double> points(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
    // The last argument states that the keys are already sorted, so the graph does not sort them;
    // this is why times must be ascending.
    graph.setData(keys, points, true);
    // The graph may be a reused one, so the old bounds are emptied first. A point then counts only
    // if both its time and its value are finite.
    series.referenceKeys = {};
    series.referenceValues = {};
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isfinite(times[i]) && std::isfinite(values[i])) {
            series.referenceKeys.include(times[i]);
            series.referenceValues.include(values[i]);
        }
    }
    // Applies the series' present state to the new reference, which stays hidden until the series
    // is shown, and finishes with changed().
    setSeriesShown(s, series.shown);
}

// The pointers are reset because removeGraph() deletes the graphs. The shown flags stay, so a
// later reference appears at once where its series is shown.
void ResultChart::clearReferenceCurves() {
    for (Series& series : series_) {
        if (series.reference != nullptr) removeGraph(series.reference);
        series.reference = nullptr;
        series.referenceKeys = {};
        series.referenceValues = {};
    }
    changed();
}

// Affects only the reference curve; the run curves stay visible. The flag is stored even without a
// reference, and a hidden one counts neither for the axis split nor for the fit, see
// referenceDrawn().
void ResultChart::setSeriesShown(int s, bool shown) {
    Series& series = seriesAt(s);
    series.shown = shown;
    if (series.reference != nullptr) {
        series.reference->setVisible(shown);
        if (shown)
            series.reference->addToLegend();
        else
            series.reference->removeFromLegend();
    }
    changed();
}

QCPGraph* ResultChart::referenceCurve(int s) const { return seriesAt(s).reference; }

void ResultChart::setLegendVisible(bool visible) {
    // Only the wish is stored, and legendVisible() returns it; the legend itself stays hidden
    // while it has no entries.
    legendWanted_ = visible;
    changed();
}

bool ResultChart::legendVisible() const { return legendWanted_; }

namespace {

// The text broken between words into lines no wider than width (a word wider stays whole).
QString WrappedToWidth(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The test for an empty line keeps a first word that is too wide from putting a blank line
        // before it. At width 100, two words of 60 each get a line of their own.
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines.join(QLatin1Char('\n'));
}

// Taken off on both sides: a chart 400 pixels wide wraps its note at 376.
constexpr int NoteSideMargin = 12;

}  // namespace

void ResultChart::setNote(const QString& text) {
    // The text is kept unwrapped, so that each resize can break it afresh and note() returns it as
    // given.
    noteText_ = text;
    if (text.isEmpty()) {
        if (note_ != nullptr) {
            // Removing the element deletes it but leaves its row empty; simplify() drops that row,
            // or each new note would add another.
            plotLayout()->remove(note_);
            plotLayout()->simplify();
            note_ = nullptr;
        }
    } else {
        if (note_ == nullptr) {
            // The new row moves the plot down by one and frees cell (0, 0) for the note.
            plotLayout()->insertRow(0);
            note_ = new QCPTextElement(this);
            note_->setFont(chartFont(LabelTextPixels));
            note_->setTextColor(QColor(136, 34, 85));
            note_->setTextFlags(Qt::AlignLeft | Qt::AlignVCenter);
            plotLayout()->addElement(0, 0, note_);
        }
        note_->setText(WrappedToWidth(text, note_->font(), std::max(1, width() - 2 * NoteSideMargin)));
    }
    replot(rpQueuedReplot);
}

void ResultChart::resizeEvent(QResizeEvent* event) {
    // The text is wrapped to the new width before the base class handles the resize, so that its
    // repaint already uses the new line breaks.
    if (note_ != nullptr)
        note_->setText(
            WrappedToWidth(noteText_, note_->font(), std::max(1, event->size().width() - 2 * NoteSideMargin)));
    QCustomPlot::resizeEvent(event);
}

QString ResultChart::note() const { return noteText_; }

QString ResultChart::footText() const { return xAxis->label(); }

int ResultChart::curveGraphCount(int s) const { return static_cast<int>(seriesAt(s).curves.size()); }

QCPGraph* ResultChart::curveGraph(int s, int c) const {
    const Series& series = seriesAt(s);
    if (c < 0 || static_cast<std::size_t>(c) >= series.curves.size()) {
        throw std::out_of_range("chart curve index out of range: " + std::to_string(c));
    }
    return series.curves[static_cast<std::size_t>(c)];
}

QCPGraph* ResultChart::legendGraph(int s) const { return seriesAt(s).legendEntry; }

// The run curves come from their stored bounds and a reference only while it is drawn. All series
// share the time axis, while their values go to the axis chooseAxes() has just picked.
void ResultChart::fitAxes() {
    chooseAxes();
    DataBounds keys;
    DataBounds values;
    DataBounds rightValues;
    for (const Series& series : series_) {
        for (const DataBounds& b : series.keyBounds) {
            keys.include(b);
        }
        for (const DataBounds& b : series.valueBounds) {
            (series.right ? rightValues : values).include(b);
        }
        if (series.referenceDrawn()) {
            keys.include(series.referenceKeys);
            (series.right ? rightValues : values).include(series.referenceValues);
        }
    }
    fitAxis(*xAxis, keys);
    fitAxis(*yAxis, values);
    fitAxis(*yAxis2, rightValues);
}

void ResultChart::changed() {
    // An empty legend would be a bare box over the plot (after a failed run, say).
    legend->setVisible(legendWanted_ && legend->itemCount() > 0);
    // Refitting happens at once on each call, but the repaint is queued, so clearing and
    // replotting several series in one handler paints once.
    fitAxes();
    replot(rpQueuedReplot);
}

void ResultChart::renderTo(QPainter& painter, int width, int height) { renderChart(*this, painter, width, height); }

}  // namespace gentrans
