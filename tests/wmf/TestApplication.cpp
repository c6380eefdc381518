#include "TestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace gentrans::wmf::test {

namespace {

int argc = 1;
char name[] = "wmf_tests";
char* argv[] = {name, nullptr};
std::unique_ptr<QApplication> application;

// Ends the application after the last test, while the rest of the process is still intact.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void TearDown() override { application.reset(); }
};

[[maybe_unused]] const auto* registered = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

void ensureQtApplication() {
    if (QApplication::instance() == nullptr) {
        application = std::make_unique<QApplication>(argc, argv);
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
