// Keyboard shortcuts of the window and parameter files dropped on it.
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>

#include "tests/ui/WindowFixture.h"

namespace gentrans::test {
namespace {

using KeyboardTest = WindowTest;

TEST_F(KeyboardTest, ShortcutsRunTheirCommandsAndShowInTheTooltips) {
    EXPECT_EQ(control<QPushButton>("Calc")->toolTip(), "Calculate (F5)");
    EXPECT_EQ(control<QPushButton>("Read_Parameters")->toolTip(), "Read Data from File (Ctrl+O)");
    EXPECT_EQ(control<QPushButton>("Save_Parameters")->toolTip(), "Save Data to File (Ctrl+S)");

    control<QSlider>("TrackBar2")->setValue(1);
    // The key goes to the window and not to a button. The run may go on after the key click
    // returns, so the results are read after the wait.
    QTest::keyClick(window.get(), Qt::Key_F5);
    waitForCalculation();
    EXPECT_EQ(state.StoredResults.rowCount(), 1001u);
    EXPECT_EQ(points(15), 1001u);

    // No answers are set, so both dialogs count as cancelled; the counters alone show that the
    // shortcuts reached their commands.
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs->saveCalls, 1);
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs->openCalls, 1);
    EXPECT_TRUE(messages.empty());
}

// F5 from inside a cell being typed reaches the run with the typed text.
TEST_F(KeyboardTest, F5FromACellEditorRunsWithTheTypedText) {
    control<QSlider>("TrackBar2")->setValue(0);
    auto* view = control<QTableView>("Data");
    view->setCurrentIndex(grid().index(1, 31));
    // Opening the editor moves the focus into it, which is how the next line finds it.
    view->edit(grid().index(1, 31));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    // Stops the test if the focus is elsewhere, since the keys below would then go to some other
    // widget.
    ASSERT_TRUE(view->isAncestorOf(editor));
    // Selects the old text, so that typing replaces it instead of adding to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "2.5");
    // The editor is still open, so its text has to be committed before the run reads the table.
    // The message quoting '2.5' proves it was; the old "2,48" would have raised none.
    QTest::keyClick(editor, Qt::Key_F5);
    waitForCalculation();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "'2.5' is not a valid floating point value\nColumn \"Lad\" (number 31): use a decimal comma");
}

class DropTest : public WindowTest {
protected:
    // Drags the urls over the window and drops them; whether the window took the drop.
    bool drop(const QList<QUrl>& urls) {
        // Both events keep a pointer to this local object, so they are sent with sendEvent, which
        // returns after they are handled, and not posted.
        QMimeData data;
        data.setUrls(urls);
        const QPoint at(600, 40);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Starts as not accepted, so a true result can come only from the window's handling.
        dropped.setAccepted(false);
        QApplication::sendEvent(window.get(), &dropped);
        // Runs what the window may have queued during the drop, so the caller sees the finished
        // state.
        QCoreApplication::processEvents();
        // The answer on entering decides what the user is shown while dragging, so it has to agree
        // with what the drop then does.
        EXPECT_EQ(enter.isAccepted(), dropped.isAccepted());
        return dropped.isAccepted();
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir folder;
};

// A caption and the count 6, then a caption and a value for each of the six columns, with CRLF
// line ends. The last four values are empty lines.
const QByteArray SixColumns =
    "Liczba parametrow dla modelu  =\r\n6\r\nName =\r\n  mine\r\nx =\r\n     1,5e+2\r\n"
    "y =\r\n\r\nz =\r\n\r\nu =\r\n\r\nv =\r\n\r\n";

TEST_F(DropTest, DroppedParameterFileReadsAsReadDataFromFile) {
    // The suffix is in capitals on purpose: the window has to accept it in either case.
    const QString path = writeFile("mine.TXT", SixColumns);
    EXPECT_TRUE(drop({QUrl::fromLocalFile(path)}));
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_EQ(window->statusPanelText(2), "data from file: " + path);
    EXPECT_EQ(grid().columnCount(), 6);
    EXPECT_EQ(gridText(0, 1), "  mine");
    // The file holds "     1,5e+2", that is 1.5 * 100, and the cell shows the number as 150
    // without the spaces, while the name above keeps its own.
    EXPECT_EQ(gridText(1, 1), "150");
    EXPECT_EQ(gridText(2, 1), "");
    EXPECT_EQ(dialogs->openCalls, 0);
}

TEST_F(DropTest, BrokenDroppedFileShowsTheMessageAndKeepsTheTable) {
    const QString path = writeFile("broken.txt", "Liczba parametrow dla modelu  =\r\nsix\r\n");
    // The drop is taken although the read fails: acceptance goes by the kind of file, and the
    // content is judged afterwards.
    EXPECT_TRUE(drop({QUrl::fromLocalFile(path)}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "'six' is not a valid integer value\nLine 2 of broken.txt");
    EXPECT_TRUE(window->statusPanelText(2).isEmpty()) << "nothing was read";
    EXPECT_EQ(grid().columnCount(), 60);
    EXPECT_EQ(gridText(0, 1), "  DO_22");
}

TEST_F(DropTest, OtherDropsAreIgnored) {
    const QString txt = writeFile("mine.txt", SixColumns);
    const QString csv = writeFile("mine.csv", SixColumns);
    // In turn a wrong suffix, an address that is not a local file, two files at once and no file.
    // The contents are valid in the local ones, so what is dropped, and not a failed read, must be
    // the ground for refusing.
    const QList<QUrl> ignored[] = {
        {QUrl::fromLocalFile(csv)},
        {QUrl(QStringLiteral("https://example.org/mine.txt"))},
        {QUrl::fromLocalFile(txt), QUrl::fromLocalFile(txt)},
        {},
    };
    for (const QList<QUrl>& urls : ignored) EXPECT_FALSE(drop(urls)) << urls.size();
    EXPECT_TRUE(window->statusPanelText(2).isEmpty());
    EXPECT_EQ(grid().columnCount(), 60);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace gentrans::test
