#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

QtMessageHandler defaultHandler = nullptr;

// The offscreen platform warns about every window and popup menu it shows; the warnings say
// nothing here.
void dropPlatformNoise(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("does not support propagateSizeHints")) ||
        message.contains(QLatin1String("does not support raise()")) ||
        message.contains(QLatin1String("does not support grabbing the keyboard")))
        return;
    if (defaultHandler != nullptr) defaultHandler(type, context, message);
}

}  // namespace

// The window needs an application object for the whole run; without a display the tests run
// offscreen, on one screen of GENTRANS_TEST_SCREEN pixels ("1366x768"; 2560x1440 unless set),
// scaled as QT_SCALE_FACTOR says.
int main(int argc, char* argv[]) {
    QTemporaryDir screenFolder;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        const QString wanted = qEnvironmentVariable("GENTRANS_TEST_SCREEN", QStringLiteral("2560x1440"));
        const QStringList size = wanted.split(QLatin1Char('x'));
        const int width = size.value(0).toInt() > 0 ? size.value(0).toInt() : 2560;
        const int height = size.value(1).toInt() > 0 ? size.value(1).toInt() : 1440;
        const QString path = screenFolder.filePath(QStringLiteral("screen.json"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral("{\"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, \"width\": %1, "
                                      "\"height\": %2, \"logicalDpi\": 96, \"dpr\": 1}]}")
                           .arg(width)
                           .arg(height)
                           .toUtf8());
            file.close();
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(path));
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    defaultHandler = qInstallMessageHandler(dropPlatformNoise);
    QApplication app(argc, argv);
    // The window remembers folders and its place: never in the user's own settings.
    QTemporaryDir settings;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QCoreApplication::setOrganizationName(QStringLiteral("gentrans-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
