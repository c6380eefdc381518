/*
 * Draws pictures through QPainter into a WmfPaintDevice, hands the bytes to the external wmf2svg
 * program and checks the SVG that comes back. The first test solves a Stretch from two points
 * whose source and SVG positions are both known, then measures the remaining points and the text
 * origins against it. Both tests are skipped when the converter can't be found.
 */
#include "TestApplication.h"
#include "Wmf2Svg.h"
#include "WmfReader.h"

#include "wmf/WmfPaintDevice.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

namespace gentrans::wmf::test {
namespace {

// The converter stretches the picture to its canvas, so positions are compared through the
// axis-aligned mapping that two known points give, not absolutely.
struct Stretch {
    double sx, ox, sy, oy;
    SvgPoint map(double x, double y) const { return {x * sx + ox, y * sy + oy}; }
};

// Solves scale and offset per axis from two point pairs: if x 50 lands on 100 and x 250 on 500, sx
// is 400 / 200 = 2 and ox is 100 - 50 * 2 = 0. The points must differ in both x and y, or a
// division by zero spoils the mapping.
Stretch stretchFrom(QPointF a, SvgPoint sa, QPointF b, SvgPoint sb) {
    const double sx = (sb.x - sa.x) / (b.x() - a.x());
    const double sy = (sb.y - sa.y) / (b.y() - a.y());
    return {sx, sa.x - a.x() * sx, sy, sa.y - a.y() * sy};
}

TEST(Wmf2SvgTest, ConverterReadsLinesShapesAndUprightAndRotatedText) {
    if (!wmf2svgAvailable()) {
        GTEST_SKIP() << "wmf2svg not on PATH";
    }
    ensureQtApplication();
    WmfPaintDevice device(400, 300);
    const QPointF wave[] = {{50, 200}, {150, 250}, {250, 200}, {350, 250}};
    {
        QPainter painter(&device);
        painter.setPen(QPen(Qt::red, 2));
        painter.drawLine(QPointF(50, 100), QPointF(350, 100));
        painter.setPen(QPen(Qt::blue, 1, Qt::DashLine));
        painter.drawPolyline(wave, 4);
        painter.setBrush(Qt::yellow);
        painter.drawRect(20, 20, 40, 30);
        painter.drawEllipse(QRectF(300, 20, 60, 40));
        QFont font("Helvetica");
        font.setPixelSize(16);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(100, 150), "Voltage");
        painter.setClipRect(0, 0, 200, 300);
        painter.translate(30, 280);
        painter.rotate(-90);
        painter.drawText(QPointF(0, 0), "Current");
    }
    const QByteArray wmf = device.toByteArray();
    // Our own reader judges the file first, so a later failure points at what the converter makes
    // of it, not at a broken record structure.
    ASSERT_TRUE(readWmf(wmf).problems.empty());

    const SvgConversion conversion = convertToSvg(wmf);
    ASSERT_EQ(conversion.exitCode, 0) << conversion.messages.toStdString();
    EXPECT_FALSE(conversion.messages.contains("error", Qt::CaseInsensitive)) << conversion.messages.toStdString();

    const auto lines = svgPolylines(conversion.svg);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].size(), 2u);
    ASSERT_EQ(lines[1].size(), 4u);
    // The line's start and the third wave point differ in both coordinates, 50 to 250 and 100 to
    // 200, as stretchFrom needs.
    const Stretch stretch = stretchFrom(QPointF(50, 100), lines[0][0], wave[2], lines[1][2]);
    EXPECT_GT(stretch.sx, 0);
    EXPECT_GT(stretch.sy, 0);
    const auto near = [&](QPointF expected, SvgPoint actual) {
        const SvgPoint p = stretch.map(expected.x(), expected.y());
        return std::abs(p.x - actual.x) < 1.5 && std::abs(p.y - actual.y) < 1.5;
    };
    EXPECT_TRUE(near(QPointF(350, 100), lines[0][1]));
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(near(wave[i], lines[1][static_cast<std::size_t>(i)])) << "wave point " << i;
    }
    EXPECT_TRUE(conversion.svg.contains("<rect"));
    EXPECT_TRUE(conversion.svg.contains("<ellipse"));

    const auto texts = svgTexts(conversion.svg);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Voltage");
    EXPECT_NEAR(texts[0].b, 0.0, 1e-6);
    EXPECT_NEAR(texts[0].e, stretch.map(100, 150).x, 1.5);
    EXPECT_EQ(texts[1].text, "Current");
    // The matrix sends the text direction to (a, b) = (0, -1), and SVG's y axis points down.
    EXPECT_NEAR(texts[1].a, 0.0, 1e-6);  // reads upwards
    EXPECT_NEAR(texts[1].b, -1.0, 1e-6);
    EXPECT_NEAR(texts[1].f, stretch.map(30, 280).y, 1.5);
}

TEST(Wmf2SvgTest, ConverterAcceptsAnEmptyPicture) {
    if (!wmf2svgAvailable()) {
        GTEST_SKIP() << "wmf2svg not on PATH";
    }
    const WmfPaintDevice device(912, 560);
    const SvgConversion conversion = convertToSvg(device.toByteArray());
    EXPECT_EQ(conversion.exitCode, 0) << conversion.messages.toStdString();
    EXPECT_TRUE(conversion.svg.contains("<svg")) << conversion.messages.toStdString();
}

}  // namespace
}  // namespace gentrans::wmf::test
