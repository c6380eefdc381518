/*
 * Draws result and inductance curves from data files into picture files. Arguments are parsed
 * first, so a usage error (exit code 2), help or version ends the program before Qt starts; after
 * that the requested charts are read and saved one after the other, and a failure gives exit code
 * 1.
 */
#include <QApplication>

#include <iostream>

#include "core/Version.h"
#include "plot/ChartFiles.h"
#include "plot/PlotArguments.h"
#include "plot/PlotData.h"
#include "plot/QtPlatform.h"

int main(int argc, char** argv) {
    using namespace gentrans;
    PlotArguments arguments;
    try {
        arguments = ParsePlotArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const PlotUsageError& e) {
        std::cerr << "gentrans-plot: " << e.what() << " (try --help)" << std::endl;
        return 2;
    }
    if (arguments.help) {
        std::cout << PlotUsage;
        return 0;
    }
    if (arguments.version) {
        std::cout << "gentrans-plot " << ProgramVersion << '\n';
        return 0;
    }

    // Installed before QApplication is built, so that messages given during its construction pass
    // the filter too.
    SilenceRuntimeFolderNotices();
    std::vector<std::string> qtWords = QtArgumentsForDrawing(argc > 0 ? argv[0] : "gentrans-plot");
    // QApplication keeps using qtArgc and this array, so the strings, the pointers and the count
    // have to outlive it.
    std::vector<char*> qtArgv;
    for (std::string& word : qtWords) qtArgv.push_back(word.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtWords.size());
    QApplication application(qtArgc, qtArgv.data());

    try {
        if (arguments.resultData)
            SaveResultChart(ReadResultCurves(*arguments.resultData), QString::fromStdString(*arguments.resultPicture));
        if (arguments.inductanceData)
            SaveInductanceChart(ReadInductanceCurves(*arguments.inductanceData),
                                QString::fromStdString(*arguments.inductancePicture));
    } catch (const std::exception& e) {
        // Alone on standard output, for gentrans-cli to pass on; Qt's diagnostics go to standard error.
        std::cout << e.what() << std::endl;
        return 1;
    }
    return 0;
}
