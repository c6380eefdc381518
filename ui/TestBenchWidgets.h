#pragma once

#include <utility>
#include <vector>

#include <QColor>
#include <QString>
#include <QVector>

class QCPAxis;
class QCPGraph;
class QCustomPlot;
class QTableWidget;
class QWidget;

namespace gentrans {

struct TestBenchContext;

// A read-only result table with the headings (title, tooltip) and the analysis tables'
// copy and save menu.
QTableWidget* MakeBenchTable(QWidget* parent, const QString& name,
                             const std::vector<std::pair<QString, QString>>& headings, const TestBenchContext& context);
// A plot with its axis titles (units in brackets), the decimal comma and the analysis plots'
// picture menu.
QCustomPlot* MakeBenchPlot(QWidget* parent, const QString& name, const QString& xTitle, const QString& yTitle,
                           const TestBenchContext& context);
// A line (or, with points, markers alone) added to the plot.
QCPGraph* AddBenchGraph(QCustomPlot& plot, const QString& name, const QColor& colour, const QVector<double>& x,
                        const QVector<double>& y, bool points = false, double penWidth = 1.5);
// A logarithmic axis with decades as ticks, labelled as plain numbers ("0,1 1 10 100").
void MakeLogarithmic(QCPAxis& axis);
// The first `seconds` of the curves, the values fitted to what shows there: oscillations of many
// cycles would fill the whole plot. A double click shows all (FitBenchPlot).
void ShowFirstSeconds(QCustomPlot& plot, double seconds);
// Fits both axes to the graphs, a little beyond them, and redraws.
void FitBenchPlot(QCustomPlot& plot);

// The colours of the curves, distinguishable in print and by the colour-blind.
inline const QColor BenchColours[] = {QColor(0, 114, 178),   QColor(213, 94, 0),   QColor(0, 158, 115),
                                      QColor(204, 121, 167), QColor(86, 180, 233), QColor(230, 159, 0)};

}  // namespace gentrans
