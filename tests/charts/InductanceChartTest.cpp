/*
 * Checks the inductance chart's starting look, its point lists and its axis labelling. Points go
 * in through addPoint() and are then read back twice, from the chart's list and from the drawn
 * graph, which may differ when a point cannot be drawn. The bottom axis follows the points while
 * the left one stays at 0 to 3, and the label steps are checked through the ticks that each axis
 * would generate. Drawing anew means clearing first, as adding points alone extends the series.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>
#include <QPainter>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "charts/InductanceChart.h"
#include "charts/LabelStepTicker.h"

namespace gentrans {
namespace {

std::vector<double> ticksOn(QCPAxis& axis) {
    QVector<double> ticks;
    QVector<double> subTicks;
    QVector<QString> labels;
    // Asks the ticker directly for the axis's current range, so no painting is needed. Locale,
    // format and precision affect only the labels, which are dropped here.
    axis.ticker()->generate(axis.range(), QLocale::c(), QLatin1Char('g'), 6, ticks, &subTicks, &labels);
    return {ticks.begin(), ticks.end()};
}

// The drawing command's loop: x from 0 in steps of 0.05 while x <= 3.05.
void addCharacteristic(InductanceChart& chart, int s, double scale) {
    // Rounding builds up with each addition, and the 62nd x ends just below 3.05, so the loop
    // still takes it. Computing x as a product could change the count that the tests expect.
    for (double x = 0.0; x <= 3.05; x = x + 0.05) {
        chart.addPoint(s, x, scale * (2.0 - x / 2.0));
    }
}

class InductanceChartTest : public ::testing::Test {
protected:
    InductanceChart chart;
};

TEST_F(InductanceChartTest, StartsWithTitleTwoStyledSeriesAndAFixedLeftAxis) {
    EXPECT_EQ(chart.titleText(), QString("Inductance for d and q axes /relative values/"));
    ASSERT_EQ(chart.seriesCount(), 2);
    EXPECT_EQ(chart.seriesTitle(0), QString("Ladr"));
    EXPECT_EQ(chart.seriesTitle(1), QString("Laqr"));

    const QCPGraph& ladr = *chart.seriesGraph(0);
    EXPECT_EQ(ladr.pen().color(), QColor(255, 0, 0));
    EXPECT_EQ(ladr.lineStyle(), QCPGraph::lsLine);
    EXPECT_EQ(ladr.scatterStyle().shape(), QCPScatterStyle::ssSquare);
    EXPECT_EQ(ladr.scatterStyle().size(), 5.0);  // pointer size 2
    const QCPGraph& laqr = *chart.seriesGraph(1);
    EXPECT_EQ(laqr.pen().color(), QColor(0, 128, 0));
    EXPECT_EQ(laqr.lineStyle(), QCPGraph::lsLine);
    EXPECT_EQ(laqr.scatterStyle().shape(), QCPScatterStyle::ssNone);

    EXPECT_EQ(chart.yAxis->range(), QCPRange(0.0, 3.0));
    EXPECT_EQ(chart.leftLabelStep(), 0.1);
    // A step of 0 means that no fixed step is set; the axis then still gets ticks. The left step
    // of 0.1 gives 3 / 0.1 + 1 = 31 of them.
    EXPECT_EQ(chart.bottomLabelStep(), 0.0);
    EXPECT_EQ(ticksOn(*chart.yAxis).size(), 31u);
    // Both axes say what they carry.
    EXPECT_EQ(chart.xAxis->label(), "stator current of the axis Id, Iq [rel.]");
    EXPECT_EQ(chart.yAxis->label(), "inductance Ladr, Laqr [rel.]");
}

TEST_F(InductanceChartTest, DrawingTwiceAfterClearingGivesSixtyTwoPointsPerSeries) {
    for (int press = 0; press < 2; ++press) {
        chart.ClearAllSeries();
        // The bottom step comes first and the left step second. On the left, 3 / 0.25 + 1 gives
        // the 13 ticks expected below.
        chart.setLabelSteps(0.1, 0.25);
        addCharacteristic(chart, 0, 1.0);
        addCharacteristic(chart, 1, 0.9);
    }
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(chart.seriesPoints(s).size(), 62u);
        EXPECT_EQ(chart.seriesGraph(s)->data()->size(), 62);
    }
    EXPECT_DOUBLE_EQ(chart.xAxis->range().lower, 0.0);
    EXPECT_NEAR(chart.xAxis->range().upper, 3.05, 1e-9);
    EXPECT_EQ(chart.yAxis->range(), QCPRange(0.0, 3.0));  // the left axis never follows the points

    const std::vector<double> left = ticksOn(*chart.yAxis);
    ASSERT_EQ(left.size(), 13u);
    EXPECT_DOUBLE_EQ(left[1], 0.25);
    EXPECT_EQ(ticksOn(*chart.xAxis).size(), 31u);  // 0 to 3.0; the last x lies just below 3.05

    chart.ClearSeries(1);
    EXPECT_TRUE(chart.seriesPoints(1).empty());
    EXPECT_EQ(chart.seriesGraph(1)->data()->size(), 0);
    EXPECT_EQ(chart.seriesPoints(0).size(), 62u);
}

TEST_F(InductanceChartTest, PointArrivingOutOfOrderIsPlacedByXInListAndLine) {
    chart.addPoint(0, 0.0, 1.0);
    chart.addPoint(0, 2.0, 3.0);
    chart.addPoint(0, 1.0, 2.0);
    // A second point at x = 1.0 goes behind the earlier one, so equal x values keep their order of
    // arrival: 2.0, then 2.5.
    chart.addPoint(0, 1.0, 2.5);

    const SeriesPoints& points = chart.seriesPoints(0);
    const double ys[] = {1.0, 2.0, 2.5, 3.0};
    ASSERT_EQ(points.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(points.y(i), ys[i]);
        EXPECT_EQ(chart.seriesGraph(0)->data()->at(static_cast<int>(i))->value, ys[i]);
    }
}

TEST_F(InductanceChartTest, UnusableLabelStepsAndPointsNeitherHangNorThrow) {
    chart.addPoint(1, 0.0, 0.0);
    chart.addPoint(1, 1e6, 1.0);
    chart.addPoint(1, std::numeric_limits<double>::quiet_NaN(), 1.0);
    chart.addPoint(1, 5.0, std::numeric_limits<double>::infinity());
    // The list keeps all four points, but only one of the two non-finite ones is left out of the
    // line.
    EXPECT_EQ(chart.seriesPoints(1).size(), 4u);
    EXPECT_EQ(chart.seriesGraph(1)->data()->size(), 3);

    // On the left axis alone a step of 1e-9 would ask for three billion labels. The ticker has to
    // limit the number before it starts to build them.
    chart.setLabelSteps(1e-300, 1e-9);
    EXPECT_LE(ticksOn(*chart.xAxis).size(), LabelStepTicker::MaxLabels + 2);
    EXPECT_LE(ticksOn(*chart.yAxis).size(), LabelStepTicker::MaxLabels + 2);

    // Zero, negative and NaN steps are stored as 0, which brings back automatic ticks.
    for (const double step : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        chart.setLabelSteps(step, step);
        EXPECT_EQ(chart.bottomLabelStep(), 0.0);
        EXPECT_FALSE(ticksOn(*chart.yAxis).empty());
    }
    QImage image(200, 150, QImage::Format_ARGB32);
    QPainter painter(&image);
    // No pixels are checked; the painting only has to finish with the unusual points in place.
    chart.renderTo(painter, 200, 150);

    EXPECT_THROW(chart.addPoint(2, 0.0, 0.0), std::out_of_range);
    EXPECT_THROW(chart.ClearSeries(-1), std::out_of_range);
}

}  // namespace
}  // namespace gentrans
