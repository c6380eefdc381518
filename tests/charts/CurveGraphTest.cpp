/*
 * Checks that a CurveGraph, which reads its points through a view of vectors kept elsewhere,
 * behaves like a graph that holds the same points itself. PlotPair builds both from one curve with
 * equal styles and ranges; the tests then compare their painted images and their answers to index
 * and key queries. The curve is declared before the plots in these tests, so the viewed vectors
 * outlive the graph reading them. Its irregular points are placed where the compared views and
 * indices meet them.
 */
#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QImage>

#include <cmath>
#include <limits>
#include <vector>

#include "charts/CurveGraph.h"

namespace gentrans {
namespace {

// A dense wave with a gap (NaN), an infinity and a spike, on keys that repeat once.
struct Curve {
    std::vector<double> keys;
    std::vector<double> values;
};

Curve denseCurve() {
    Curve curve;
    for (int i = 0; i < 20000; ++i) {
        // Points 7000 and 7001 both get the key 0.0005 * 7000, about 3.5. The keys still never
        // fall, which the sorted containers rely on.
        curve.keys.push_back(i == 7001 ? 0.0005 * 7000 : 0.0005 * i);
        curve.values.push_back(std::sin(0.01 * i) * (1.0 + 0.3 * std::sin(0.37 * i)));
    }
    // The gap covers keys 1.5 and 1.5005. The wave stays within 1.3 either way, so the spike of
    // 4.0 at key 6.0 is lost from the picture if thinning drops it.
    curve.values[3000] = std::numeric_limits<double>::quiet_NaN();
    curve.values[3001] = std::numeric_limits<double>::infinity();
    curve.values[12000] = 4.0;
    return curve;
}

QVector<QCPGraphData> asGraphData(const Curve& curve) {
    QVector<QCPGraphData> data;
    for (std::size_t i = 0; i < curve.keys.size(); ++i) {
        const double v = curve.values[i];
        // QCPGraph breaks its line at NaN. Infinity is turned into NaN as well, so the holding
        // graph shows the gap that the viewing graph must show for either value.
        data.append(QCPGraphData(curve.keys[i], std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN()));
    }
    return data;
}

enum class Drawn { Line, Markers };

// Two plots alike in all but where the graph's points live.
struct PlotPair {
    QCustomPlot held;
    QCustomPlot viewed;
    QCPGraph* heldGraph = nullptr;
    CurveGraph* viewedGraph = nullptr;

    PlotPair(const Curve& curve, Drawn drawn) {
        // A graph built on a plot's axes registers with that plot, which then owns and deletes it;
        // the two pointers only refer to it.
        heldGraph = new ThinnedGraph(held.xAxis, held.yAxis);
        // The flag true promises sorted keys and skips the sort.
        heldGraph->data()->set(asGraphData(curve), true);
        viewedGraph = new CurveGraph(viewed.xAxis, viewed.yAxis);
        viewedGraph->setView(curve.keys, curve.values);
        for (QCPGraph* graph : {heldGraph, static_cast<QCPGraph*>(viewedGraph)}) {
            graph->setAdaptiveSampling(true);
            if (drawn == Drawn::Markers) {
                graph->setLineStyle(QCPGraph::lsNone);
                graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, Qt::red, Qt::red, 3));
            } else {
                // Dashes run on along the line, so one vertex more or less can shift those after
                // it and make a difference in thinning visible.
                graph->setPen(QPen(QBrush(Qt::blue), 1, Qt::DashLine));
            }
        }
    }

    void setRanges(QCPRange keys, QCPRange values) {
        for (QCustomPlot* plot : {&held, &viewed}) {
            plot->xAxis->setRange(keys);
            plot->yAxis->setRange(values);
        }
    }
};

TEST(CurveGraph, DrawsWhatAGraphHoldingThePointsDraws) {
    const Curve curve = denseCurve();
    // The whole curve puts 20000 points on fewer than 640 pixel columns and needs thinning, while
    // the gap view shows about 60. The last view falls between keys 2.0 and 2.0005, where only the
    // joining line is visible.
    const struct {
        const char* view;
        QCPRange keys;
        QCPRange values;
    } views[] = {
        {"whole curve", {0.0, 10.0}, {-1.5, 4.5}},
        {"zoomed on the gap", {1.49, 1.52}, {-1.5, 1.5}},
        {"zoomed on the repeated key", {3.4995, 3.5015}, {-1.5, 1.5}},
        {"past the last key", {12.0, 13.0}, {-1.0, 1.0}},
        {"between two keys", {2.00001, 2.00002}, {-1.0, 1.0}},
    };
    for (const Drawn drawn : {Drawn::Line, Drawn::Markers}) {
        PlotPair plots(curve, drawn);
        for (const auto& v : views) {
            plots.setRanges(v.keys, v.values);
            const QImage held = plots.held.toPixmap(640, 400).toImage();
            const QImage viewed = plots.viewed.toPixmap(640, 400).toImage();
            EXPECT_TRUE(held == viewed) << v.view << (drawn == Drawn::Line ? ", line" : ", markers");
        }
        EXPECT_TRUE(plots.viewedGraph->data()->isEmpty()) << "nothing stays behind after a paint";
    }
}

TEST(CurveGraph, AnswersForItsPointsAsAGraphHoldingThemWould) {
    const Curve curve = denseCurve();
    PlotPair plots(curve, Drawn::Line);
    const QCPGraph& held = *plots.heldGraph;
    const QCPGraph& viewed = *plots.viewedGraph;
    ASSERT_EQ(viewed.dataCount(), held.dataCount());
    for (const int i : {0, 3000, 3001, 7000, 7001, 19999}) {
        EXPECT_EQ(viewed.dataMainKey(i), held.dataMainKey(i)) << i;
        EXPECT_EQ(viewed.dataSortKey(i), held.dataSortKey(i)) << i;
        // NaN is unequal to itself, so the test first asks whether both sides are NaN and compares
        // values and pixels only when they are not.
        EXPECT_EQ(std::isnan(viewed.dataMainValue(i)), std::isnan(held.dataMainValue(i))) << i;
        if (!std::isnan(held.dataMainValue(i))) {
            EXPECT_EQ(viewed.dataMainValue(i), held.dataMainValue(i)) << i;
            EXPECT_EQ(viewed.dataPixelPosition(i), held.dataPixelPosition(i)) << i;
        }
    }
    // The keys lie before, on, between and after the points, and at the repeated one, because the
    // searches for a range's begin and end differ exactly there.
    for (const double key : {-1.0, 0.0, 0.00025, 3.5, 3.5005, 9.9995, 20.0}) {
        for (const bool expanded : {false, true}) {
            EXPECT_EQ(viewed.findBegin(key, expanded), held.findBegin(key, expanded)) << key;
            EXPECT_EQ(viewed.findEnd(key, expanded), held.findEnd(key, expanded)) << key;
        }
    }
}

TEST(CurveGraph, AnEmptyViewLeavesTheGraphToItsOwnData) {
    QCustomPlot plot;
    auto* graph = new CurveGraph(plot.xAxis, plot.yAxis);
    graph->data()->add(QCPGraphData(1.0, 2.0));
    EXPECT_EQ(graph->dataCount(), 1);
    const std::vector<double> keys = {1.0, 2.0};
    const std::vector<double> values = {5.0, 6.0};
    graph->setView(keys, values);
    EXPECT_EQ(graph->dataCount(), 2);
    EXPECT_EQ(graph->dataMainValue(1), 6.0);
    // The count drops to 0 and not back to 1: the point added at the start does not return when
    // the view is taken away.
    graph->setView({}, {});
    EXPECT_EQ(graph->dataCount(), 0);
}

}  // namespace
}  // namespace gentrans
