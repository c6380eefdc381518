// "save chart" and "Save Chart": either chart as a placeable metafile through one dialog.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include "Wmf2Svg.h"
#include "WmfReader.h"
#include "charts/ChartSizes.h"
#include "tests/ui/WindowFixture.h"
#include "ui/ChartExport.h"

namespace gentrans::test {
namespace {

using wmf::test::readWmf;
using wmf::test::WmfReading;
namespace fn = wmf::test::fn;

// A file that cannot be opened gives the same empty array as an empty file, so a missing export
// does not stop a test here; it has to show in what the caller checks next.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing truncates what was there. The size comparison turns a short write, or the -1
// of a failed one, into false. The file closes when it goes out of scope, so the bytes are flushed
// before the caller uses the path.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

std::vector<QString> svgTextsOf(const QString& svg) {
    std::vector<QString> texts;
    for (const auto& text : wmf::test::svgTexts(svg)) texts.push_back(text.text);
    return texts;
}

// Counts the texts that are a number as a whole: "12", "-0.5" and "0,25" count, "time [s]" and
// ".5" do not. Point and comma are both accepted, so the count of axis labels does not hang on the
// decimal separator.
int numberTexts(const std::vector<QString>& texts) {
    static const QRegularExpression number(QStringLiteral(R"(^-?\d+([.,]\d+)?$)"));
    return static_cast<int>(
        std::count_if(texts.begin(), texts.end(), [](const QString& t) { return number.match(t).hasMatch(); }));
}

// Compares whole strings, case included; a label that merely contains the wanted text is not
// found.
bool contains(const std::vector<QString>& texts, const QString& wanted) {
    return std::find(texts.begin(), texts.end(), wanted) != texts.end();
}

class ExportTest : public WindowTest {
protected:
    // Exports through the chart's button into a fresh file; the bytes, or empty when none.
    QByteArray exportChart(const char* button, const QString& name = QStringLiteral("chart.wmf")) {
        const QString path = folder.filePath(name);
        // The answer has to be in place before the click, because the click runs the whole export,
        // dialog included, before it returns.
        dialogs->pictureAnswer = path;
        click(button);
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
        return fileBytes(path);
    }

    // googletest builds a new fixture for each test, so each starts with an empty folder, which is
    // deleted with its contents afterwards.
    QTemporaryDir folder;
};

// One chart with the button that exports it. The sizes are those of the picture, one less than the
// widget's: 912 by 560 stands for a widget of 913 by 561.
struct ChartCase {
    const char* button;
    const char* chart;
    int width;
    int height;
};

class ExportEachChartTest : public ExportTest, public ::testing::WithParamInterface<ChartCase> {};

// Our own reader walks every record: checksum, header, sizes, object bookkeeping, EOF last.
TEST_P(ExportEachChartTest, PictureIsTheClientAreaLessOnePixelAndWalksCleanly) {
    const ChartCase& c = GetParam();
    // Both charts are filled whichever case runs: the calculation draws the results, Button3 the
    // inductances.
    control<QSlider>("TrackBar2")->setValue(1);
    calculate();
    click("Button3");
    const QSize client = control<QWidget>(c.chart)->size();
    // Checked before the export, so that a changed window layout fails here and is not taken for a
    // wrong picture size.
    ASSERT_EQ(client, QSize(c.width + 1, c.height + 1));

    const WmfReading reading = readWmf(exportChart(c.button));
    // The reader collects its complaints instead of stopping at the first, and each becomes a
    // failure of its own.
    for (const std::string& problem : reading.problems) ADD_FAILURE() << problem;
    EXPECT_EQ(reading.right, c.width);
    EXPECT_EQ(reading.bottom, c.height);
    EXPECT_EQ(reading.unitsPerInch, 96);
    // An ASSERT, because back() on an empty list in the next check would be undefined.
    ASSERT_FALSE(reading.records.empty());
    EXPECT_EQ(reading.records.back().function, fn::Eof);
    EXPECT_FALSE(reading.find(fn::Polyline).empty());
    EXPECT_FALSE(reading.find(fn::ExtTextOut).empty());
    EXPECT_FALSE(reading.find(fn::CreateFont).empty());
    EXPECT_EQ(dialogs->pictureCalls, 1);
    EXPECT_EQ(control<QWidget>(c.chart)->size(), client);  // drawing the picture left the widget alone
}

// The last argument names each case after its chart, so a failure reads ".../Chart1" instead of
// ".../0". googletest wants these names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Charts, ExportEachChartTest,
                         ::testing::Values(ChartCase{"Button2", "Chart1", 912, 560},
                                           ChartCase{"Button1", "Chart2", 888, 568}),
                         [](const auto& testCase) { return std::string(testCase.param.chart); });

TEST_F(ExportTest, OutsideConverterReadsBothChartsAfterTheirCommands) {
    if (!wmf::test::wmf2svgAvailable()) GTEST_SKIP() << "wmf2svg not on PATH";
    control<QSlider>("TrackBar2")->setValue(1);
    calculate();
    click("Button3");

    const auto results = wmf::test::convertToSvg(exportChart("Button2", "results.wmf"));
    ASSERT_EQ(results.exitCode, 0) << results.messages.toStdString();
    // Checked besides the exit code, so that a conversion which reports an error and still ends
    // with 0 fails the test.
    EXPECT_FALSE(results.messages.contains("error", Qt::CaseInsensitive)) << results.messages.toStdString();
    EXPECT_GE(wmf::test::svgPolylines(results.svg).size(), 2u);  // two curves at least, with axes
    const auto resultTexts = svgTextsOf(results.svg);
    EXPECT_TRUE(contains(resultTexts, "time [s]"));
    EXPECT_GE(numberTexts(resultTexts), 6);

    const auto inductances = wmf::test::convertToSvg(exportChart("Button1", "inductances.wmf"));
    ASSERT_EQ(inductances.exitCode, 0) << inductances.messages.toStdString();
    EXPECT_FALSE(inductances.messages.contains("error", Qt::CaseInsensitive)) << inductances.messages.toStdString();
    EXPECT_GE(wmf::test::svgPolylines(inductances.svg).size(), 2u);
    const auto inductanceTexts = svgTextsOf(inductances.svg);
    EXPECT_TRUE(contains(inductanceTexts, "Inductance for d and q axes /relative values/"));
    EXPECT_GE(numberTexts(inductanceTexts), 6);
}

TEST_F(ExportTest, EmptyChartsStillShowAxesAndTexts) {
    // Neither a calculation nor Button3 has run, so there are no curves and the texts must come
    // from the axes and titles alone.
    const WmfReading results = readWmf(exportChart("Button2", "results.wmf"));
    const WmfReading inductances = readWmf(exportChart("Button1", "inductances.wmf"));
    EXPECT_TRUE(results.problems.empty());
    EXPECT_TRUE(inductances.problems.empty());
    EXPECT_FALSE(results.find(fn::ExtTextOut).empty());
    EXPECT_FALSE(inductances.find(fn::ExtTextOut).empty());
    // The skip comes after the checks with the project's own reader, so those still count on a
    // machine without the converter.
    if (!wmf::test::wmf2svgAvailable()) GTEST_SKIP() << "wmf2svg not on PATH";
    const auto resultSvg = wmf::test::convertToSvg(fileBytes(folder.filePath("results.wmf")));
    const auto inductanceSvg = wmf::test::convertToSvg(fileBytes(folder.filePath("inductances.wmf")));
    EXPECT_TRUE(contains(svgTextsOf(resultSvg.svg), "time [s]")) << resultSvg.svg.toStdString();
    EXPECT_GE(numberTexts(svgTextsOf(resultSvg.svg)), 2);
    const auto inductanceTexts = svgTextsOf(inductanceSvg.svg);
    EXPECT_TRUE(contains(inductanceTexts, "Inductance for d and q axes /relative values/"));
    EXPECT_GE(numberTexts(inductanceTexts), 6);  // the fixed left axis 0..3
}

TEST_F(ExportTest, ConfirmingTheSameNameAgainReplacesTheFile) {
    const QString path = folder.filePath("chart.wmf");
    // With a file already there, even the first export has to overwrite.
    ASSERT_TRUE(writeBytes(path, "old contents"));
    const QByteArray inductances = exportChart("Button1");
    EXPECT_EQ(readWmf(inductances).right, 888);
    // The widths differ, 888 against 912, so the right edge tells which chart the file holds now.
    EXPECT_EQ(readWmf(exportChart("Button2")).right, 912);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"chart.wmf"});  // no temporary left
}

TEST_F(ExportTest, CancelWritesAndShowsNothing) {
    // No answer is set for the dialog, which stands for cancelling it. The two counted calls below
    // show that it was opened all the same.
    click("Button2");
    click("Button1");
    EXPECT_EQ(dialogs->pictureCalls, 2);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_TRUE(messages.empty());
}

// As root no folder is read-only, so the refusals below do not depend on permissions.
TEST_F(ExportTest, PathThatCannotBeCreatedShowsTheNameAndKeepsWhatExists) {
    const QString existing = folder.filePath("existing.wmf");
    ASSERT_TRUE(writeBytes(existing, "user's picture"));
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.wmf"));
    // The first path lacks its parent folder. The last has a name of 304 characters, above the 255
    // bytes that common file systems allow.
    const QString refused[] = {
        folder.filePath("missing/chart.wmf"),
        folder.filePath("existing.wmf/chart.wmf"),  // under a file
        folder.filePath("folder.wmf"),              // a folder of that name
        folder.filePath(QString(300, QLatin1Char('x')) + ".wmf"),
    };
    control<QSlider>("TrackBar2")->setValue(1);
    calculate();
    const std::size_t pointsBefore = points(15);
    for (const QString& path : refused) {
        // Emptied for each path, so that the size of 1 below counts this click's message and not
        // the earlier ones.
        messages.clear();
        dialogs->pictureAnswer = path;
        click("Button2");
        ASSERT_EQ(messages.size(), 1u) << path.toStdString();
        EXPECT_EQ(messages[0], "Cannot create file " + path);
    }
    EXPECT_EQ(fileBytes(existing), "user's picture");
    EXPECT_TRUE(QDir(folder.filePath("folder.wmf")).isEmpty());
    // entryList sorts by name unless told otherwise, which makes the order of the expected list
    // certain.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"existing.wmf", "folder.wmf"}));
    EXPECT_EQ(points(15), pointsBefore);

    // The part below needs a folder that refuses writing; root would get past it.
    if (geteuid() == 0) return;
    QDir(folder.path()).mkdir("locked");
    const QString kept = folder.filePath("locked/chart.wmf");
    ASSERT_TRUE(writeBytes(kept, "user's picture"));
    // The file itself stays writable and reachable; what is refused is creating anything new in
    // its folder. The export must therefore fail before it touches the existing picture.
    QFile::setPermissions(folder.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
    messages.clear();
    dialogs->pictureAnswer = kept;
    click("Button2");
    // Restored before the checks, because a failing ASSERT returns at once and the temporary
    // folder could not then delete what is inside "locked".
    QFile::setPermissions(folder.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Cannot create file " + kept);
    EXPECT_EQ(fileBytes(kept), "user's picture");
}

TEST(ExportPictureSizeTest, OnePixelLessButAtLeastOne) {
    EXPECT_EQ(ExportPictureSize({913, 561}), QSize(912, 560));
    // One less would give 0 by -1, and both are raised to 1; in the next case -5 becomes 1 and 2
    // becomes 1 by the plain subtraction.
    EXPECT_EQ(ExportPictureSize({1, 0}), QSize(1, 1));
    EXPECT_EQ(ExportPictureSize({-5, 2}), QSize(1, 1));
}

// The real picture dialog, answered from inside its own loop.
class PictureDialogTest : public ExportTest {
protected:
    // Runs the dialog; answer sees it open and picks the file name to confirm (empty: cancel).
    std::optional<QString> choose(const std::function<QString(QFileDialog&)>& answer) {
        // The dialog call below blocks in its own event loop, so the answer is queued first and
        // fires inside that loop. Capturing by reference is sound because this method does not
        // return before the dialog does.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            const QString name = answer(*dialog);
            if (name.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(name);
                // The call is virtual, so QFileDialog's own accept still runs, although it is
                // reached through the base class.
                static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it
            }
        });
        return dialogs_.getSavePictureFileName(window.get());
    }

    // Not the fixture's dialogs with their preset answers. One object serves every choose call of
    // a test, so what it remembers can carry over from one dialog to the next.
    QtFileDialogs dialogs_;
};

TEST_F(PictureDialogTest, StartsAtHomeThenOffersTheLastNameForEitherChart) {
    QString firstFolder;
    const auto first = choose([&](QFileDialog& dialog) {
        firstFolder = dialog.directory().absolutePath();
        EXPECT_EQ(dialog.nameFilters(), QStringList{"*.wmf"});
        return folder.filePath("picture");
    });
    EXPECT_EQ(firstFolder, QDir::homePath());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, folder.filePath("picture.wmf"));  // the default suffix

    QString offered;
    // Returning an empty name makes choose reject the dialog. The cancelled round must not lose
    // the remembered name, which the third dialog has to offer again.
    EXPECT_FALSE(choose([&](QFileDialog& dialog) {
        offered = dialog.selectedFiles().value(0);
        return QString();
    }));
    EXPECT_EQ(offered, folder.filePath("picture.wmf"));
    // Cleared so that the last check sees what the third dialog offers, not a value left from the
    // second.
    offered.clear();
    EXPECT_TRUE(choose([&](QFileDialog& dialog) {
        offered = dialog.selectedFiles().value(0);
        return offered;
    }));
    EXPECT_EQ(offered, folder.filePath("picture.wmf"));
}

// Browsing must not read files (a file of /proc can block the read forever): the dialog is Qt's
// own, and its icons and types come from names alone.
TEST_F(PictureDialogTest, BrowsingReadsNoFile) {
    QFile document(folder.filePath("report"));
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    // The bytes begin like a PDF while the name "report" has no suffix, so a type found from the
    // content differs from one found from the name.
    document.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n");
    document.close();

    bool nameOnly = false, ownDialog = false;
    EXPECT_FALSE(choose([&](QFileDialog& dialog) {
        nameOnly = dynamic_cast<const NameOnlyIconProvider*>(dialog.iconProvider()) != nullptr;
        ownDialog = dialog.testOption(QFileDialog::DontUseNativeDialog);
        return QString();
    }));
    EXPECT_TRUE(nameOnly);
    EXPECT_TRUE(ownDialog);

    const NameOnlyIconProvider icons;
    const QString sniffed = QFileIconProvider().type(QFileInfo(document.fileName()));
    EXPECT_NE(icons.type(QFileInfo(document.fileName())), sniffed)
        << "the content would have told " << sniffed.toStdString();
    EXPECT_EQ(icons.type(QFileInfo(folder.path())), "Folder");
    // The expected text is looked up by extension instead of written out, so it follows the MIME
    // database and language of the machine.
    EXPECT_EQ(icons.type(QFileInfo(folder.filePath("chart.wmf"))),
              QMimeDatabase().mimeTypeForFile("chart.wmf", QMimeDatabase::MatchExtension).comment());
}

}  // namespace
}  // namespace gentrans::test
