#include "TestApplication.h"

#include <QApplication>

namespace gentrans::wmf::test {

void ensureQtApplication() {
    static int argc = 1;
    static char name[] = "wmf_tests";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) {
        new QApplication(argc, argv);  // lives until the process ends
    }
}

std::string describeProblems(const WmfReading& reading) {
    std::string text;
    for (const std::string& p : reading.problems) {
        text += p + "\n";
    }
    return text;
}

}  // namespace gentrans::wmf::test
