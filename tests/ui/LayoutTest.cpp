// The window's surface at its stored size, larger and smaller, and every text in its place.
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTableView>

#include "tests/ui/WindowFixture.h"

namespace gentrans::test {
namespace {

using LayoutTest = WindowTest;

// What of a widget's texts does not fit its place, one line per fault.
QStringList textsThatDoNotFit(QWidget& widget) {
    // A widget is judged by its class: buttons and labels by their size hint, combo boxes item by
    // item, group boxes by their title and their children. A widget of another class gives an
    // empty list, so the caller can pass whatever it finds.
    QStringList faults;
    const QString name = widget.objectName();
    const QFontMetrics metrics = widget.fontMetrics();
    if (qobject_cast<QAbstractButton*>(&widget) != nullptr || qobject_cast<QLabel*>(&widget) != nullptr) {
        // The size hint counts the style's own parts, such as the indicator of a check box and the
        // margins, besides the text. Only the width is compared, so a control that is too low is
        // not reported here.
        if (widget.sizeHint().width() > widget.width())
            faults << QStringLiteral("%1: needs %2 pixels, has %3")
                          .arg(name)
                          .arg(widget.sizeHint().width())
                          .arg(widget.width());
    }
    if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        // All items are measured, not just the current one, because a long item would be cut only
        // after somebody selects it.
        for (int i = 0; i < combo->count(); ++i) {
            const QSize text(metrics.horizontalAdvance(combo->itemText(i)), metrics.height());
            // The style adds the frame and the arrow to the bare text size. The sum can therefore
            // be compared with the outer width of the box.
            const int needed = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, combo).width();
            if (needed > combo->width())
                faults << QStringLiteral("%1 item \"%2\": needs %3 pixels, has %4")
                              .arg(name, combo->itemText(i))
                              .arg(needed)
                              .arg(combo->width());
        }
    }
    if (auto* group = qobject_cast<QGroupBox*>(&widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        // initFrom() fills only what widgets have in common, such as rectangle, state and font
        // metrics. The title and the parts to lay out must be set by hand, or the style would
        // place the label for an empty text.
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect label =
            group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        // QRect::right() is the last pixel inside the rectangle, hence the >=. In a group 193
        // pixels wide a label ending at 192 still fits, and one ending at 193 is cut.
        if (label.width() < metrics.horizontalAdvance(group->title()) || label.right() >= group->width())
            faults << QStringLiteral("%1 title is cut").arg(name);
        // The contents stand inside the frame, clear of its lines by a pixel or two.
        const QRect inside =
            group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, group);
        // geometry() is relative to the parent, so only direct children can be compared with the
        // rectangle of the group's contents. Deeper ones have another origin.
        for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect place = child->geometry();
            // Only the top edge of the allowed area is moved, down by two pixels; the other three
            // stay where the style puts them. With contents from y = 15 a child at 16 is reported
            // and one at 17 is not.
            if (!inside.adjusted(0, 2, 0, 0).contains(place))
                faults << QStringLiteral("%1 sits on the frame of %2").arg(child->objectName(), name);
        }
    }
    return faults;
}

TEST_F(LayoutTest, EveryCaptionItemAndGroupTitleFitsItsPlace) {
    QStringList faults;
    // The search goes down through all levels and does not ask for visibility, so controls on
    // pages behind the current one are measured too. Each widget found lies below the window and
    // so has a parent to ask for its class.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Internal parts of composite widgets have no name of their own, or a tab bar's.
        if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_")) ||
            widget->parentWidget()->inherits("QTabBar"))
            continue;
        faults << textsThatDoNotFit(*widget);
    }
    // The faults are gathered over the whole window before the one check, so a single failing run
    // names them all.
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// Every named control, scrolled into view if need be, lies wholly in the visible surface (as
// much of it as the surface can show, for the grid and the pages of a narrow window).
QStringList controlsOutOfSight(QScrollArea& scroll) {
    // The scroll area is left wherever the last control put it. Callers may still compare
    // geometry() afterwards, because that is relative to the parent and does not change with
    // scrolling.
    QStringList faults;
    QWidget& viewport = *scroll.viewport();
    for (QWidget* widget : scroll.widget()->findChildren<QWidget*>()) {
        // isVisible() is false for controls on a page that is not current, so what is examined
        // depends on the selected tab. The pages themselves, children of a QStackedWidget, are
        // left out and just their contents are tested.
        if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_")) ||
            !widget->isVisible() || widget->parentWidget()->inherits("QStackedWidget"))
            continue;
        // Zero margins scroll no further than needed. The position has to be taken after this
        // call, as each control may move the surface again.
        scroll.ensureWidgetVisible(widget, 0, 0);
        const QRect place(widget->mapTo(&viewport, QPoint(0, 0)), widget->size());
        const QRect seen = place.intersected(viewport.rect());
        // A control larger than the viewport can never be seen whole, so the smaller of the two
        // sizes is demanded. A grid 1297 wide in a viewport 1000 wide passes when 1000 pixels of
        // it are seen; a button 97 wide needs its full 97.
        if (seen.width() < std::min(place.width(), viewport.width()) ||
            seen.height() < std::min(place.height(), viewport.height()))
            faults << widget->objectName();
    }
    return faults;
}

TEST_F(LayoutTest, LargerWindowsGiveTheChartsTheRoomSmallerOnesScroll) {
    auto* scroll = control<QScrollArea>("SurfaceScroll");
    ResultChart& results = chart();
    // The three stored places are taken before the first resize. Both later sizes are measured
    // against them, so this has to stay ahead of the resize calls.
    const QSize storedChart = results.size();
    const QRect storedControls = control<QWidget>("GroupBox1")->geometry();
    const QRect storedCalc = control<QWidget>("Calc")->geometry();

    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(controlsOutOfSight(*scroll).isEmpty()) << controlsOutOfSight(*scroll).join(' ').toStdString();

    window->resize(1920, 1080);
    // The new size reaches the layout through events, so they are processed before a geometry is
    // read.
    QCoreApplication::processEvents();
    const int dx = 1920 - TForm1::StoredClientSize.width();
    // The menu bar stands above the stored client area and takes its height from the window, so it
    // is subtracted before the gain in height is reckoned.
    const int dy = 1080 - window->menuBar()->height() - TForm1::StoredClientSize.height();
    EXPECT_EQ(results.size(), storedChart + QSize(dx, dy));
    // The numbers 889, 1297 and 792 in these checks are the ones Placements in StartupTest.cpp
    // lists for Chart2, Data and TrackBar2. A change of the stored layout has to be made in both
    // places.
    EXPECT_EQ(inductanceChart().width(), 889 + dx);
    EXPECT_EQ(control<QWidget>("Data")->width(), 1297 + dx);
    // The controls beside the chart stay together at the right.
    EXPECT_EQ(control<QWidget>("GroupBox1")->geometry(), storedControls.translated(dx, 0));
    EXPECT_EQ(control<QWidget>("Calc")->geometry(), storedCalc.translated(dx, 0));
    EXPECT_EQ(control<QWidget>("TrackBar2")->y(), 792 + dy);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(controlsOutOfSight(*scroll).isEmpty()) << controlsOutOfSight(*scroll).join(' ').toStdString();

    // Going down from the large size also shows that the growth is taken back. The chart returns
    // to its stored size and does not shrink below it; the missing height is made up by the scroll
    // bar.
    window->resize(1280, 720);
    QCoreApplication::processEvents();
    EXPECT_EQ(results.size(), storedChart);
    EXPECT_EQ(control<QWidget>("GroupBox1")->geometry(), storedControls);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(controlsOutOfSight(*scroll).isEmpty()) << controlsOutOfSight(*scroll).join(' ').toStdString();
    // Calculate can be reached.
    scroll->ensureWidgetVisible(control<QWidget>("Calc"));
    calculate();
    // Five seconds in steps of 1 ms, the defaults checked in StartupTest.cpp, give 5000 steps, and
    // the row for the start makes 5001.
    EXPECT_EQ(state.StoredResults.rowCount(), 5001u);
}

// Named controls on the surface that cover part of one another, one line per pair.
QStringList overlappingControls(QWidget& surface) {
    QStringList faults;
    QList<QWidget*> controls;
    // Direct children share one origin, so their rectangles can be compared as they are. Going
    // deeper would also report each child as covering its own parent.
    for (QWidget* widget : surface.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!widget->objectName().isEmpty() && widget->isVisible()) controls << widget;
    }
    for (qsizetype i = 0; i < controls.size(); ++i) {
        // Starting at i + 1 visits each pair once and never compares a control with itself; four
        // controls give six comparisons.
        for (qsizetype k = i + 1; k < controls.size(); ++k) {
            // Rectangles that merely touch do not intersect. A control at y = 96 with a height of
            // 32 ends at 127 and does not meet one that begins at 128.
            if (controls[i]->geometry().intersects(controls[k]->geometry()))
                faults << controls[i]->objectName() + QStringLiteral(" / ") + controls[k]->objectName();
        }
    }
    return faults;
}

TEST_F(LayoutTest, NoControlCoversAnotherAtAnySize) {
    auto* scroll = control<QScrollArea>("SurfaceScroll");
    control<QCheckBox>("CheckBox1")->setChecked(true);  // the grid's check row
    // The list is built before the loop runs, so window->size() is the size at the start and not
    // one set by an earlier pass.
    for (const QSize size : {window->size(), QSize(1920, 1080), QSize(2560, 1440), QSize(1280, 680)}) {
        window->resize(size);
        QCoreApplication::processEvents();
        const QStringList faults = overlappingControls(*scroll->widget());
        EXPECT_TRUE(faults.isEmpty()) << size.width() << "x" << size.height() << ": "
                                      << faults.join(", ").toStdString();
        // The grid shows its rows and, where the values need it, its scroll bar whole.
        auto* grid = control<QTableView>("Data");
        const int rows = grid->model()->rowCount();
        // The frame takes its width at the top and at the bottom. The scroll bar, when shown, also
        // takes its height from inside the grid, so both are added to the rows.
        int needed = 2 * grid->frameWidth();
        for (int r = 0; r < rows; ++r) needed += grid->rowHeight(r);
        if (grid->horizontalScrollBar()->isVisible()) needed += grid->horizontalScrollBar()->height();
        EXPECT_GE(grid->height(), needed) << size.width() << "x" << size.height();
    }
}

// Not a check: with GENTRANS_SCREENSHOT_DIR set, the window at the three sizes after a run.
TEST_F(LayoutTest, ScreenshotsAtThreeSizes) {
    const QString folder = qEnvironmentVariable("GENTRANS_SCREENSHOT_DIR");
    // GTEST_SKIP() leaves the test at once and reports it as skipped, so an ordinary run neither
    // calculates nor writes here.
    if (folder.isEmpty()) GTEST_SKIP() << "GENTRANS_SCREENSHOT_DIR not set";
    control<QCheckBox>("interval")->setChecked(true);
    box(9)->setChecked(true);
    control<QCheckBox>("Show_Legend")->setChecked(true);
    control<QSlider>("TrackBar2")->setValue(2);
    calculate();
    for (const QSize size : {TForm1::StoredClientSize, QSize(1920, 1080), QSize(1280, 720)}) {
        window->resize(size);
        QCoreApplication::processEvents();
        // repaint() paints at once instead of queueing a paint event, so the picture is taken of
        // the window at its new size.
        window->repaint();
        // save() returns false when the file cannot be written, for instance when the folder does
        // not exist, and then the test fails. The size is part of the name, as in
        // window-1920x1080.png.
        EXPECT_TRUE(window->grab().save(
            QDir(folder).filePath(QStringLiteral("window-%1x%2.png").arg(size.width()).arg(size.height()))));
    }
}

}  // namespace
}  // namespace gentrans::test
