/*
 * Renders a QCustomPlot chart into a WmfPaintDevice and checks the resulting metafile twice: with
 * our reader for structure, size, texts and curve points, then with wmf2svg for what an
 * independent program makes of it. The chart is drawn at the device's own size, 912 by 560. The
 * reader's checks come first, so they still count on a machine without the converter.
 */
#include "TestApplication.h"
#include "Wmf2Svg.h"
#include "WmfReader.h"

#include "wmf/WmfPaintDevice.h"

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <cmath>

namespace gentrans::wmf::test {
namespace {

// A chart like the application's: one graph of 1000 points, axis labels and a title.
void buildChart(QCustomPlot& plot) {
    QVector<double> t(1000);
    QVector<double> y(1000);
    // t runs from 0 to 999 * 0.005 = 4.995 and the damped sine stays within -1 to 1, so the whole
    // curve lies inside the axis ranges set below.
    for (int i = 0; i < 1000; ++i) {
        t[i] = i * 0.005;
        y[i] = std::exp(-t[i]) * std::sin(20 * t[i]);
    }
    plot.addGraph();
    plot.graph(0)->setData(t, y);
    plot.graph(0)->setPen(QPen(Qt::blue));
    plot.xAxis->setLabel("time [s]");
    plot.yAxis->setLabel("current [pu]");
    plot.xAxis->setRange(0, 5);
    plot.yAxis->setRange(-1, 1);
    // The new row pushes the axis rect down to row 1 and leaves cell (0, 0) free for the title.
    plot.plotLayout()->insertRow(0);
    plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, "Transient", QFont("Helvetica", 12, QFont::Bold)));
}

TEST(WmfCustomPlotTest, ChartDrawnIntoTheDeviceIsAValidMetafileWithItsTexts) {
    ensureQtApplication();
    QCustomPlot plot;
    buildChart(plot);
    WmfPaintDevice device(912, 560);
    {
        QCPPainter painter(&device);
        plot.toPainter(&painter, 912, 560);
    }
    const QByteArray wmf = device.toByteArray();
    const WmfReading reading = readWmf(wmf);
    EXPECT_TRUE(reading.find(fn::StretchDib).empty());
    ASSERT_TRUE(reading.problems.empty()) << describeProblems(reading);
    EXPECT_EQ(reading.right, 912);
    EXPECT_EQ(reading.bottom, 560);

    QStringList texts;
    int rotated = 0;
    for (const ReadRecord* r : reading.find(fn::ExtTextOut)) {
        texts << QString::fromLatin1(extTextOutText(*r));
    }
    for (const ReadRecord* r : reading.find(fn::CreateFont)) {
        // Escapement counts tenths of a degree, so 900 is text turned by 90 degrees.
        rotated += fontOf(*r).escapement == 900 ? 1 : 0;
    }
    EXPECT_TRUE(texts.contains("time [s]")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("current [pu]"));
    EXPECT_TRUE(texts.contains("Transient"));
    EXPECT_TRUE(texts.contains("0.5"));  // tick labels as text, not cached pixmaps
    EXPECT_GE(rotated, 1);               // the y-axis label
    // A loose bound: axis and tick lines count too, and points that round to the same position
    // merge.
    EXPECT_GE(joinedPolylines(reading).size(), 100u);

    if (!wmf2svgAvailable()) {
        GTEST_SKIP() << "wmf2svg not on PATH";
    }
    const SvgConversion conversion = convertToSvg(wmf);
    ASSERT_EQ(conversion.exitCode, 0) << conversion.messages.toStdString();
    EXPECT_FALSE(conversion.messages.contains("error", Qt::CaseInsensitive)) << conversion.messages.toStdString();
    QStringList svgTextList;
    for (const SvgText& t : svgTexts(conversion.svg)) {
        svgTextList << t.text;
    }
    EXPECT_TRUE(svgTextList.contains("time [s]")) << svgTextList.join('|').toStdString();
    EXPECT_TRUE(svgTextList.contains("current [pu]"));
    EXPECT_FALSE(svgPolylines(conversion.svg).empty());
}

}  // namespace
}  // namespace gentrans::wmf::test
