// The window fits the screen it opens on: at the first show and when it comes back to a place
// remembered from a larger screen.
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>

#include "tests/ui/WindowFixture.h"
#include "ui/ScreenFit.h"

namespace gentrans::test {
namespace {

TEST(FittedClientRectTest, ShrinksAndMovesTheFrameIntoTheAvailableArea) {
    struct Case {
        const char* what;
        QRect client;
        QMargins frame;
        QRect available;
        QRect fitted;
    };
    const QRect small(0, 0, 1366, 728);  // 1366x768 less a 40-pixel panel
    // clang-format off
    const Case cases[] = {
        {"fits as it is",                 {100, 100, 800, 600},  {4, 30, 4, 4}, small, {100, 100, 800, 600}},
        {"the stored size, centred",      {16, -62, 1333, 853},  {4, 30, 4, 4}, small, {16, 30, 1333, 694}},
        {"off the right and bottom",      {900, 500, 800, 600},  {4, 30, 4, 4}, small, {562, 124, 800, 600}},
        {"above and left of the area",    {-50, -20, 400, 300},  {4, 30, 4, 4}, small, {4, 30, 400, 300}},
        {"no frame known yet",            {0, 0, 1333, 853},     {},            small, {0, 0, 1333, 728}},
        {"an area with an offset",        {0, 0, 1333, 853},     {},            {1366, 0, 1280, 720}, {1366, 0, 1280, 720}},
        {"no area: left alone",           {5, 5, 1333, 853},     {},            {},    {5, 5, 1333, 853}},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(FittedClientRect(c.client, c.frame, c.available), c.fitted) << c.what;
}

using ScreenFitTest = WindowTest;

// The whole window, frame included, lies in the available area of its screen.
void expectOnScreen(const TForm1& window) {
    const QRect available = window.screen()->availableGeometry();
    // A window manager frames the window, and the window then fits again, after the show.
    const bool fits = QTest::qWaitFor([&] { return available.contains(window.frameGeometry()); }, 3000);
    EXPECT_TRUE(fits) << "frame " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
                      << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " on "
                      << available.width() << "x" << available.height();
}

TEST_F(ScreenFitTest, TheFirstShowAndARememberedPlaceFitTheScreen) {
    expectOnScreen(*window);
    const QRect available = window->screen()->availableGeometry();
    // The stored size wherever the screen holds it.
    const QSize stored = TForm1::StoredClientSize + QSize(0, window->menuBar()->height());
    if (available.width() >= stored.width() && available.height() >= stored.height()) {
        EXPECT_EQ(window->size(), stored);
    }

    // A place remembered from a larger screen.
    window->setGeometry(available.right() - 100, available.bottom() - 100, available.width() + 500,
                        available.height() + 400);
    QSettings().setValue(QStringLiteral("window/geometry"), window->saveGeometry());
    TForm1 second(state, table);
    second.restorePlacement();
    second.show();
    expectOnScreen(second);
}

// Under a real window manager (tests/ui/UnderWindowManager.sh), which adds the frame only after
// the window is shown: once framed, all of it lies on the screen.
using WindowManagerTest = WindowTest;

TEST_F(WindowManagerTest, TheFramedWindowLiesOnTheScreen) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "needs a window manager: run under tests/ui/UnderWindowManager.sh";
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->frameKnown(); }, 5000)) << "the window was never framed";
    expectOnScreen(*window);
    EXPECT_GE(window->frameGeometry().top(), window->screen()->availableGeometry().top())
        << "the title bar is above the screen";
}

}  // namespace
}  // namespace gentrans::test
