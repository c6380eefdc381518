#pragma once

class QCustomPlot;
class QPainter;

namespace gentrans {

// Draws plot, as on screen, into painter's device at (0, 0) in a width x height rectangle
// (each raised to at least 1). Works with any paint device, vector ones included: the drawing
// is recorded first and then replayed through painter. plot's own layout is left unchanged.
void renderChart(QCustomPlot& plot, QPainter& painter, int width, int height);

}  // namespace gentrans
