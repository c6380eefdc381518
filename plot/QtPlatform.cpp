/*
 * Prepares Qt for drawing without a display: it builds the arguments and puts a filter in front of
 * Qt's message handler.
 */
#include "plot/QtPlatform.h"

#include <QString>
#include <QtGlobal>

namespace gentrans {
namespace {

QtMessageHandler previousHandler = nullptr;

void dropRuntimeFolderNotices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QStringLiteral("QStandardPaths:"))) return;
    if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

std::vector<std::string> QtArgumentsForDrawing(const std::string& programName) {
    return {programName, "-platform", "offscreen"};
}

// Call once: a second call would store the filter as its own predecessor, and it would forward to
// itself without end.
void SilenceRuntimeFolderNotices() { previousHandler = qInstallMessageHandler(dropRuntimeFolderNotices); }

}  // namespace gentrans
