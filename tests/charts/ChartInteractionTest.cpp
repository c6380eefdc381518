/*
 * Sends synthetic wheel, mouse and tooltip events to the charts and checks the resulting axis
 * ranges, drawing flags and readout texts. A chart is filled first and then laid out, because the
 * gestures and expectations work in widget pixels that only a laid-out chart can convert. Events
 * go through QApplication::sendEvent(), which returns after the event was handled, so a check can
 * follow its gesture at once. The typed fixture runs the same gestures on both chart classes
 * against the ranges it saved before them. The readout tests ask for text at pixels near known
 * points, and the last test compares the nearest-point search with a plain scan.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <optional>
#include <random>
#include <stdexcept>
#include <type_traits>

#include "charts/ChartInteraction.h"
#include "charts/InductanceChart.h"
#include "charts/PointReadout.h"
#include "charts/ResultChart.h"
#include "core/ResultTable.h"
#include "model/ResultLayout.h"

namespace gentrans {
namespace {

struct Ranges {
    QCPRange x;
    QCPRange y;
};

Ranges rangesOf(const QCustomPlot& chart) { return {chart.xAxis->range(), chart.yAxis->range()}; }

// QCPRange compares both bounds exactly, so a view passes only if the stored bounds were put back;
// zooming out by the inverse factor could miss by a rounding error.
void expectRanges(const QCustomPlot& chart, const Ranges& expected) {
    EXPECT_EQ(chart.xAxis->range(), expected.x);
    EXPECT_EQ(chart.yAxis->range(), expected.y);
}

// Laid out at the window's size, so pixel positions mean what they do on screen.
void layOut(QCustomPlot& chart) {
    chart.resize(913, 561);
    // A hidden widget gets its resize event when it is shown, and replot() runs the layout pass.
    // Both must come before a test asks for the axis rect or converts between pixels and
    // coordinates.
    chart.show();
    chart.replot();
}

QPoint plotCentre(const QCustomPlot& chart) { return chart.axisRect()->rect().center(); }

// Converts with the left axis, so the result is right only for curves drawn against yAxis. Pixel y
// grows downwards while values grow upwards.
QPointF pixelOf(const QCustomPlot& chart, double x, double y) {
    return {chart.xAxis->coordToPixel(x), chart.yAxis->coordToPixel(y)};
}

// The angle is in eighths of a degree, as Qt counts it, so 120 is one notch of an ordinary wheel
// and a positive angle turns away from the user.
void wheel(QWidget& chart, QPoint at, int angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWheelEvent event(at, chart.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&chart, &event);
}

void mouse(QWidget& chart, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Qt reports no causing button for a move; what is held down travels in buttons instead. On a
    // release the caller passes NoButton there, since the left button is already up.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, chart.mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(&chart, &event);
}

void drag(QWidget& chart, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    mouse(chart, QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
    // The stop halfway gives the handler two moves, so it has to cope with a drag that has already
    // begun and not only with one jump from press to release.
    mouse(chart, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, modifiers);
    mouse(chart, QEvent::MouseMove, to, Qt::LeftButton, modifiers);
    mouse(chart, QEvent::MouseButtonRelease, to, Qt::NoButton, modifiers);
}

// Sent events bypass Qt's own double-click detection, so the whole sequence that a real double
// click produces is spelled out, including the first plain click.
void doubleClick(QWidget& chart, QPoint at) {
    mouse(chart, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(chart, QEvent::MouseButtonRelease, at, Qt::NoButton);
    mouse(chart, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    mouse(chart, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// Finds the readout through the chart's child objects, which needs no accessor on the chart. The
// exception makes a chart without an interaction fail its test instead of dereferencing null.
const PointReadout& readoutOf(const QCustomPlot& chart) {
    const auto* interaction = chart.findChild<ChartInteraction*>();
    if (interaction == nullptr) {
        throw std::logic_error("chart has no interaction");
    }
    return interaction->readout();
}

// Rows (t, Id, If, ...): If passes through (1.2345678, -0.56781234); Id lies 20 above If.
ResultTable knownResults() {
    const double times[] = {0.0, 0.4, 1.2345678, 2.0};
    const double field[] = {-50.0, 0.25, -0.56781234, 50.0};
    ResultTable table(4, ResultColumnCount);
    for (std::size_t r = 0; r < 4; ++r) {
        table(r, 0) = times[r];
        for (std::size_t c = 1; c < ResultColumnCount; ++c) {
            // Row 2 gives column 1 the value -0.56781234 + 20 = 19.43218766, which the readout
            // test expects as 19,4322. The other value columns all carry the plain field value.
            table(r, c) = field[r] + (c == 1 ? 20.0 : 0.0);
        }
    }
    return table;
}

// Adds to what the chart already shows. A caller that wants to replace the data has to clear the
// series first.
void fillResultChart(ResultChart& chart) {
    const ResultTable table = knownResults();
    chart.PlotResultColumn(table, 1, 1);
    chart.PlotResultColumn(table, 2, 2);
}

// Clears first, so it can be called again to stand for a fresh drawing of the same data.
void addInductances(InductanceChart& chart) {
    chart.ClearAllSeries();
    for (double x = 0.0; x <= 3.05; x = x + 0.05) {
        chart.addPoint(0, x, 2.48 * (0.506 + 1.0 / (2.001 + x)));
        chart.addPoint(1, x, 2.0 - x / 2.0);
    }
}

// The same gestures on both charts, from their automatic view.
template <typename Chart>
class GestureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each filler accepts one chart class only, and if constexpr keeps the call for the other
        // class from being compiled.
        if constexpr (std::is_same_v<Chart, ResultChart>) {
            fillResultChart(chart);
        } else {
            addInductances(chart);
        }
        layOut(chart);
        // Taken after the layout and before the first gesture; the tests compare against it as the
        // view to return to.
        automatic = rangesOf(chart);
    }

    Chart chart;
    Ranges automatic;
};

using Charts = ::testing::Types<ResultChart, InductanceChart>;
TYPED_TEST_SUITE(GestureTest, Charts);

// A zoom must scale the chosen axes by the squared factor, leave the other axis alone and keep the
// value under the cursor in place. The double click ending each case restores the starting view
// for the next one.
TYPED_TEST(GestureTest, WheelZoomsAboutTheCursorOnTheAxesOfItsModifierAndDoubleClickComesBack) {
    struct Case {
        Qt::KeyboardModifiers modifiers;
        bool x;
        bool y;
    };
    const Case cases[] = {
        {Qt::NoModifier, true, true},
        {Qt::ControlModifier, true, false},
        {Qt::ShiftModifier, false, true},
    };
    QCustomPlot& plot = this->chart;
    // The cursor is kept off the centre on both axes, because zooming about the centre would look
    // the same as zooming about a cursor placed there.
    const QPoint at = plotCentre(plot) + QPoint(-120, 70);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.modifiers));
        const double underX = plot.xAxis->pixelToCoord(at.x());
        const double underY = plot.yAxis->pixelToCoord(at.y());
        wheel(plot, at, 2 * 120, c.modifiers);  // two notches towards the user: zoom in

        const double scale = ChartInteraction::WheelZoomFactor * ChartInteraction::WheelZoomFactor;
        const Ranges zoomed = rangesOf(plot);
        EXPECT_NEAR(zoomed.x.size(), this->automatic.x.size() * (c.x ? scale : 1.0), 1e-12);
        EXPECT_NEAR(zoomed.y.size(), this->automatic.y.size() * (c.y ? scale : 1.0), 1e-12);
        EXPECT_NEAR(plot.xAxis->pixelToCoord(at.x()), underX, 1e-12);
        EXPECT_NEAR(plot.yAxis->pixelToCoord(at.y()), underY, 1e-12);

        doubleClick(plot, at);
        expectRanges(plot, this->automatic);
    }
}

TYPED_TEST(GestureTest, DragPansByThePixelsMovedAndAClickMovesNothing) {
    QCustomPlot& plot = this->chart;
    int pressesSeen = 0;
    int releasesSeen = 0;
    // Counting the plot's own signals shows that the interaction passes presses and releases on
    // instead of swallowing them.
    QObject::connect(&plot, &QCustomPlot::mousePress, [&pressesSeen] { ++pressesSeen; });
    QObject::connect(&plot, &QCustomPlot::mouseRelease, [&releasesSeen] { ++releasesSeen; });

    const QPoint from = plotCentre(plot);
    mouse(plot, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(plot, QEvent::MouseMove, from + QPoint(1, 0), Qt::LeftButton);  // within the drag distance
    mouse(plot, QEvent::MouseButtonRelease, from + QPoint(1, 0), Qt::NoButton);
    expectRanges(plot, this->automatic);
    EXPECT_EQ(pressesSeen, 1);  // the plot itself still gets the click
    EXPECT_EQ(releasesSeen, 1);

    // The values grabbed at the start must lie under the end point afterwards. This checks
    // direction and distance together, whereas an unchanged range size would hold for a shift of
    // any length.
    const double grabbedX = plot.xAxis->pixelToCoord(from.x());
    const double grabbedY = plot.yAxis->pixelToCoord(from.y());
    const QPoint to = from + QPoint(150, -60);
    drag(plot, from, to);
    EXPECT_NEAR(plot.xAxis->range().size(), this->automatic.x.size(), 1e-12);
    EXPECT_NEAR(plot.yAxis->range().size(), this->automatic.y.size(), 1e-12);
    EXPECT_NEAR(plot.xAxis->pixelToCoord(to.x()), grabbedX, 1e-12);
    EXPECT_NEAR(plot.yAxis->pixelToCoord(to.y()), grabbedY, 1e-12);

    doubleClick(plot, to);
    expectRanges(plot, this->automatic);
}

TYPED_TEST(GestureTest, CurvesLoseAntialiasingOnlyWhilePanning) {
    QCustomPlot& plot = this->chart;
    const QPoint from = plotCentre(plot);
    mouse(plot, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(plot, QEvent::MouseMove, from + QPoint(40, 10), Qt::LeftButton);
    // Checked between the move and the release, the only moment at which a pan is under way.
    EXPECT_TRUE(plot.notAntialiasedElements().testFlag(QCP::aePlottables));
    mouse(plot, QEvent::MouseButtonRelease, from + QPoint(40, 10), Qt::NoButton);
    EXPECT_FALSE(plot.notAntialiasedElements().testFlag(QCP::aePlottables));

    drag(plot, from, from + QPoint(40, 40), Qt::ControlModifier);  // a rubber band changes nothing
    EXPECT_FALSE(plot.notAntialiasedElements().testFlag(QCP::aePlottables));
}

TYPED_TEST(GestureTest, CtrlDragZoomsToTheBandUnlessItIsTooThin) {
    QCustomPlot& plot = this->chart;
    const QPoint a = plotCentre(plot) + QPoint(-200, -100);
    // The band is 300 pixels wide but one pixel short of the minimum height, so being too thin in
    // one direction is enough to reject it.
    const QPoint thin = a + QPoint(300, ChartInteraction::MinBandPixels - 1);
    drag(plot, a, thin, Qt::ControlModifier);
    expectRanges(plot, this->automatic);

    const QPoint b = a + QPoint(300, 150);
    // The corners are converted before the drag, since the same pixels mean other coordinates once
    // the zoom has happened. Point b lies lower on the screen and therefore gives the lower value
    // bound.
    const QCPRange x(plot.xAxis->pixelToCoord(a.x()), plot.xAxis->pixelToCoord(b.x()));
    const QCPRange y(plot.yAxis->pixelToCoord(b.y()), plot.yAxis->pixelToCoord(a.y()));
    drag(plot, a, b, Qt::ControlModifier);
    expectRanges(plot, {x, y});
}

TEST(ChartInteraction, NewDataAfterTheUserMovedTheViewBringsBackTheAutomaticView) {
    ResultChart result;
    fillResultChart(result);
    layOut(result);
    const Ranges fitted = rangesOf(result);
    wheel(result, plotCentre(result), 3 * 120);
    drag(result, plotCentre(result), plotCentre(result) + QPoint(40, 40));
    result.ClearAllSeries();
    // The same data comes back, so the fitted ranges must match the first fit exactly if nothing
    // of the zoom and the pan survives.
    fillResultChart(result);
    expectRanges(result, fitted);

    // The re-fit moves only the bottom axis; the fixed left one must come back as well.
    InductanceChart inductances;
    addInductances(inductances);
    layOut(inductances);
    const Ranges stored = rangesOf(inductances);
    wheel(inductances, plotCentre(inductances), 120, Qt::ShiftModifier);
    drag(inductances, plotCentre(inductances), plotCentre(inductances) + QPoint(30, -30));
    addInductances(inductances);
    expectRanges(inductances, stored);
    EXPECT_EQ(inductances.yAxis->range(), QCPRange(0.0, 3.0));
}

class ReadoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        fillResultChart(chart);
        layOut(chart);
    }

    ResultChart chart;
};

TEST_F(ReadoutTest, NamesTheSeriesAndThePointWithSixDigitsAndCommas) {
    const QPointF point = pixelOf(chart, 1.2345678, -0.56781234);
    // The offsets are 0, about 3.6 and about 4.5 pixels long. All find the same point, and the
    // text gives that point's coordinates and not the cursor's.
    for (const QPointF offset : {QPointF(0, 0), QPointF(3, -2), QPointF(-2, 4)}) {
        EXPECT_EQ(readoutOf(chart).textAt(point + offset), QString("If: t = 1,23457 s, y = -0,567812"));
    }
    EXPECT_EQ(readoutOf(chart).textAt(pixelOf(chart, 1.2345678, 19.43218766)),
              QString("Id: t = 1,23457 s, y = 19,4322"));

    InductanceChart inductances;
    addInductances(inductances);
    layOut(inductances);
    // At I = 0.5 the series has the value 2.0 - 0.5 / 2 = 1.75. The key was reached by adding 0.05
    // ten times, and six digits hide the rounding that this may leave.
    EXPECT_EQ(readoutOf(inductances).textAt(pixelOf(inductances, 0.5, 1.75) + QPointF(1, 1)),
              QString("Laqr: I = 0,5, y = 1,75"));
}

// Only data points count, not the lines joining them. At t = 1.6 the If line passes at about 23.6,
// close to the tested 24.7, yet the readout stays empty.
TEST_F(ReadoutTest, ShowsNothingAwayFromEveryPointOrOutsideThePlot) {
    const QPointF point = pixelOf(chart, 1.2345678, -0.56781234);
    const double beyond = PointReadout::RadiusPixels + 1.0;
    // The last offset moves 4.5 pixels along each axis but lies about 6.4 pixels away, which
    // checks that the radius describes a circle.
    for (const QPointF offset : {QPointF(beyond, 0), QPointF(0, -beyond), QPointF(-4.5, 4.5)}) {
        EXPECT_EQ(readoutOf(chart).textAt(point + offset), QString());
    }
    // Between two points of a line, far from both.
    EXPECT_EQ(readoutOf(chart).textAt(pixelOf(chart, 1.6, 24.7)), QString());
    // The first point lies on the border; the margin beside it is not the plot.
    EXPECT_EQ(readoutOf(chart).textAt(pixelOf(chart, 0.0, -50.0) + QPointF(-3, 0)), QString());
    // The same corner point does answer from about 1.4 pixels inside the plot, so the empty text
    // before it comes from the cursor's place and not from the point.
    EXPECT_FALSE(readoutOf(chart).textAt(pixelOf(chart, 0.0, -50.0) + QPointF(1, -1)).isEmpty());
}

TEST_F(ReadoutTest, ToolTipShowsTheReadoutAndHidesAwayFromCurves) {
    // Help events carry whole pixels. Rounding moves the position by at most half a pixel per
    // axis, well within reach of the point.
    const QPoint near = pixelOf(chart, 1.2345678, -0.56781234).toPoint();
    QHelpEvent show(QEvent::ToolTip, near, chart.mapToGlobal(near));
    QApplication::sendEvent(&chart, &show);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QString("If: t = 1,23457 s, y = -0,567812"));

    const QPoint far = near + QPoint(0, 40);
    QHelpEvent hide(QEvent::ToolTip, far, chart.mapToGlobal(far));
    QApplication::sendEvent(&chart, &hide);
    QDeadlineTimer patience(5000);  // the tip fades out on a timer of its own
    // Timers fire only while events are processed, so the loop has to pump them. The deadline
    // turns a tip that stays open into a failed check instead of an endless wait.
    while (QToolTip::isVisible() && !patience.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_FALSE(QToolTip::isVisible());
}

// The outward walk from the cursor's key must find what a scan of every point finds, also
// with several curves per series and after zooming (points beyond the plot do not count).
TEST(PointReadoutSearch, AgreesWithAnExhaustiveScan) {
    // The fixed seed repeats the same noise on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.3);
    ResultChart chart;
    for (int run = 0; run < 3; ++run) {
        // 2001 points share fewer than 913 pixel columns, and the noise scatters them vertically.
        // The point nearest in time is therefore often not the nearest on screen, which is the
        // case the search must get right.
        ResultTable table(2001, ResultColumnCount);
        for (std::size_t r = 0; r < table.rowCount(); ++r) {
            const double t = 0.001 * static_cast<double>(r);
            table(r, 0) = t;
            for (std::size_t c = 1; c < ResultColumnCount; ++c) {
                table(r, c) = std::sin(3.0 * t + static_cast<double>(c) + run) + noise(random);
            }
        }
        for (int k = 1; k <= 3; ++k) {
            chart.PlotResultColumn(table, k, k);
        }
    }
    layOut(chart);

    const auto exhaustive = [&chart](QPointF at) {
        std::optional<double> best;
        // The lower value bound has the larger pixel y, so the rectangle starts with a negative
        // height and contains() needs it normalized.
        const QRectF area = QRectF(pixelOf(chart, chart.xAxis->range().lower, chart.yAxis->range().lower),
                                   pixelOf(chart, chart.xAxis->range().upper, chart.yAxis->range().upper))
                                .normalized();
        for (int g = 0; g < chart.graphCount(); ++g) {
            const QCPGraph& graph = *chart.graph(g);
            for (int i = 0; i < graph.dataCount(); ++i) {
                const QPointF p = pixelOf(chart, graph.dataMainKey(i), graph.dataMainValue(i));
                const double distance = std::hypot(p.x() - at.x(), p.y() - at.y());
                if (area.contains(p) && distance <= PointReadout::RadiusPixels && (!best || distance < *best)) {
                    best = distance;
                }
            }
        }
        return best;
    };
    const auto check = [&](const char* view) {
        SCOPED_TRACE(view);
        const QRect plot = chart.axisRect()->rect();
        int found = 0;
        for (int px = plot.left(); px <= plot.right(); px += 37) {
            for (int py = plot.top(); py <= plot.bottom(); py += 23) {
                const QPointF at(px + 0.5, py + 0.25);
                const std::optional<double> expected = exhaustive(at);
                const std::optional<PointReadout::Point> point = readoutOf(chart).nearestAt(at);
                // ASSERT_EQ leaves only this lambda, so a mismatch in the automatic view still
                // lets the zoomed view be checked.
                ASSERT_EQ(point.has_value(), expected.has_value()) << px << "," << py;
                if (point) {
                    const QPointF p = pixelOf(chart, point->key, point->value);
                    // Distances are compared instead of points, since two points equally far from
                    // the cursor are both correct answers.
                    EXPECT_DOUBLE_EQ(std::hypot(p.x() - at.x(), p.y() - at.y()), *expected);
                    ++found;
                }
            }
        }
        EXPECT_GT(found, 20);  // the grid really met the curves
    };
    check("automatic");
    wheel(chart, plotCentre(chart), 4 * 120);
    // Zooming can change the width of the axis numbers and with it the plot area, so the layout is
    // settled before check() reads pixels.
    chart.replot();
    check("zoomed");
}

}  // namespace
}  // namespace gentrans
