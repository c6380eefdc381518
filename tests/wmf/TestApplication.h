#pragma once

#include "WmfReader.h"

#include <string>

namespace gentrans::wmf::test {

// Creates the one QApplication the tests need for fonts and widgets, on first call.
void ensureQtApplication();

// The problems of a reading as one message for a failed expectation.
std::string describeProblems(const WmfReading& reading);

}  // namespace gentrans::wmf::test
