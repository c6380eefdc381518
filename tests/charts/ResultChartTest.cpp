/*
 * Checks the result chart from its series table through plotting, axes and legend to the note and
 * the reference curves. Most tests build a table with makeResults(), plot columns from it and read
 * the chart back in three ways: as the merged point list of a series, as the separate graph of
 * each curve, and through axis ranges, labels and legend entries. Series and columns share their
 * numbers, except that the comparison series has no column of its own. Ranges and labels are up to
 * date as soon as a plotting call returns, but positions of the legend and the note are valid only
 * after a replot.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "charts/LegendPlacement.h"
#include "charts/ResultChart.h"
#include "core/ResultTable.h"
#include "model/ResultLayout.h"

namespace gentrans {
namespace {

// Row r: time 0.1 * r, column c = offset + 10 * c + r.
ResultTable makeResults(std::size_t rows, double offset = 0.0) {
    ResultTable table(rows, ResultColumnCount);
    for (std::size_t r = 0; r < rows; ++r) {
        table(r, 0) = 0.1 * static_cast<double>(r);
        for (std::size_t c = 1; c < ResultColumnCount; ++c) {
            // With up to ten rows a value names its own cell: 52 is column 5, row 2. Beyond that,
            // neighbouring columns overlap.
            table(r, c) = offset + 10.0 * static_cast<double>(c) + static_cast<double>(r);
        }
    }
    return table;
}

// Goes through dataMainKey() and not through data(), because a graph that only views its points
// has an empty container of its own.
std::vector<double> keysOf(const QCPGraph& graph) {
    std::vector<double> keys;
    for (int i = 0; i < graph.dataCount(); ++i) {
        keys.push_back(graph.dataMainKey(i));
    }
    return keys;
}

struct ExpectedSeries {
    const char* title;
    SeriesKind kind;
    QColor colour;  // the legend's
    QColor drawn;   // line pen, or marker fill
    // Pen width and style are compared for the line kinds only, and marker for Points only; lines
    // are checked to have no marker at all.
    int penWidth;
    Qt::PenStyle penStyle;
    QCPScatterStyle::ScatterShape marker;
};

const QColor Vermillion(213, 94, 0), BluishGreen(0, 158, 115), Blue(0, 114, 178), Orange(230, 159, 0),
    SkyBlue(86, 180, 233), ReddishPurple(204, 121, 167), Gray(119, 119, 119), Teal(0, 128, 128), Indigo(51, 34, 136),
    Wine(136, 34, 85), Green(17, 119, 51), Olive(153, 153, 51), Rose(204, 102, 119), Cyan(68, 170, 153),
    Purple(170, 68, 153), Black(0, 0, 0);
constexpr auto Sq = QCPScatterStyle::ssSquare;
constexpr auto NoMarker = QCPScatterStyle::ssNone;
constexpr auto P = SeriesKind::Points;
constexpr auto F = SeriesKind::FastLine;

// The position in the table is the series number. The array takes its size from the chart's count,
// so an entry too many does not compile and a missing one leaves a null title.
const ExpectedSeries Expected[ResultSeriesCount] = {
    {"time", P, Vermillion, Vermillion, 1, Qt::SolidLine, Sq},
    {"Id", F, BluishGreen, BluishGreen, 1, Qt::SolidLine, NoMarker},
    {"If", F, Blue, Blue, 1, Qt::SolidLine, NoMarker},
    {"iD1", P, Orange, Orange, 1, Qt::SolidLine, Sq},
    {"iD2", P, SkyBlue, SkyBlue, 1, Qt::SolidLine, Sq},
    {"Iq", F, Orange, Orange, 1, Qt::SolidLine, NoMarker},
    {"iQ1", P, Gray, Gray, 1, Qt::SolidLine, Sq},
    {"iQ2", P, ReddishPurple, ReddishPurple, 1, Qt::SolidLine, Sq},
    {"iQ3", P, Teal, Teal, 1, Qt::SolidLine, Sq},
    {"w", F, Indigo, Indigo, 1, Qt::SolidLine, NoMarker},
    {"delta", F, Purple, Purple, 1, Qt::SolidLine, NoMarker},
    {"alfa", F, Green, Green, 1, Qt::SolidLine, NoMarker},
    {"beta", F, Olive, Olive, 1, Qt::SolidLine, NoMarker},
    {"Ud", F, Rose, Rose, 1, Qt::SolidLine, NoMarker},
    {"Uq", F, Black, Black, 1, Qt::SolidLine, NoMarker},
    {"U", F, Vermillion, Vermillion, 2, Qt::SolidLine, NoMarker},
    {"I", F, Cyan, Cyan, 1, Qt::SolidLine, NoMarker},
    {"P", F, Wine, Wine, 1, Qt::SolidLine, NoMarker},
    {"Te", P, ReddishPurple, ReddishPurple, 1, Qt::SolidLine, QCPScatterStyle::ssCircle},
    {"IU", F, Black, Black, 1, Qt::DotLine, NoMarker},
    {"for comparison", SeriesKind::Line, Black, Black, 1, Qt::SolidLine, NoMarker},
};

class ResultChartTest : public ::testing::Test {
protected:
    ResultChart chart;
};

TEST_F(ResultChartTest, SeriesTableTitlesKindsColoursAndDrawing) {
    // Fatal on purpose: the loop below indexes the expected table and the style table by series
    // number.
    ASSERT_EQ(chart.seriesCount(), ResultSeriesCount);
    const ResultTable results = makeResults(3);
    for (int s = 0; s < ResultSeriesCount; ++s) {
        SCOPED_TRACE(s);
        const ExpectedSeries& e = Expected[s];
        const ResultSeriesStyle& style = resultSeriesStyles()[static_cast<std::size_t>(s)];
        EXPECT_EQ(chart.seriesTitle(s), QString(e.title));
        // Only the series that stand for a result column must carry that column's name; the
        // comparison series comes after them.
        if (s < ResultColumnCount) {
            EXPECT_EQ(chart.seriesTitle(s).toStdString(), ResultColumnNames[static_cast<std::size_t>(s)]);
        }
        EXPECT_EQ(style.kind, e.kind);
        EXPECT_EQ(style.colour, e.colour);
        EXPECT_EQ(chart.legendGraph(s)->name(), QString(e.title));

        // The comparison series borrows column 2, since its own number lies past the last column.
        chart.PlotResultColumn(results, s == ComparisonSeries ? 2 : s, s);
        const QCPGraph& drawn = *chart.curveGraph(s, 0);
        if (e.kind == SeriesKind::Points) {
            EXPECT_EQ(drawn.lineStyle(), QCPGraph::lsNone);
            EXPECT_EQ(drawn.scatterStyle().shape(), e.marker);
            EXPECT_EQ(drawn.scatterStyle().brush().color(), e.drawn);
            EXPECT_LE(drawn.scatterStyle().size(), 4.0);  // pointer size 1: a dot of about 3 pixels
            EXPECT_EQ(chart.legendGraph(s)->scatterStyle().brush().color(), e.colour);
        } else {
            EXPECT_EQ(drawn.lineStyle(), QCPGraph::lsLine);
            EXPECT_EQ(drawn.scatterStyle().shape(), QCPScatterStyle::ssNone);
            EXPECT_EQ(drawn.pen().color(), e.drawn);
            EXPECT_EQ(drawn.pen().width(), e.penWidth);
            EXPECT_EQ(drawn.pen().style(), e.penStyle);
            EXPECT_EQ(chart.legendGraph(s)->pen().color(), e.colour);
        }
    }
}

TEST_F(ResultChartTest, StartsEmptyWithTimeAxisTitleHiddenLegendAndNoTitle) {
    for (int s = 0; s < chart.seriesCount(); ++s) {
        EXPECT_TRUE(chart.seriesPoints(s).empty());
        EXPECT_EQ(chart.curveGraphCount(s), 0);
    }
    EXPECT_EQ(chart.footText(), QString("time [s]"));
    EXPECT_EQ(chart.xAxis->label(), QString("time [s]"));
    EXPECT_FALSE(chart.legendVisible());
    EXPECT_EQ(chart.legend->itemCount(), 0);
    // Only the plot area: no title row.
    EXPECT_EQ(chart.plotLayout()->elementCount(), 1);
}

TEST_F(ResultChartTest, PlotResultColumnAddsTimeAgainstTheColumnAndFitsBothAxes) {
    // Column 5 holds 50, 51 and 52 at the times 0, 0.1 and 0.2, and the fitted ranges take those
    // ends without any margin.
    chart.PlotResultColumn(makeResults(3), 5, 5);

    const SeriesPoints& points = chart.seriesPoints(5);
    ASSERT_EQ(points.size(), 3u);
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_DOUBLE_EQ(points.x(r), 0.1 * static_cast<double>(r));
        EXPECT_EQ(points.y(r), 50.0 + static_cast<double>(r));
    }
    EXPECT_DOUBLE_EQ(chart.xAxis->range().lower, 0.0);
    EXPECT_DOUBLE_EQ(chart.xAxis->range().upper, 0.2);
    EXPECT_DOUBLE_EQ(chart.yAxis->range().lower, 50.0);
    EXPECT_DOUBLE_EQ(chart.yAxis->range().upper, 52.0);

    // Time against time: the diagonal.
    chart.PlotResultColumn(makeResults(3), 0, 0);
    EXPECT_EQ(chart.seriesPoints(0).y(2), chart.seriesPoints(0).x(2));
    EXPECT_DOUBLE_EQ(chart.yAxis->range().lower, 0.0);

    // An empty table adds neither points nor an empty curve, and it leaves the three points drawn
    // earlier alone.
    chart.PlotResultColumn(ResultTable(), 5, 5);
    EXPECT_EQ(chart.seriesPoints(5).size(), 3u);
    EXPECT_EQ(chart.curveGraphCount(5), 1);
}

// A run's columns kept elsewhere are drawn where they lie; a table is copied, as it may change.
TEST_F(ResultChartTest, CurvesDrawFromTheRunsColumnsWithoutCopies) {
    ResultTable table = makeResults(4);
    const auto run = std::make_shared<const RunColumns>(table);
    chart.PlotResultColumn(run, 1, 1);
    chart.PlotResultColumn(run, 5, 5);
    chart.PlotResultColumn(table, 7, 7);
    // Changing the source after plotting must not reach the chart: the copy still says 10 * 7 + 3
    // = 73.
    table(3, 7) = -1.0;

    // Equal addresses prove the sharing, since equal values would also be found in a copy. Both
    // curves use the one time column of the run.
    EXPECT_EQ(chart.seriesPoints(1).curveXs(0).data(), run->column(0).data());
    EXPECT_EQ(chart.seriesPoints(5).curveXs(0).data(), run->column(0).data());
    EXPECT_EQ(chart.seriesPoints(5).curveYs(0).data(), run->column(5).data());
    EXPECT_EQ(chart.seriesPoints(7).y(3), 73.0);
    EXPECT_EQ(chart.curveGraph(7, 0)->dataMainValue(3), 73.0);
    EXPECT_EQ(chart.curveGraph(5, 0)->dataMainValue(3), 53.0);

    // This run keeps only column 0, so asking it for column 1 fails, and it must do so before a
    // curve is added: the count of series 1 stays at one.
    EXPECT_THROW(
        chart.PlotResultColumn(std::make_shared<const RunColumns>(table, std::initializer_list<std::size_t>{0}), 1, 1),
        std::out_of_range);
    EXPECT_EQ(chart.curveGraphCount(1), 1);
}

TEST_F(ResultChartTest, EachCurveIsDrawnAsItsOwnLineWhileTheListMergesByTime) {
    // Two curves with the same times, 1000 apart. A single line through the merged list would jump
    // between 20 and 1020 at each time, which is why each curve needs a graph of its own.
    chart.PlotResultColumn(makeResults(3, 0.0), 2, ComparisonSeries);
    chart.PlotResultColumn(makeResults(3, 1000.0), 2, ComparisonSeries);

    ASSERT_EQ(chart.curveGraphCount(ComparisonSeries), 2);
    for (int c = 0; c < 2; ++c) {
        const QCPGraph& graph = *chart.curveGraph(ComparisonSeries, c);
        const std::vector<double> keys = keysOf(graph);
        EXPECT_EQ(keys.size(), 3u);
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        EXPECT_EQ(graph.dataMainValue(0), 1000.0 * c + 20.0);
    }
    const SeriesPoints& points = chart.seriesPoints(ComparisonSeries);
    ASSERT_EQ(points.size(), 6u);
    // At equal times the list keeps the order of plotting, so each value of the first curve is
    // followed by its partner from the second.
    const double values[] = {20, 1020, 21, 1021, 22, 1022};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(points.y(i), values[i]) << i;
    }
    // The legend lists what is drawn: each curve once.
    int curves = 0;
    for (int s = 0; s < ResultSeriesCount; ++s) {
        curves += chart.curveGraphCount(s);
    }
    EXPECT_EQ(chart.legend->itemCount(), curves);
}

TEST_F(ResultChartTest, ClearSeriesEmptiesOnlyThatSeriesAndClearAllEmptiesAll) {
    const ResultTable results = makeResults(4);
    chart.PlotResultColumn(results, 2, 2);
    chart.PlotResultColumn(results, 2, 2);
    chart.PlotResultColumn(results, 2, ComparisonSeries);
    chart.PlotResultColumn(results, 15, 15);
    // Series 2 has two curves, so clearing it must remove exactly two graphs and no legend entry
    // graph.
    const int graphsBefore = chart.graphCount();

    chart.ClearSeries(2);
    EXPECT_TRUE(chart.seriesPoints(2).empty());
    EXPECT_EQ(chart.curveGraphCount(2), 0);
    EXPECT_EQ(chart.graphCount(), graphsBefore - 2);
    EXPECT_EQ(chart.seriesPoints(ComparisonSeries).size(), 4u);
    EXPECT_EQ(chart.seriesPoints(15).size(), 4u);
    // The axes follow what is left.
    EXPECT_DOUBLE_EQ(chart.yAxis->range().upper, 153.0);

    chart.ClearAllSeries();
    for (int s = 0; s < chart.seriesCount(); ++s) {
        EXPECT_TRUE(chart.seriesPoints(s).empty()) << s;
    }
    EXPECT_EQ(chart.graphCount(), ResultSeriesCount);  // only the legend entries remain
}

TEST_F(ResultChartTest, LegendToggleListsTheDrawnCurvesAsDrawn) {
    const ResultTable results = makeResults(3);
    chart.PlotResultColumn(results, 15, 15);
    // The braces give a run's label and its number within a sweep. The label is added to the
    // series title in the legend, and the number sets shade and dash apart.
    chart.PlotResultColumn(results, 2, 2, {QString::fromUtf8("\u221225 %"), 0});
    chart.PlotResultColumn(results, 2, 2, {QStringLiteral("0 %"), 1});
    chart.setLegendVisible(true);
    EXPECT_TRUE(chart.legendVisible());
    ASSERT_EQ(chart.legend->itemCount(), 3);
    // The legend follows the order of plotting and not the series number, so U, series 15, comes
    // before the two If curves.
    const QString names[] = {"U", QString::fromUtf8("If, \u221225 %"), "If, 0 %"};
    const QCPGraph* drawn[] = {chart.curveGraph(15, 0), chart.curveGraph(2, 0), chart.curveGraph(2, 1)};
    for (int i = 0; i < 3; ++i) {
        auto* item = qobject_cast<QCPPlottableLegendItem*>(chart.legend->item(i));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->plottable(), drawn[i]);
        EXPECT_EQ(item->plottable()->name(), names[i]);
    }
    // The runs of a sweep differ in shade and dash.
    EXPECT_NE(drawn[1]->pen().color(), drawn[2]->pen().color());
    EXPECT_NE(drawn[1]->pen().style(), drawn[2]->pen().style());
    chart.setLegendVisible(false);
    EXPECT_FALSE(chart.legendVisible());
}

TEST_F(ResultChartTest, EarlierCurvesTurnLighterAndSayso) {
    const ResultTable results = makeResults(3);
    chart.PlotResultColumn(results, 2, 2);
    const QColor before = chart.curveGraph(2, 0)->pen().color();
    chart.markCurvesEarlier();
    // The second call must not append the suffix again.
    chart.markCurvesEarlier();  // a curve is earlier once
    EXPECT_EQ(chart.curveGraph(2, 0)->name(), "If, earlier");
    EXPECT_GT(chart.curveGraph(2, 0)->pen().color().lightness(), before.lightness());
}

TEST_F(ResultChartTest, LargeVariablesGoOnTheRightHandAxis) {
    // Column c holds about 10 c: IU (190) is more than ten times Id (10).
    const ResultTable results = makeResults(3);
    chart.PlotResultColumn(results, 1, 1);
    chart.PlotResultColumn(results, 2, 2);
    EXPECT_FALSE(chart.yAxis2->visible());
    chart.PlotResultColumn(results, 19, 19);
    // Each axis fits its own curves: the right one ends at 190 + 2, the left one at 20 + 2. On a
    // shared axis Id and If would lie almost flat at the bottom.
    EXPECT_TRUE(chart.onRightAxis(19));
    EXPECT_FALSE(chart.onRightAxis(1));
    EXPECT_FALSE(chart.onRightAxis(2));
    EXPECT_TRUE(chart.yAxis2->visible());
    EXPECT_EQ(chart.yAxis2->label(), "IU [rel.\u00b7s]");
    EXPECT_EQ(chart.yAxis->label(), "Id, If [rel.]");
    EXPECT_EQ(chart.curveGraph(19, 0)->valueAxis(), chart.yAxis2);
    EXPECT_DOUBLE_EQ(chart.yAxis2->range().upper, 192.0);
    EXPECT_DOUBLE_EQ(chart.yAxis->range().upper, 22.0);

    // The split is worked out again when a series goes. With the large one gone, the right axis
    // has nothing to carry and disappears.
    chart.ClearSeries(19);
    EXPECT_FALSE(chart.yAxis2->visible());
    EXPECT_FALSE(chart.onRightAxis(2));
}

TEST_F(ResultChartTest, AxisNumbersHaveADecimalComma) {
    chart.resize(913, 561);
    chart.PlotResultColumn(makeResults(3), 1, 1);  // time 0 to 0,2
    chart.replot();
    const QVector<QString> labels = chart.xAxis->tickVectorLabels();
    ASSERT_FALSE(labels.isEmpty());
    // One comma is enough, as a label such as 0 has no decimals; the check after it rules out a
    // point in each label.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QString& l) { return l.contains(','); }));
    EXPECT_TRUE(std::none_of(labels.begin(), labels.end(), [](const QString& l) { return l.contains('.'); }));
}

TEST_F(ResultChartTest, DraggingTheLegendMovesItAndNotTheCurves) {
    chart.resize(913, 561);
    chart.PlotResultColumn(makeResults(30), 2, 2);
    chart.setLegendVisible(true);
    // The legend gets its rectangle from the layout pass of a replot, so its place is read only
    // after one, here and after the drag.
    chart.replot();
    const QRect before = chart.legend->outerRect();
    const QCPRange keys = chart.xAxis->range();
    const QPoint grab = before.center();
    // The legend moves towards the half of the chart with room for it, so 400 pixels keep its
    // centre inside the width of 913 wherever it started.
    const QPoint shift(grab.x() < chart.width() / 2 ? 400 : -400, 0);
    const QPoint to = grab + shift;

    // The move carries no causing button but the held left one, and the release the reverse, as Qt
    // sends them for a real drag.
    QMouseEvent press(QEvent::MouseButtonPress, grab, chart.mapToGlobal(grab), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&chart, &press);
    QMouseEvent move(QEvent::MouseMove, to, chart.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&chart, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, chart.mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&chart, &release);
    chart.replot();

    EXPECT_EQ(chart.legend->outerRect().topLeft(), before.topLeft() + shift);
    // Where the user put it, it stays, whatever the curves do.
    chart.PlotResultColumn(makeResults(30), 4, 4);
    chart.replot();
    EXPECT_EQ(chart.legend->outerRect().topLeft(), before.topLeft() + shift);
    // The second curve covers the same times, 0 to 2.9, so the fitted key range must equal the one
    // read before the drag.
    EXPECT_EQ(chart.xAxis->range(), keys);
}

TEST_F(ResultChartTest, OperationsQueueOneRepaintInsteadOfPaintingAtOnce) {
    // The signal comes once per finished replot, so the counter tells how often the chart was
    // really painted.
    int replots = 0;
    QObject::connect(&chart, &QCustomPlot::afterReplot, [&replots] { ++replots; });
    const ResultTable results = makeResults(50);
    for (int k = 1; k < ResultColumnCount; ++k) {
        chart.PlotResultColumn(results, k, k);
    }
    chart.ClearSeries(3);
    chart.setLegendVisible(true);
    // Nothing has been painted after the 19 plots, the clearing and the legend change, as the
    // request waits in the event queue until processEvents() runs.
    EXPECT_EQ(replots, 0);

    QCoreApplication::processEvents();
    EXPECT_EQ(replots, 1);
}

TEST_F(ResultChartTest, BadIndicesThrowAndLeaveTheChartAsItWas) {
    const ResultTable results = makeResults(3);
    EXPECT_THROW(chart.PlotResultColumn(results, 1, 21), std::out_of_range);
    EXPECT_THROW(chart.PlotResultColumn(results, 1, -1), std::out_of_range);
    EXPECT_THROW(chart.PlotResultColumn(results, 20, 1), std::out_of_range);
    // Column 7 exists in the full layout but not in this table of five columns, so the index must
    // be checked against the table itself.
    EXPECT_THROW(chart.PlotResultColumn(ResultTable(3, 5), 7, 1), std::out_of_range);
    EXPECT_THROW(chart.ClearSeries(21), std::out_of_range);
    EXPECT_THROW(chart.seriesPoints(-1), std::out_of_range);
    // The rejected calls must not leave a half-added curve, so the arguments have to be checked
    // before the chart is changed.
    for (int s = 0; s < chart.seriesCount(); ++s) {
        EXPECT_TRUE(chart.seriesPoints(s).empty());
    }
}

TEST_F(ResultChartTest, NonFiniteValuesAreKeptButNeitherDrawnNorFittedTo) {
    ResultTable results = makeResults(4);
    results(1, 0) = std::numeric_limits<double>::quiet_NaN();
    results(2, 9) = std::numeric_limits<double>::infinity();
    chart.PlotResultColumn(results, 9, 9);

    EXPECT_EQ(chart.seriesPoints(9).size(), 4u);
    EXPECT_EQ(chart.curveGraph(9, 0)->dataCount(), 3);
    // Rows 0 and 3 alone make the range of 90 to 93: row 1 has no usable time and row 2 no finite
    // value.
    EXPECT_DOUBLE_EQ(chart.yAxis->range().lower, 90.0);
    EXPECT_DOUBLE_EQ(chart.yAxis->range().upper, 93.0);

    QImage image(300, 200, QImage::Format_ARGB32);
    QPainter painter(&image);
    chart.renderTo(painter, 300, 200);
}

TEST_F(ResultChartTest, RendersIntoAnyPainterAtTheGivenSize) {
    chart.PlotResultColumn(makeResults(20), 15, 15);

    const QRect viewport = chart.viewport();
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is read.
        QPainter painter(&image);
        chart.renderTo(painter, 200, 150);
    }
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white));  // chart background inside the size
    EXPECT_EQ(image.pixelColor(300, 250).alpha(), 0);        // nothing beyond it
    bool blue = false;
    for (int y = 0; y < 150 && !blue; ++y) {
        for (int x = 0; x < 200 && !blue; ++x) {
            // Takes only a pixel of exactly the U series' pen colour, so one blended with the
            // background by antialiasing does not count. Both loops stop at the first hit.
            blue = image.pixelColor(x, y) == Vermillion;
        }
    }
    EXPECT_TRUE(blue) << "the U curve is drawn";
    // Rendering at another size must leave the chart's own viewport as it was, or the widget on
    // screen would change with each export.
    EXPECT_EQ(chart.viewport(), viewport);

    QImage tiny(1, 1, QImage::Format_ARGB32);
    QPainter painter(&tiny);
    // A zero or negative size must be put up with; there is nothing to compare afterwards.
    chart.renderTo(painter, 0, -5);
}

TEST_F(ResultChartTest, RenderingDoesNotDependOnTheDeviceResolution) {
    chart.PlotResultColumn(makeResults(20), 15, 15);
    const auto render = [this](int dotsPerInch) {
        QImage image(320, 240, QImage::Format_ARGB32);
        // Images store dots per metre and an inch is 0.0254 m, so 96 dots per inch become 3780.
        image.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
        image.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
        image.fill(Qt::transparent);
        QPainter painter(&image);
        chart.renderTo(painter, 320, 240);
        // Ended by hand, so that no painter is still active on the image when it is returned.
        painter.end();
        return image;
    };
    const QImage screen = render(96);
    // Comparing images looks at their pixels and not at the stored resolution, so only a
    // difference in the drawing itself can fail here.
    EXPECT_EQ(render(192), screen);
    EXPECT_EQ(render(1440), screen);  // a metafile in twips
}

TEST_F(ResultChartTest, PaletteIsReadableOnWhiteWithoutYellow) {
    for (int s = 0; s < ResultSeriesCount; ++s) {
        SCOPED_TRACE(s);
        const QColor colour = resultSeriesStyles()[static_cast<std::size_t>(s)].colour;
        // Yellow, lime and white vanish on the white chart.
        EXPECT_LT(colour.lightness(), 180);
        // Yellow needs both red and green to be high. Orange, with red 230 but green 159, passes.
        EXPECT_FALSE(colour.red() > 200 && colour.green() > 200);
    }
}

TEST_F(ResultChartTest, ValueAxesAreTitledWithNamesAndUnits) {
    const ResultTable results = makeResults(3);
    chart.PlotResultColumn(results, 1, 1);
    chart.PlotResultColumn(results, 5, 5);
    // Names that share a unit are listed together before it, and a new unit starts a new group
    // after a semicolon.
    EXPECT_EQ(chart.yAxis->label(), "Id, Iq [rel.]");
    chart.PlotResultColumn(results, 10, 10);
    EXPECT_EQ(chart.yAxis->label(), "Id, Iq [rel.]; delta [rad]");
    // Switching the units relabels curves that are already drawn. Id then has a unit other than
    // Iq's, so their common group splits.
    chart.setCircuitUnits(true);
    EXPECT_EQ(chart.yAxis->label(), "Id [C]; Iq [rel.]; delta [rad]");
}

TEST(LegendPlacementTest, TheCornerCoveringFewestPointsWins) {
    const QRect area(0, 0, 100, 100);
    const QSize box(20, 20);
    const std::vector<QPointF> none;
    EXPECT_EQ(LeastCoveredCorner(area, box, none), Qt::AlignTop | Qt::AlignRight);  // a tie
    // Both points lie in the 20 by 20 box at the top right, so the next free corner wins. The last
    // case fills three corners and leaves only the bottom right.
    const std::vector<QPointF> topRight = {{95, 5}, {90, 10}};
    EXPECT_EQ(LeastCoveredCorner(area, box, topRight), Qt::AlignTop | Qt::AlignLeft);
    const std::vector<QPointF> topRow = {{95, 5}, {5, 5}, {5, 95}};
    EXPECT_EQ(LeastCoveredCorner(area, box, topRow), Qt::AlignBottom | Qt::AlignRight);
}

TEST_F(ResultChartTest, TheLegendGoesWhereItCoversNoCurveAndNeverShowsEmpty) {
    chart.resize(913, 561);
    chart.setLegendVisible(true);
    chart.replot();
    // legendVisible() reports what was asked for, while the legend's own flag tells whether it is
    // shown now; the two differ as long as no curve is drawn.
    EXPECT_TRUE(chart.legendVisible());
    EXPECT_FALSE(chart.legend->visible()) << "no curve, no empty box";

    // A rising line runs through the bottom left and the top right corners.
    chart.PlotResultColumn(makeResults(30), 2, 2);
    chart.replot();
    // The first replot lays out the legend with its new entry, and the position is read after a
    // second one. Top left and bottom right are both free here, and the test expects the top left.
    chart.replot();
    EXPECT_TRUE(chart.legend->visible());
    const QRect plot = chart.axisRect()->rect();
    const QRect legend = chart.legend->outerRect();
    EXPECT_LT(legend.center().x(), plot.center().x());
    EXPECT_LT(legend.center().y(), plot.center().y());
}

// The note stands above the plot, never over a curve, and is broken into lines that the chart
// shows whole at any width.
TEST_F(ResultChartTest, TheNoteStandsAboveThePlotInLinesThatFit) {
    const QString advice = QStringLiteral(
        "the step 1 ms does not resolve this model: its fastest mode decays at 1350 1/s, h |lambda| = 1,35 > 1,2; "
        "the step 0,5 ms would do");
    // The narrow width forces more line breaks than the wide one. The note is set anew after each
    // resize.
    for (const int width : {900, 400}) {
        chart.resize(width, 400);
        chart.setNote(advice);
        chart.replot();
        ASSERT_NE(chart.noteElement(), nullptr);
        EXPECT_EQ(chart.note(), advice);
        EXPECT_LE(chart.noteElement()->outerRect().bottom(), chart.axisRect()->outerRect().top()) << width;
        const QFontMetrics metrics(chart.noteElement()->font());
        // Each line is measured in the note's own font, since another font would give other
        // widths.
        for (const QString& line : chart.noteElement()->text().split(QLatin1Char('\n')))
            EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
        // Joining the lines with spaces must give the text back, so breaks may only replace spaces
        // and no word may be cut or lost. note() returns the unbroken text.
        EXPECT_EQ(chart.noteElement()->text().split(QLatin1Char('\n')).join(QLatin1Char(' ')), advice);
    }
    chart.setNote(QString());
    EXPECT_EQ(chart.noteElement(), nullptr);
    EXPECT_TRUE(chart.note().isEmpty());
    EXPECT_EQ(chart.plotLayout()->rowCount(), 1) << "the band goes with the note";
}

TEST_F(ResultChartTest, ReferenceCurvesShowOnlyForShownSeriesOnTheirAxisAndInTheFit) {
    const ResultTable results = makeResults(3);
    chart.setSeriesShown(1, true);
    chart.setSeriesShown(19, true);
    chart.PlotResultColumn(results, 1, 1);
    chart.PlotResultColumn(results, 19, 19);
    // The references reach beyond the runs on purpose: to 0.3 against 0.2 in time, to 40 against
    // 12 for Id and to 400 against 192 for IU. A fit that ignored them would fail the range checks
    // below.
    const std::vector<double> times = {0.0, 0.1, 0.2, 0.3};
    chart.setReferenceCurve(1, times, {10, 11, 40, 13}, "measured");
    chart.setReferenceCurve(19, times, {190, 191, 192, 400}, "measured");
    // The curve is kept although its series is hidden, so that showing the series later reveals it
    // without setting the data again.
    chart.setReferenceCurve(9, times, {1, 2, 3, 4}, "measured");  // w is not shown

    ASSERT_NE(chart.referenceCurve(1), nullptr);
    EXPECT_EQ(chart.referenceCurve(1)->name(), "Id, measured");
    EXPECT_TRUE(chart.referenceCurve(1)->visible());
    EXPECT_FALSE(chart.referenceCurve(9)->visible());
    EXPECT_EQ(chart.referenceCurve(19)->valueAxis(), chart.yAxis2);
    EXPECT_EQ(chart.referenceCurve(1)->valueAxis(), chart.yAxis);
    // A look of its own, drawn over the run it is compared with.
    const QPen run = chart.curveGraph(1, 0)->pen();
    const QPen reference = chart.referenceCurve(1)->pen();
    EXPECT_NE(reference.color(), run.color());
    EXPECT_NE(reference.color(), chart.legendGraph(1)->pen().color());
    EXPECT_GT(reference.widthF(), run.widthF());
    EXPECT_NE(reference.style(), Qt::SolidLine);
    // A layer with a higher index is painted later and so lies on top.
    EXPECT_GT(chart.referenceCurve(1)->layer()->index(), chart.curveGraph(1, 0)->layer()->index());
    // Their points are inside the fitted ranges.
    EXPECT_GE(chart.yAxis->range().upper, 40.0);
    EXPECT_GE(chart.yAxis2->range().upper, 400.0);
    EXPECT_GE(chart.xAxis->range().upper, 0.3);
    chart.setLegendVisible(true);
    // The reference of series 9 exists but is not shown, so it has no entry.
    EXPECT_EQ(chart.legend->itemCount(), 4);  // two curves, two references

    chart.setSeriesShown(9, true);
    EXPECT_TRUE(chart.referenceCurve(9)->visible());
    chart.setSeriesShown(19, false);
    // With series 19 hidden and cleared, neither its run near 190 nor its reference up to 400 may
    // stretch the left axis.
    chart.ClearSeries(19);
    EXPECT_FALSE(chart.referenceCurve(19)->visible());
    EXPECT_LT(chart.yAxis->range().upper, 100.0) << "the hidden reference no longer fits the axis";

    // Emptying the chart for a new run keeps the references; removing them takes them all.
    chart.ClearAllSeries();
    EXPECT_NE(chart.referenceCurve(1), nullptr);
    const int graphs = chart.graphCount();
    chart.clearReferenceCurves();
    EXPECT_EQ(chart.referenceCurve(1), nullptr);
    // All three references go, the one of the cleared series 19 included.
    EXPECT_EQ(chart.graphCount(), graphs - 3);
}

}  // namespace
}  // namespace gentrans
