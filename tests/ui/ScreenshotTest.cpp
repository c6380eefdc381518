// Not a check: with GENTRANS_SCREENSHOT_DIR set, pictures of the three pages after a default run
// for comparing the window with its layout by eye.
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>

#include "tests/ui/WindowFixture.h"

namespace gentrans::test {
namespace {

using ScreenshotTest = WindowTest;

TEST_F(ScreenshotTest, PagesAfterADefaultRun)
{
    const QString folder = qEnvironmentVariable("GENTRANS_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "GENTRANS_SCREENSHOT_DIR not set";
    QElapsedTimer timer;
    timer.start();
    calculate();
    window->repaint();
    std::printf("default run, click to painted window: %lld ms\n", static_cast<long long>(timer.elapsed()));
    click("Button3");
    auto* pages = control<QTabWidget>("PageControl1");
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("page%1.png").arg(page + 1))));
    }
}

}  // namespace
}  // namespace gentrans::test
