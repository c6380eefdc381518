#pragma once

#include <QApplication>

// The one Qt application of the benchmark process, drawing offscreen unless told otherwise.
inline void EnsureBenchApplication()
{
    if (QApplication::instance() != nullptr) {
        return;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "gentrans_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}
