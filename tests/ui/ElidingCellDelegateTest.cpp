// Parameter cells too narrow for their text: elided with a sign, whole in the tooltip.
#include <QFontMetrics>
#include <QHeaderView>

#include "tests/ui/WindowFixture.h"
#include "ui/ElidingCellDelegate.h"

namespace gentrans::test {
namespace {

TEST(CellTextTest, TextsAndWidthsGiveTheWholeTextOrAnElisionWithATooltip) {
    const QFontMetrics metrics{QFont()};
    struct Case {
        QString text;
        int extra;  // text width available, relative to the text's own width
        bool whole;
    };
    const Case cases[] = {
        {"277000000", 0, true},
        {"277000000", 5, true},
        {"277000000", -1, false},
        {"277000000", -30, false},
        {"0,00213", -2, false},
        {"  infinity", -1, false},
        {"", 0, true},
        {"2,48", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(c.extra));
        const int width = metrics.horizontalAdvance(c.text) + c.extra;
        const QString shown = ShownCellText(c.text, metrics, width);
        const QString tip = CellToolTip(c.text, metrics, width);
        EXPECT_EQ(CellIsCut(c.text, metrics, width), !c.whole);
        if (c.whole) {
            EXPECT_EQ(shown, c.text);
            EXPECT_TRUE(tip.isEmpty());
        } else {
            // Never a cut number that reads as another one: the cut start leaves room for the mark.
            EXPECT_NE(shown, c.text);
            EXPECT_TRUE(c.text.startsWith(shown));
            EXPECT_LE(metrics.horizontalAdvance(shown) + ElisionMarkWidth(metrics), width);
            EXPECT_EQ(tip, c.text);
        }
    }
}

using ParameterGridTest = WindowTest;

TEST_F(ParameterGridTest, ColumnsFitTheirTextsAtStartAndWidenByDragging) {
    auto* view = control<QTableView>("Data");
    const QFontMetrics metrics = view->fontMetrics();
    auto* delegate = qobject_cast<ElidingCellDelegate*>(view->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    for (int c = 0; c < grid().columnCount(); ++c) {
        for (int row = 0; row < 2; ++row)
            EXPECT_TRUE(CellToolTip(gridText(c, row), metrics, delegate->textWidth(view->columnWidth(c))).isEmpty())
                << c << " " << gridText(c, row).toStdString();
    }

    // A drag on the right grid line of column 2 widens it by the distance dragged.
    const int before = view->columnWidth(2);
    const QString text = gridText(2, 1);
    const int edge = view->columnViewportPosition(2) + before;
    QWidget* viewport = view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(edge, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + 40, 10), viewport->mapToGlobal(QPointF(edge + 40, 10)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(edge + 40, 10));
    EXPECT_EQ(view->columnWidth(2), before + 40);
    EXPECT_EQ(gridText(2, 1), text);  // the drag edited nothing
    EXPECT_FALSE(window->isWindowModified());
}

// Pixels of the elision mark's colour in a cell as the grid paints it.
int markPixels(QTableView& view, int column) {
    const QImage image = view.viewport()->grab().toImage();
    const QRect cell(view.columnViewportPosition(column), view.rowViewportPosition(1), view.columnWidth(column),
                     view.rowHeight(1));
    int count = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right() && x < image.width(); ++x)
            count += image.pixel(x, y) == ElisionMarkColour ? 1 : 0;
    return count;
}

TEST_F(ParameterGridTest, ACutCellShowsTheRedMarkAndAWholeOneNone) {
    auto* view = control<QTableView>("Data");
    const int column = 1;  // Sn, the longest number
    EXPECT_EQ(markPixels(*view, column), 0);
    view->setColumnWidth(column, view->fontMetrics().horizontalAdvance(gridText(column, 1)) / 2 + 12);
    EXPECT_GT(markPixels(*view, column), 20);
    view->resizeColumnToContents(column);
    EXPECT_EQ(markPixels(*view, column), 0);
}

}  // namespace
}  // namespace gentrans::test
