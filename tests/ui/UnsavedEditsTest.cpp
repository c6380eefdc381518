// Closing with edits no file holds asks first; the window remembers its place.
#include <QCloseEvent>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "tests/ui/WindowFixture.h"

namespace gentrans::test {
namespace {

using UnsavedEditsTest = WindowTest;
using Answer = UnsavedEditsPrompt::Answer;

bool closeAccepted(QWidget& window) {
    QCloseEvent event;
    QCoreApplication::sendEvent(&window, &event);
    return event.isAccepted();
}

TEST_F(UnsavedEditsTest, ClosingWithoutEditsAsksNothing) {
    EXPECT_TRUE(closeAccepted(*window));
    EXPECT_TRUE(closePrompt->askedAbout.empty());
}

TEST_F(UnsavedEditsTest, CancelKeepsTheWindowDiscardClosesIt) {
    editCell(3, 1, "16000");
    closePrompt->answer = Answer::Cancel;
    EXPECT_FALSE(closeAccepted(*window));
    ASSERT_EQ(closePrompt->askedAbout.size(), 1u);
    EXPECT_EQ(closePrompt->askedAbout[0], "1. GS_model_22_TWW_200_2");
    EXPECT_EQ(table.cell(3, 1), "16000");

    closePrompt->answer = Answer::Discard;
    EXPECT_TRUE(closeAccepted(*window));
    EXPECT_EQ(dialogs->saveCalls, 0);
}

TEST_F(UnsavedEditsTest, SaveWritesTheFileFirstAndACancelledSaveKeepsTheWindow) {
    QTemporaryDir folder;
    editCell(3, 1, "16000");
    closePrompt->answer = Answer::Save;
    EXPECT_FALSE(closeAccepted(*window));  // the save dialog was cancelled
    EXPECT_EQ(dialogs->saveCalls, 1);

    const QString path = folder.filePath("mine.txt");
    dialogs->saveAnswer = path;
    EXPECT_TRUE(closeAccepted(*window));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(window->windowTitle().startsWith("mine.txt[*]"));
    EXPECT_FALSE(window->isWindowModified());

    // A save that fails keeps the window open and says why.
    editCell(3, 1, "17000");
    dialogs->saveAnswer = folder.filePath("missing/mine.txt");
    EXPECT_FALSE(closeAccepted(*window));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(UnsavedEditsTest, PlaceIsRememberedInTheTestsOwnSettings) {
    // The test program points QSettings at a temporary folder, never at the user's.
    EXPECT_FALSE(QSettings().fileName().startsWith(QDir::homePath())) << QSettings().fileName().toStdString();
    window->resize(1500, 900);
    ASSERT_TRUE(closeAccepted(*window));

    TForm1 second(state, table);
    second.restorePlacement();
    EXPECT_EQ(second.size(), QSize(1500, 900));
}

}  // namespace
}  // namespace gentrans::test
