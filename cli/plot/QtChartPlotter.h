#pragma once

#include <memory>

#include "cli/BatchRunner.h"

namespace gentrans {

// Draws the batch runner's charts with the window's own chart widgets, headless (the offscreen
// platform), and writes them by file suffix. Starts the Qt application it needs.
std::unique_ptr<ChartPlotter> MakeQtChartPlotter();

}  // namespace gentrans
