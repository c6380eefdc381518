// The window as the program starts it: layout, stored defaults, first activation.
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>

#include "core/Version.h"
#include "model/DataSets.h"
#include "tests/ui/WindowFixture.h"

namespace gentrans::test {
namespace {

using StartupTest = WindowTest;

// One control by its object name with the rectangle geometry() must return. x and y count from the
// control's own parent, not from the window, so rectangles of controls with different parents
// cannot be compared with each other.
struct Placement {
    const char* name;
    int x, y, width, height;
};

// clang-format off
constexpr Placement Placements[] = {
    {"Data", 16, 16, 1297, 73},           {"CheckBox1", 88, 96, 97, 17},
    {"interval", 520, 96, 169, 17},       {"CSpinEdit1", 704, 96, 41, 22},
    {"TrackBar1", 808, 96, 313, 32},      {"Edit1", 1168, 96, 105, 21},
    {"PageControl1", 16, 128, 1281, 649}, {"Label5", 280, 792, 104, 16},
    {"TrackBar2", 384, 792, 697, 25},     {"Chart1", 8, 32, 913, 561},
    {"GroupBox1", 936, 32, 105, 561},     {"RG1", 1064, 184, 193, 121},
    {"Nonlin_dq_the_same", 1064, 312, 207, 17}, {"Calc", 1104, 352, 97, 41},
    {"GroupBox2", 1056, 8, 201, 121},     {"ComboBox3", 8, 20, 185, 21},
    {"Read_Parameters", 8, 48, 177, 25},  {"Save_Parameters", 8, 80, 177, 25},
    {"ComboBox2", 1088, 144, 137, 21},    {"GroupBox3", 1064, 408, 193, 105},
    {"Both_curves", 32, 20, 113, 17},     {"skok", 48, 44, 89, 21},
    {"ComboBox1", 32, 76, 133, 21},       {"clear_charts", 1072, 536, 81, 33},
    {"Button2", 1168, 536, 81, 33},       {"Show_Legend", 1112, 584, 105, 25},
    // The matrices are taller by their column labels; the track bar ends above the pages.
    {"Label1", 104, 96, 87, 20},          {"SG1", 104, 128, 409, 122},
    {"Label2", 536, 104, 87, 20},         {"SG2", 536, 128, 409, 122},
    {"Label3", 104, 264, 163, 20},        {"SG3", 104, 296, 409, 122},
    {"Label4", 536, 264, 163, 20},        {"SG4", 536, 296, 409, 122},
    {"Chart2", 40, 24, 889, 569},         {"Button3", 1072, 312, 113, 49},
    {"Button1", 1072, 392, 113, 41},      {"CB0", 16, 24, 73, 17},
    {"CB12", 16, 312, 73, 17},            {"CB13", 16, 352, 65, 17},
    {"CB17", 16, 448, 49, 25},            {"CB19", 16, 504, 57, 17},
};
// clang-format on

QRect placementRect(const Placement& p) { return QRect(p.x, p.y, p.width, p.height); }

TEST_F(StartupTest, ControlsStandWhereTheLayoutPutsThemAndStayThereWhenTheWindowIsSmaller) {
    // The menu bar comes above the stored layout.
    EXPECT_EQ(window->size(), TForm1::StoredClientSize + QSize(0, window->menuBar()->height()));
    // The name is streamed with each check, as the loop would otherwise not tell which of the
    // controls is out of place.
    for (const Placement& p : Placements) EXPECT_EQ(control<QWidget>(p.name)->geometry(), placementRect(p)) << p.name;

    // Smaller, the surface scrolls instead of moving or cutting the controls.
    window->resize(900, 600);
    // The resize takes effect through events. Without this call the second pass could compare
    // places from before the layout had run.
    QCoreApplication::processEvents();
    // The same table is used again, although at 900 pixels the window is narrower than the grid
    // with its 1297. The geometry must not change by a pixel, since scrolling moves the surface
    // and not the controls on it.
    for (const Placement& p : Placements) EXPECT_EQ(control<QWidget>(p.name)->geometry(), placementRect(p)) << p.name;
    const QStatusBar* bar = window->statusBar();
    // The status bar follows the window and not the scrolled surface, so it takes the new width.
    EXPECT_EQ(bar->width(), 900);
    // bottom() is the last row of pixels inside the rectangle: 599 in a window 600 high.
    EXPECT_EQ(bar->geometry().bottom(), window->height() - 1);
}

TEST_F(StartupTest, TitleNamesTheDataSetAndMarksEdits) {
    // windowTitle() returns the text with its [*] placeholder. Qt shows a star there, or nothing,
    // according to isWindowModified(), so edits are checked by that flag and not by the title.
    EXPECT_EQ(window->windowTitle(),
              QString::fromUtf8("1. GS_model_22_TWW_200_2[*] \u2013 ") + qApp->applicationName());
    EXPECT_FALSE(window->isWindowModified());
    editCell(3, 1, "16000");
    EXPECT_TRUE(window->isWindowModified());
    editCell(3, 1, "16000");  // the same text again is no edit, and changes nothing
    EXPECT_TRUE(window->isWindowModified());

    auto* sets = control<QComboBox>("ComboBox3");
    sets->setCurrentIndex(1);
    // The edit above is still unsaved, so the load asks first. The answer must be in place before
    // the signal is sent, because the prompt comes up while the signal is handled.
    closePrompt->answer = UnsavedEditsPrompt::Answer::Discard;
    emit sets->activated(1);
    EXPECT_TRUE(window->windowTitle().startsWith("2. GS_model_33_TWW_200_2[*]"));
    EXPECT_FALSE(window->isWindowModified());
}

TEST_F(StartupTest, ChoicesStartWithTheirStoredItemsAndTexts) {
    // What a box must show: the selected index, its text and the number of items. Checking index
    // and text together catches items that were reordered as well as items that were renamed.
    struct ComboCase {
        const char* name;
        int selected;
        QString text;
        int items;
    };
    // The stored texts of the boxes without a selection, as the items that run the same way.
    for (const auto& c : {ComboCase{"ComboBox1", 1, "Runge-Kutta order 6", 2}, ComboCase{"skok", 0, "dt = 1 ms", 3},
                          ComboCase{"ComboBox2", 1, "work in power system", 2},
                          ComboCase{"ComboBox3", 0, "1. GS_model_22_TWW_200_2", 3}}) {
        const auto* combo = control<QComboBox>(c.name);
        EXPECT_EQ(combo->currentIndex(), c.selected) << c.name;
        EXPECT_EQ(combo->currentText(), c.text) << c.name;
        EXPECT_EQ(combo->count(), c.items) << c.name;
    }
    // The scheme is read through the window, which ties the selected item, Runge-Kutta order 6, to
    // the integration that will be run.
    EXPECT_EQ(window->integrationScheme(), IntegrationScheme::SixStage);
    EXPECT_TRUE(control<QRadioButton>("RG1_1")->isChecked());
    EXPECT_EQ(control<QRadioButton>("RG1_1")->text(), "Linear Syn Generator ");
    EXPECT_EQ(control<QSpinBox>("CSpinEdit1")->value(), 37);
    EXPECT_EQ(control<QSpinBox>("CSpinEdit1")->maximum(), 100);
    EXPECT_EQ(control<QSlider>("TrackBar1")->value(), 25);
    EXPECT_EQ(control<QSlider>("TrackBar2")->value(), 5);
    EXPECT_EQ(control<QLineEdit>("Edit1")->text(), "Edit1");
    EXPECT_FALSE(control<QLineEdit>("Edit1")->isEnabled());
    EXPECT_TRUE(control<QCheckBox>("Nonlin_dq_the_same")->isChecked());
    EXPECT_EQ(control<QTabWidget>("PageControl1")->currentIndex(), 0);
    // Boxes 2 and 15 start ticked and the other 18 do not. Tests that look at visible curves start
    // from this state.
    for (int n = 0; n < 20; ++n) EXPECT_EQ(box(n)->isChecked(), n == 2 || n == 15) << n;
}

TEST_F(StartupTest, StoredChecksPlotNothingAndTrackBarsHaveNoHint) {
    // Boxes 2 and 15 are ticked at the start, yet a series gets no points before a calculation.
    for (int s = 0; s < chart().seriesCount(); ++s) EXPECT_EQ(points(s), 0u) << s;
    EXPECT_TRUE(control<QSlider>("TrackBar1")->toolTip().isEmpty());
    EXPECT_TRUE(control<QSlider>("TrackBar2")->toolTip().isEmpty());
    // The values show beside the bars from the start.
    EXPECT_EQ(control<QLabel>("BandValue")->text(), "25 %");
    // text() of the spin box includes the suffix and the decimal comma, so the check covers the
    // unit and the number format as well as the value.
    EXPECT_EQ(control<QDoubleSpinBox>("duration")->text(), "5,00 s");
    // The name belongs to column 37, the value at which CSpinEdit1 starts.
    EXPECT_EQ(control<QLabel>("ParameterName")->text(), "= LD1");
    for (int panel = 0; panel < 4; ++panel) EXPECT_TRUE(window->statusPanelText(panel).isEmpty()) << panel;
    EXPECT_TRUE(messages.empty());
}

TEST_F(StartupTest, GridShowsHeadersInRowZeroAndDataSetOneAfterActivation) {
    // Both sizes are asserted before the loop, so the test stops here rather than going on to
    // compare cells the grid does not have.
    ASSERT_EQ(grid().columnCount(), 60);
    ASSERT_EQ(grid().rowCount(), 2);
    for (int c = 0; c < 60; ++c) {
        EXPECT_EQ(gridText(c, 0).toStdString(), GeneratorHeaders[c]) << c;
        EXPECT_EQ(gridText(c, 1).toStdString(), DataSet1[c]) << c;
    }
    // The headers are a row of the model and not a header view, so the model itself must refuse
    // edits in row 0 while allowing them in row 1. Column 3 stands as the sample for both.
    EXPECT_FALSE(grid().flags(grid().index(0, 3)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid().flags(grid().index(1, 3)) & Qt::ItemIsEditable);
    EXPECT_EQ(control<QTableView>("Data")->height(), 73);
}

TEST_F(StartupTest, OnlyTheFirstActivationLoadsTheDataSet) {
    // The fixture has already activated the window once, which loaded data set 1. The edit is made
    // in between, so a second load would show by overwriting it.
    editCell(3, 1, "16000");
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window.get(), &activation);
    EXPECT_EQ(gridText(3, 1), "16000");
    // The grid and the table behind it are checked separately, since a reload could reach one and
    // not the other.
    EXPECT_EQ(table.cell(3, 1), "16000");
}

// The menus make undo and the version discoverable; their notes leave the window usable.
TEST_F(StartupTest, MenusOfferUndoWithItsKeysAndHelpWithTheVersion) {
    auto* undo = window->findChild<QAction*>(QStringLiteral("UndoAction"));
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QStringList menus;
    bool undoInAMenu = false;
    for (QAction* entry : window->menuBar()->actions()) {
        menus << entry->text();
        // menu() is null for an entry that opens no menu, so it is tested before its actions are
        // searched. The same QAction has to be in a menu, which is what makes the shortcut and the
        // entry one command.
        if (entry->menu() != nullptr && entry->menu()->actions().contains(undo)) undoInAMenu = true;
    }
    // The texts contain the ampersand that marks the access key, and the order of the menus is
    // compared too.
    EXPECT_EQ(menus, QStringList({"&Edit", "&Help"}));
    EXPECT_TRUE(undoInAMenu);

    window->findChild<QAction*>(QStringLiteral("AboutAction"))->trigger();
    auto* about = window->findChild<QMessageBox*>(QStringLiteral("AboutNote"));
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->text().contains(QStringLiteral("gentrans ") + QString::fromLatin1(ProgramVersion)));
    // A modal note would block the window until it was closed. The test could not go on to press
    // F1 in the window either.
    EXPECT_FALSE(about->isModal());
    about->close();

    QTest::keyClick(window.get(), Qt::Key_F1);
    auto* help = window->findChild<QMessageBox*>(QStringLiteral("HelpNote"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->text().contains(QStringLiteral("Calculate")));
    help->close();
}

}  // namespace
}  // namespace gentrans::test
