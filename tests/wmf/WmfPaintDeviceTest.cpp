/*
 * Pins down the records WmfPaintDevice writes for QPainter calls, and how it saves them to disk. A
 * typical test paints inside a block, so the painter has ended before the bytes are taken, passes
 * them through readWmf and compares record words with hand-computed values. The reader also checks
 * the file's structure, so a picture read through readValid is tested for object lifetimes and
 * header sizes as well. The save tests look at file contents, error messages and what is left in
 * the folder.
 */
#include "TestApplication.h"
#include "WmfReader.h"

#include "core/Error.h"
#include "wmf/WmfPaintDevice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace gentrans::wmf::test {
namespace {

class WmfPaintDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApplication(); }

    // Reports structural problems without stopping the test, so the record checks after it still
    // run. Callers keep the returned reading in a variable, because find() hands out pointers into
    // its records.
    static WmfReading readValid(const WmfPaintDevice& device) {
        WmfReading reading = readWmf(device.toByteArray());
        EXPECT_TRUE(reading.problems.empty()) << describeProblems(reading);
        return reading;
    }
};

// Records of one function, leaving out the invisible frame every picture starts with and the
// null pens and brushes it is drawn with.
std::vector<const ReadRecord*> drawn(const WmfReading& reading, std::uint16_t function) {
    std::vector<const ReadRecord*> found;
    // Rectangle words run bottom, right, top, left, so a picture 400 wide and 300 high has the
    // frame {300, 400, 0, 0}. A test that draws exactly this rectangle itself would see it
    // filtered out too.
    const std::vector<std::int16_t> frame = {static_cast<std::int16_t>(reading.bottom),
                                             static_cast<std::int16_t>(reading.right), 0, 0};
    for (const ReadRecord* r : reading.find(function)) {
        const bool isFrame = function == fn::Rectangle && r->words == frame;
        const bool isNull =
            (function == fn::CreatePen && r->words[0] == 5) || (function == fn::CreateBrush && r->words[0] == 1);
        if (!isFrame && !isNull) {
            found.push_back(r);
        }
    }
    return found;
}

// Works for polylines and polygons alike, as both store a count and then x, y pairs. Only the
// first record is read; with none found the result is empty, which a comparison then reports.
std::vector<ReadPoint> pointsOf(const WmfReading& reading, std::uint16_t function) {
    const auto found = reading.find(function);
    return found.empty() ? std::vector<ReadPoint>{} : polylinePoints(*found.front());
}

TEST_F(WmfPaintDeviceTest, EmptyPictureIsValidWithOrWithoutAPainter) {
    WmfPaintDevice untouched(912, 560);
    const WmfReading reading = readValid(untouched);
    EXPECT_EQ(reading.right, 912);
    EXPECT_EQ(reading.bottom, 560);
    EXPECT_EQ(reading.unitsPerInch, 96);
    EXPECT_EQ(reading.announcedObjects, 2);  // the frame's null pen and brush
    ASSERT_EQ(reading.find(fn::Rectangle).size(), 1u);
    EXPECT_EQ(reading.find(fn::Rectangle)[0]->words, (std::vector<std::int16_t>{560, 912, 0, 0}));
    ASSERT_EQ(reading.find(fn::SetMapMode).size(), 1u);
    // Mode 8 is MM_ANISOTROPIC, which lets a player stretch the window to its own viewport, with a
    // separate scale for each axis.
    EXPECT_EQ(reading.find(fn::SetMapMode)[0]->words, std::vector<std::int16_t>{8});
    ASSERT_EQ(reading.find(fn::SetWindowExt).size(), 1u);
    EXPECT_EQ(reading.find(fn::SetWindowExt)[0]->words, (std::vector<std::int16_t>{560, 912}));
    EXPECT_EQ(reading.find(fn::SetWindowOrg)[0]->words, (std::vector<std::int16_t>{0, 0}));
    EXPECT_EQ(reading.records.back().function, fn::Eof);

    // A painter that sets a pen and a clip but draws nothing must still leave a complete file,
    // with its objects deleted and saved states restored.
    WmfPaintDevice painted(888, 568);
    {
        QPainter painter(&painted);
        painter.setPen(Qt::red);
        painter.setClipRect(10, 10, 20, 20);
    }
    const WmfReading afterPainter = readValid(painted);
    EXPECT_EQ(afterPainter.right, 888);
    EXPECT_TRUE(afterPainter.find(fn::Polyline).empty());
}

TEST_F(WmfPaintDeviceTest, SizeIsClampedToTheFormatsRange) {
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    };
    // Coordinates are signed 16-bit words, so 40000 is cut to 32767; zero and negative sizes
    // become 1, which keeps the window from being empty.
    for (const Case& c : {Case{1, 1, 1, 1}, Case{0, -5, 1, 1}, Case{40000, 10, 32767, 10}}) {
        WmfPaintDevice device(c.width, c.height);
        EXPECT_EQ(device.width(), c.expectedWidth);
        EXPECT_EQ(device.height(), c.expectedHeight);
        const WmfReading reading = readValid(device);
        EXPECT_EQ(reading.right, c.expectedWidth);
        EXPECT_EQ(reading.bottom, c.expectedHeight);
    }
}

TEST_F(WmfPaintDeviceTest, LinesShapesAndTextFollowThePainterTransform) {
    WmfPaintDevice device(400, 400);
    {
        QPainter painter(&device);
        painter.translate(10, 20);
        painter.setPen(QPen(QColor(255, 0, 0), 2));
        painter.drawLine(QPointF(0, 0), QPointF(100, 0));
        painter.setBrush(QColor(0, 0, 255));
        painter.drawRect(QRectF(5, 5, 50, 30));
        painter.drawEllipse(QRectF(100, 100, 40, 20));
        QFont font("DejaVu Sans");
        font.setPixelSize(16);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QPointF(30, 200), "Voltage");
        painter.translate(50, 300);
        painter.rotate(-90);
        painter.drawText(QPointF(0, 0), "Current");
    }
    const WmfReading reading = readValid(device);

    EXPECT_EQ(pointsOf(reading, fn::Polyline), (std::vector<ReadPoint>{{10, 20}, {110, 20}}));
    const auto pens = drawn(reading, fn::CreatePen);
    ASSERT_FALSE(pens.empty());
    EXPECT_EQ(pens[0]->words[0], 0);                                    // PS_SOLID
    EXPECT_EQ(pens[0]->words[1], 2);                                    // width
    EXPECT_EQ(static_cast<std::uint16_t>(pens[0]->words[3]), 0x00FFu);  // COLORREF red

    // Rectangle and ellipse parameters are bottom, right, top, left, right and bottom exclusive.
    ASSERT_EQ(drawn(reading, fn::Rectangle).size(), 1u);
    // With the translation, x runs from 5 + 10 = 15 to 15 + 50 = 65, stored as 66, and y from 5 +
    // 20 = 25 to 25 + 30 = 55, stored as 56.
    EXPECT_EQ(drawn(reading, fn::Rectangle)[0]->words, (std::vector<std::int16_t>{56, 66, 25, 15}));
    ASSERT_EQ(reading.find(fn::Ellipse).size(), 1u);
    EXPECT_EQ(reading.find(fn::Ellipse)[0]->words, (std::vector<std::int16_t>{141, 151, 120, 110}));

    const auto texts = reading.find(fn::ExtTextOut);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(extTextOutText(*texts[0]), "Voltage");
    EXPECT_EQ(texts[0]->words[0], 220);  // y
    EXPECT_EQ(texts[0]->words[1], 40);   // x
    EXPECT_EQ(extTextOutText(*texts[1]), "Current");
    // Both translations add up: y is 20 + 300 and x is 10 + 50. The rotation turns the text around
    // this point and shows up only in the font.
    EXPECT_EQ(texts[1]->words[0], 320);
    EXPECT_EQ(texts[1]->words[1], 60);

    const auto fonts = reading.find(fn::CreateFont);
    ASSERT_EQ(fonts.size(), 2u);
    const ReadFont upright = fontOf(*fonts[0]);
    const ReadFont rotated = fontOf(*fonts[1]);
    // A negative height asks for character height rather than cell height, which is what a pixel
    // size means.
    EXPECT_EQ(upright.height, -16);
    EXPECT_EQ(upright.weight, 700);
    EXPECT_EQ(upright.escapement, 0);
    EXPECT_EQ(upright.faceName, "DejaVu Sans");
    EXPECT_EQ(rotated.escapement, 900);
    EXPECT_EQ(rotated.height, -16);
}

TEST_F(WmfPaintDeviceTest, PenStyleAndWidthInDeviceUnits) {
    struct Case {
        const char* name;
        QPen pen;
        double scale;
        int style, width;
    };
    QPen cosmetic(Qt::black, 1);
    cosmetic.setCosmetic(true);
    QPen custom(Qt::black, 1);
    // WMF pens know a few fixed styles and no dash arrays, so a custom pattern is expected as
    // plain dash, style 1.
    custom.setDashPattern({3, 2});
    const Case cases[] = {
        {"solid", QPen(Qt::black, 1, Qt::SolidLine), 1, 0, 1},
        {"dash", QPen(Qt::black, 1, Qt::DashLine), 1, 1, 1},
        {"dot", QPen(Qt::black, 1, Qt::DotLine), 1, 2, 1},
        {"dash dot", QPen(Qt::black, 1, Qt::DashDotLine), 1, 3, 1},
        {"dash dot dot", QPen(Qt::black, 1, Qt::DashDotDotLine), 1, 4, 1},
        {"custom dashes", custom, 1, 1, 1},
        {"scaled width", QPen(Qt::black, 3), 2, 0, 6},
        {"cosmetic keeps width", cosmetic, 2, 0, 1},
        {"hairline", QPen(Qt::black, 0), 3, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WmfPaintDevice device(100, 100);
        {
            QPainter painter(&device);
            // The scale must reach ordinary widths, 3 * 2 = 6, but not the cosmetic pen or the
            // zero-width hairline, which are expected at 1.
            painter.scale(c.scale, c.scale);
            painter.setPen(c.pen);
            painter.drawLine(QPointF(1, 1), QPointF(20, 1));
        }
        const WmfReading reading = readValid(device);
        const auto pens = drawn(reading, fn::CreatePen);
        ASSERT_EQ(pens.size(), 1u);
        EXPECT_EQ(pens[0]->words[0], c.style);
        EXPECT_EQ(pens[0]->words[1], c.width);
    }
}

TEST_F(WmfPaintDeviceTest, InvisibleStrokesAndFillsWriteNothingAndTranslucencyIsMixedWithWhite) {
    WmfPaintDevice device(100, 100);
    {
        QPainter painter(&device);
        painter.setPen(Qt::NoPen);
        painter.drawLine(0, 0, 50, 50);
        // Alpha 0 hides the text, and further down the first rectangle's fill. The pen stays
        // transparent for both rectangles, so only the last one, with its half-covering red, can
        // leave a record.
        painter.setPen(QColor(0, 0, 0, 0));
        painter.drawText(QPointF(5, 5), "hidden");
        painter.setBrush(QColor(255, 0, 0, 0));
        painter.drawRect(10, 10, 20, 20);
        painter.setBrush(QColor(255, 0, 0, 128));
        painter.drawRect(10, 10, 20, 20);
    }
    const WmfReading reading = readValid(device);
    EXPECT_TRUE(reading.find(fn::Polyline).empty());
    EXPECT_TRUE(reading.find(fn::ExtTextOut).empty());
    ASSERT_EQ(drawn(reading, fn::Rectangle).size(), 1u);
    const auto brushes = drawn(reading, fn::CreateBrush);
    ASSERT_EQ(brushes.size(), 1u);
    // The colour is split over two signed words, low word first. Going through uint16_t stops a
    // set top bit from spreading into the upper half.
    const auto colorRef = static_cast<std::uint16_t>(brushes[0]->words[1]) |
                          (static_cast<std::uint32_t>(static_cast<std::uint16_t>(brushes[0]->words[2])) << 16);
    EXPECT_EQ(colorRef & 0xFF, 255u);             // red stays
    // Alpha 128 leaves 255 - 128 = 127 parts of white in a channel that is 0.
    EXPECT_NEAR((colorRef >> 8) & 0xFF, 127, 1);  // green and blue half way to white
    EXPECT_NEAR((colorRef >> 16) & 0xFF, 127, 1);
}

// Many pen, brush, font and clip changes: the reader checks that no object is used after deletion,
// deleted while selected or kept by a saved state, or leaked, and that indices are reused.
TEST_F(WmfPaintDeviceTest, ObjectsAreReusedAndAllReleasedAcrossClipChanges) {
    WmfPaintDevice device(300, 300);
    {
        QPainter painter(&device);
        // The remainders by 3, 4, 5 and 7 make brush, clip and font changes fall together in
        // shifting combinations. Clips are replaced, narrowed and switched off, and every fifth
        // round nests one inside save and restore.
        for (int i = 0; i < 300; ++i) {
            painter.setPen(QColor::fromHsv((i * 37) % 360, 255, 200));
            painter.setBrush(i % 3 == 0 ? QBrush(Qt::NoBrush) : QBrush(QColor::fromHsv((i * 11) % 360, 100, 255)));
            QFont font("DejaVu Sans");
            font.setPixelSize(8 + i % 5);
            painter.setFont(font);
            if (i % 4 == 0) {
                painter.setClipRect(i % 50, i % 70, 200, 200);
            } else if (i % 4 == 1) {
                painter.setClipRect(20, 20, 100, 100, Qt::IntersectClip);
            } else if (i % 7 == 0) {
                painter.setClipping(false);
            }
            if (i % 5 == 0) {
                painter.save();
                painter.setClipRect(0, 0, 10, 10);
                painter.drawLine(0, 0, 5, 5);
                painter.restore();
            }
            painter.drawLine(i, 0, i, 100);
            painter.drawRect(i, i, 10, 10);
            painter.drawText(QPointF(i, 50), "x");
        }
    }
    const WmfReading reading = readValid(device);
    // The table grows to the largest number of objects alive at once. With 300 rounds of new pens,
    // brushes and fonts it stays this small only if deleted slots are used again.
    EXPECT_LE(reading.usedObjects, 8);
    EXPECT_FALSE(reading.find(fn::IntersectClipRect).empty());
    // Text outside the clip is written too and left for the player to cut off; at i = 299 the clip
    // ends at x 120.
    EXPECT_EQ(reading.find(fn::ExtTextOut).size(), 300u);
}

TEST_F(WmfPaintDeviceTest, LongPolylineIsSplitIntoChunksThatJoinUp) {
    constexpr int Count = 10001;
    std::vector<QPointF> points;
    std::vector<ReadPoint> expected;
    // Neighbouring points differ in x and in y, so none merge and the joined chunks can be
    // compared with the input point by point.
    for (int i = 0; i < Count; ++i) {
        points.emplace_back(i % 20000, i % 2);
        expected.push_back({i % 20000, i % 2});
    }
    WmfPaintDevice device(20000, 10);
    {
        QPainter painter(&device);
        painter.drawPolyline(points.data(), Count);
    }
    const WmfReading reading = readValid(device);
    const auto chunks = reading.find(fn::Polyline);
    ASSERT_GE(chunks.size(), 3u);
    for (const ReadRecord* chunk : chunks) {
        EXPECT_LE(chunk->words[0], 4000);
    }
    EXPECT_EQ(joinedPolylines(reading), expected);
    // The size field and function take 3 words, the count 1 and 4000 points 8000, together 8004.
    EXPECT_EQ(reading.maxRecordWords, 3u + 1u + 2u * 4000u);
}

TEST_F(WmfPaintDeviceTest, RepeatedPointsMergeAndNonFinitePointsBreakTheLine) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // (0.2, 0.1) rounds to (0, 0) and merges with it; the NaN and infinite points cut the line;
    // 1e9 and -1e9 are clamped to the 16-bit limits. (30, 30) stands by itself after the second
    // cut, and one point makes no line.
    const std::vector<QPointF> points = {{0, 0},   {0.2, 0.1},  {5, 5},   {nan, 1}, {10, 10},
                                         {20, 20}, {1e9, -1e9}, {1, inf}, {30, 30}};
    WmfPaintDevice device(100, 100);
    {
        QPainter painter(&device);
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
        painter.drawPolygon(points.data(), static_cast<int>(points.size()));
        painter.drawRect(QRectF(nan, 0, 10, 10));
        painter.drawText(QPointF(nan, 3), "anywhere");  // QPainter lays it out; it only must not break the file
    }
    const WmfReading reading = readValid(device);
    const auto lines = reading.find(fn::Polyline);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(polylinePoints(*lines[0]), (std::vector<ReadPoint>{{0, 0}, {5, 5}}));
    EXPECT_EQ(polylinePoints(*lines[1]), (std::vector<ReadPoint>{{10, 10}, {20, 20}, {32767, -32768}}));
    // The polygon drops the non-finite points and goes on as one shape, so (30, 30) is kept here.
    EXPECT_EQ(pointsOf(reading, fn::Polygon),
              (std::vector<ReadPoint>{{0, 0}, {5, 5}, {10, 10}, {20, 20}, {32767, -32768}, {30, 30}}));
}

TEST_F(WmfPaintDeviceTest, PathsAreFilledAndStroked) {
    WmfPaintDevice device(200, 200);
    {
        QPainter painter(&device);
        painter.setBrush(Qt::green);
        QPainterPath path;
        path.addRect(10, 10, 100, 100);
        // The default odd-even rule leaves the circle inside the square unfilled.
        path.addEllipse(QPointF(60, 60), 20, 20);
        painter.drawPath(path);
        // An Ellipse record holds an upright bounding box and can't express the 30 degree turn.
        painter.rotate(30);
        painter.drawEllipse(QRectF(50, 0, 40, 20));  // rotated: drawn as a path
    }
    const WmfReading reading = readValid(device);
    const auto fills = reading.find(fn::PolyPolygon);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0]->words[0], 2);  // two polygons: the square and the hole
    EXPECT_EQ(fills[0]->words[1], 5);  // closed square
    EXPECT_TRUE(reading.find(fn::Ellipse).empty());
    EXPECT_GE(reading.find(fn::Polyline).size(), 3u);
}

TEST_F(WmfPaintDeviceTest, ImagesBecomeBottomUpDibsOnWhiteAndHugeOnesShrinkToTheirTarget) {
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255, 0));  // transparent: white in the file
    for (int x = 0; x < 20; ++x) {
        image.setPixelColor(x, 0, QColor(255, 0, 0));  // top row red
    }
    QImage huge(3000, 3000, QImage::Format_RGB32);
    huge.fill(Qt::green);
    WmfPaintDevice device(200, 200);
    {
        QPainter painter(&device);
        painter.translate(5, 5);
        // The file keeps the 20 by 10 source and the 40 by 20 target, so stretching is up to the
        // player. The 3000 by 3000 image, going into 30 by 30, is shrunk before it is written.
        painter.drawImage(QRectF(10, 10, 40, 20), image);
        painter.drawImage(QRectF(100, 100, 30, 30), huge);
    }
    const WmfReading reading = readValid(device);
    const auto dibs = reading.find(fn::StretchDib);
    ASSERT_EQ(dibs.size(), 2u);
    const ReadRecord& small = *dibs[0];
    // raster op (2 words), colour use, source height, width, y, x, destination height, width, y, x
    EXPECT_EQ(std::vector<std::int16_t>(small.words.begin() + 3, small.words.begin() + 11),
              (std::vector<std::int16_t>{10, 20, 0, 0, 20, 40, 15, 15}));
    // The pixels follow 22 bytes of parameters (11 words) and the 40-byte bitmap header. A row is
    // 20 * 3 = 60 bytes, already a multiple of 4, so it carries no padding.
    const QByteArray bits = small.bytes.mid(22 + 40);
    const int stride = 60;
    ASSERT_EQ(bits.size(), stride * 10);
    EXPECT_EQ(bits.left(3), QByteArray("\xFF\xFF\xFF"));                // bottom row first: white
    EXPECT_EQ(bits.mid(9 * stride, 3), QByteArray("\x00\x00\xFF", 3));  // top row: red as B, G, R
    EXPECT_EQ(dibs[1]->words[3], 30);                                   // source height after shrinking
    EXPECT_EQ(dibs[1]->words[4], 30);
}

TEST_F(WmfPaintDeviceTest, TextOutsideLatin1BecomesQuestionMarks) {
    WmfPaintDevice device(100, 100);
    {
        QPainter painter(&device);
        painter.drawText(QPointF(5, 50), QString::fromUtf8("\xCE\xA9 = 5 \xC2\xB5H"));
    }
    const WmfReading reading = readValid(device);
    QByteArray text;
    // Joined over the records, so the test holds even if the layout splits the string between
    // fonts. The two-byte UTF-8 micro sign arrives as the single Latin-1 byte 0xB5, while omega
    // has no such byte.
    for (const ReadRecord* r : reading.find(fn::ExtTextOut)) {
        text += extTextOutText(*r);
    }
    EXPECT_EQ(text, QByteArray("? = 5 \xB5H"));
}

TEST_F(WmfPaintDeviceTest, WhileAPainterIsActiveTheBytesHoldOnlyFinishedDrawing) {
    WmfPaintDevice device(100, 100);
    {
        QPainter first(&device);
        first.drawLine(0, 0, 10, 10);
    }
    // While this painter is open, the bytes must already form a complete file, with the first
    // painter's line and without the blue one.
    QPainter second(&device);
    second.setPen(Qt::blue);
    second.drawLine(0, 0, 50, 50);
    const WmfReading during = readValid(device);
    EXPECT_EQ(during.find(fn::Polyline).size(), 1u);
    second.end();
    const WmfReading after = readValid(device);
    EXPECT_EQ(after.find(fn::Polyline).size(), 2u);
}

class WmfSaveTest : public WmfPaintDeviceTest {
protected:
    QTemporaryDir dir_;

    static QByteArray contentOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Turns the exception into its text, and success into "no error", so a test compares one
    // string either way. Other exception types pass through and fail the test.
    static std::string messageOf(const WmfPaintDevice& device, const QString& path) {
        try {
            device.saveToFile(path);
        } catch (const Error& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(WmfSaveTest, SavedFileHoldsTheBytesAndReplacesAnOldOne) {
    const QString path = dir_.filePath("chart.wmf");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content that is longer than nothing");
    }
    WmfPaintDevice device(50, 40);
    {
        QPainter painter(&device);
        painter.drawLine(0, 0, 49, 39);
    }
    device.saveToFile(path);
    EXPECT_EQ(contentOf(path), device.toByteArray());
    // One file in the folder means that no temporary file was left behind.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"chart.wmf"});
}

TEST_F(WmfSaveTest, MissingFolderFailsWithTheFullPath) {
    WmfPaintDevice device(50, 40);
    const QString path = dir_.filePath("no such folder/chart.wmf");
    EXPECT_EQ(messageOf(device, path), "Cannot create file " + path.toStdString());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(WmfSaveTest, RelativePathIsReportedInFull) {
    WmfPaintDevice device(50, 40);
    const QString relative = "no-such-folder-for-wmf-tests/chart.wmf";
    // The message gives the path resolved against the current folder, so it shows where the file
    // was meant to go.
    EXPECT_EQ(messageOf(device, relative),
              "Cannot create file " + QDir::current().absoluteFilePath(relative).toStdString());
}

// The name has 250 + 4 = 254 characters. Where names may have 255 at most, a temporary name made
// by adding two or more characters no longer fits, so the save fails before it touches the
// picture.
TEST_F(WmfSaveTest, FailedSaveLeavesTheExistingFileIntact) {
    // A name so long that the file itself fits but no temporary file beside it can be made.
    const QString path = dir_.filePath(QString(250, QChar('c')) + ".wmf");
    {
        QFile good(path);
        ASSERT_TRUE(good.open(QIODevice::WriteOnly)) << "file system refuses long names";
        good.write("good picture");
    }
    WmfPaintDevice device(50, 40);
    EXPECT_EQ(messageOf(device, path), "Cannot create file " + path.toStdString());
    EXPECT_EQ(contentOf(path), "good picture");
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 1);
}

}  // namespace
}  // namespace gentrans::wmf::test
