// The charts' context menus: pictures in any format, and the kept runs as the batch runner's CSV.
#include <sstream>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>

#include "cli/BatchRunner.h"
#include "tests/ui/WindowFixture.h"
#include "ui/FileDialogs.h"

namespace gentrans::test {
namespace {

// Drives the charts' context menus through a window: a context menu event opens the menu, an
// action is triggered, and the outcome is read back from a temporary folder or the clipboard. The
// expected CSV comes from calling RunCli in the same process with matching arguments, so window
// and batch runner are compared with each other, not with stored text. File dialog answers are set
// on dialogs before an action is chosen, and what the window reports collects in messages. The
// last test calls WithPictureSuffix directly, without a window.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What gentrans-cli writes for the arguments with "--csv -".
std::string cliCsv(std::vector<std::string> arguments) {
    // RunCli takes its arguments as main does, so the program name has to come first.
    // {"--duration", "1"} becomes gentrans-cli --duration 1 --csv -.
    arguments.insert(arguments.begin(), "gentrans-cli");
    arguments.insert(arguments.end(), {"--csv", "-"});
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, so that vector must not change from here
    // until RunCli returns.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    std::ostringstream out;
    std::ostringstream err;
    // A failed run is reported with its error text but does not stop the function; callers still
    // get whatever was written.
    EXPECT_EQ(RunCli(static_cast<int>(argv.size()), argv.data(), out, err), 0) << err.str();
    return out.str();
}

class ContextMenuTest : public WindowTest {
protected:
    // Right-clicks the chart; the menu that pops up, or null.
    QMenu* openMenu(const char* chartName) {
        QWidget* chart = control<QWidget>(chartName);
        const QPoint at(100, 100);
        // sendEvent delivers the event before it returns, so the menu can be looked for at once. A
        // menu run with exec() would hold the call here until it closed.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, chart->mapToGlobal(at));
        QApplication::sendEvent(chart, &event);
        // Menus opened earlier may still be children of the chart, so visibility decides. That is
        // why the tests hide each menu before they open the next.
        for (QMenu* menu : chart->findChildren<QMenu*>()) {
            if (menu->isVisible()) return menu;
        }
        return nullptr;
    }

    // Compares the whole text, including the single character "…". Null if no action has it.
    static QAction* action(QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions()) {
            if (action->text() == text) return action;
        }
        return nullptr;
    }

    // Opens the chart's menu and chooses the action, as the user would.
    void choose(const char* chartName, const QString& text) {
        QMenu* menu = openMenu(chartName);
        // A failed ASSERT leaves only this function: the calling test goes on without the action
        // having been triggered.
        ASSERT_NE(menu, nullptr);
        QAction* chosen = action(*menu, text);
        ASSERT_NE(chosen, nullptr) << text.toStdString();
        ASSERT_TRUE(chosen->isEnabled()) << text.toStdString();
        // The action is triggered after the menu is hidden, so hiding must not destroy it.
        menu->hide();
        chosen->trigger();
    }

    QTemporaryDir folder;
};

TEST_F(ContextMenuTest, MenusOfferPicturesAndOnTheResultChartResultsOnceARunExists) {
    QMenu* inductanceMenu = openMenu("Chart2");
    ASSERT_NE(inductanceMenu, nullptr);
    QStringList texts;
    for (QAction* action : inductanceMenu->actions()) texts << action->text();
    EXPECT_EQ(texts, (QStringList{"Save picture…", "Copy picture"}));
    inductanceMenu->hide();

    QMenu* resultMenu = openMenu("Chart1");
    ASSERT_NE(resultMenu, nullptr);
    EXPECT_TRUE(action(*resultMenu, "Save picture…")->isEnabled());
    // Without a run the result actions are present but disabled, so action() must find them here
    // too.
    EXPECT_FALSE(action(*resultMenu, "Save results as CSV…")->isEnabled());
    EXPECT_FALSE(action(*resultMenu, "Copy results")->isEnabled());
    resultMenu->hide();

    control<QSlider>("TrackBar2")->setValue(1);
    calculate();
    resultMenu = openMenu("Chart1");
    ASSERT_NE(resultMenu, nullptr);
    EXPECT_TRUE(action(*resultMenu, "Save results as CSV…")->isEnabled());
    EXPECT_TRUE(action(*resultMenu, "Copy results")->isEnabled());
    resultMenu->hide();
}

// One command told twice: sweep sets the window's "interval" box, cliArguments asks the batch
// runner for the same. Both must describe the same run. The name becomes part of the test's name,
// so it may hold only letters, digits and underscores.
struct CsvCase {
    const char* name;
    bool sweep;
    std::vector<std::string> cliArguments;
};

// The fixture already has googletest's Test as a base, so only the parameter interface is added;
// TestWithParam would bring in a second Test.
class ResultsCsvTest : public ContextMenuTest, public ::testing::WithParamInterface<CsvCase> {};

// The window's CSV of a command is byte for byte what the batch runner writes for it.
TEST_P(ResultsCsvTest, SavedAndCopiedResultsAreTheBatchRunnersCsv) {
    // Must agree with "--duration 1" in the cases' arguments.
    control<QSlider>("TrackBar2")->setValue(1);
    control<QCheckBox>("interval")->setChecked(GetParam().sweep);
    calculate();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    const std::string expected = cliCsv(GetParam().cliArguments);
    ASSERT_FALSE(expected.empty());

    const QString path = folder.filePath("results.csv");
    dialogs->csvAnswer = path;
    choose("Chart1", "Save results as CSV…");
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_EQ(fileBytes(path).toStdString(), expected);

    choose("Chart1", "Copy results");
    std::string tabbed = expected;
    // Copied text differs from the file only in its separator: "time,Id,If," turns into tabs
    // between the same names. This holds as long as no field contains a comma itself.
    std::replace(tabbed.begin(), tabbed.end(), ',', '\t');
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied.toStdString(), tabbed);
    EXPECT_TRUE(copied.startsWith(GetParam().sweep ? "change\ttime\tId\t" : "time\tId\tIf\t"));
}

// The test ticks the sweep but chooses no parameter, so the number after --sweep has to be the one
// the window varies by itself.
INSTANTIATE_TEST_SUITE_P(Commands, ResultsCsvTest,
                         ::testing::Values(CsvCase{"SingleRun", false, {"--duration", "1"}},
                                           CsvCase{"Sweep", true, {"--duration", "1", "--sweep", "37"}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ContextMenuTest, EachCalculateKeepsOnlyItsOwnRuns) {
    control<QSlider>("TrackBar2")->setValue(1);
    control<QCheckBox>("interval")->setChecked(true);
    // The sweep comes first on purpose: if its runs were kept, the text copied after the single
    // run would differ from that of a single run.
    calculate();
    control<QCheckBox>("interval")->setChecked(false);
    calculate();
    choose("Chart1", "Copy results");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), [] {
        std::string text = cliCsv({"--duration", "1"});
        std::replace(text.begin(), text.end(), ',', '\t');
        return text;
    }());

    // A failed command keeps nothing: there is nothing of it to save.
    control<QCheckBox>("interval")->setChecked(true);
    control<QSpinBox>("CSpinEdit1")->setValue(0);
    calculate();
    // Messages add up over the test, so exactly one also shows that the two earlier runs reported
    // none.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].toStdString(),
              "Parameter 0 cannot be varied for this problem type\nColumn \"Name\" (number 0)");
    QMenu* menu = openMenu("Chart1");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(action(*menu, "Copy results")->isEnabled());
    menu->hide();
}

TEST_F(ContextMenuTest, CsvThatCannotBeWrittenShowsTheNameAndKeepsTheOldFile) {
    control<QSlider>("TrackBar2")->setValue(1);
    calculate();
    // The folder "missing" is not created, so the file cannot be opened for writing.
    dialogs->csvAnswer = folder.filePath("missing/results.csv");
    choose("Chart1", "Save results as CSV…");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].toStdString(),
              ("Cannot create file " + folder.filePath("missing/results.csv")).toStdString());

    messages.clear();
    dialogs->csvAnswer.reset();  // cancelled
    choose("Chart1", "Save results as CSV…");
    // The count covers both attempts: the cancelled one did ask for a name too.
    EXPECT_EQ(dialogs->csvCalls, 2);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// The suffix in the chosen name decides the format; magic is what the file must begin with.
struct PictureCase {
    const char* suffix;
    QByteArray magic;
};

class PictureFormatTest : public ContextMenuTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureFormatTest, SavedPictureHasTheFormatOfItsName) {
    for (const char* chartName : {"Chart1", "Chart2"}) {
        const QString path = folder.filePath(QStringLiteral("%1.%2").arg(chartName, GetParam().suffix));
        dialogs->chartPictureAnswer = path;
        choose(chartName, "Save picture…");
        ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
        EXPECT_TRUE(fileBytes(path).startsWith(GetParam().magic)) << path.toStdString();
    }
    EXPECT_EQ(dialogs->chartPictureCalls, 2);
    EXPECT_EQ(dialogs->pictureCalls, 0);  // not the metafile dialog of the buttons
}

INSTANTIATE_TEST_SUITE_P(Formats, PictureFormatTest,
                         ::testing::Values(PictureCase{"wmf", QByteArray::fromHex("d7cdc69a")},
                                           PictureCase{"png", QByteArray("\x89PNG", 4)},
                                           PictureCase{"svg", QByteArray("<?xml")},
                                           PictureCase{"pdf", QByteArray("%PDF")}),
                         [](const auto& testCase) { return std::string(testCase.param.suffix); });

TEST_F(ContextMenuTest, CopiedPictureIsTheChartAsExported) {
    choose("Chart1", "Copy picture");
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(912, 560));
    choose("Chart2", "Copy picture");
    const QImage inductances = QGuiApplication::clipboard()->image();
    EXPECT_EQ(inductances.size(), QSize(888, 568));
    // The empty chart still draws its axes, labels and title on the white background.
    int drawn = 0;
    // Counts pixels other than opaque white. The size check alone would pass for a blank picture;
    // the limit below is only a lower bound, so small differences in font drawing do not matter.
    for (int y = 0; y < inductances.height(); ++y) {
        for (int x = 0; x < inductances.width(); ++x) drawn += inductances.pixel(x, y) != qRgb(255, 255, 255);
    }
    EXPECT_GT(drawn, 2000);
}

TEST(WithPictureSuffixTest, KnownSuffixStaysOtherwiseTheFiltersIsAdded) {
    // A known suffix counts in either case, as "PDF" shows, even against the filter. The "v2" of
    // chart.v2 is no picture suffix, so ".pdf" is appended and nothing replaced; an empty filter
    // gives ".wmf".
    const struct {
        const char* chosen;
        const char* filter;
        const char* expected;
    } cases[] = {
        {"/a/chart.png", "Windows metafile (*.wmf)", "/a/chart.png"},
        {"/a/chart.PDF", "PNG image (*.png)", "/a/chart.PDF"},
        {"/a/chart", "SVG drawing (*.svg)", "/a/chart.svg"},
        {"/a/chart.v2", "PDF document (*.pdf)", "/a/chart.v2.pdf"},
        {"/a/chart", "", "/a/chart.wmf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithPictureSuffix(c.chosen, c.filter), c.expected) << c.chosen << " " << c.filter;
}

}  // namespace
}  // namespace gentrans::test
