/*
 * Draws the model's open-circuit curve and, on request, a curve with Lad fitted to measured
 * points. Points typed by hand and points read from a file both end up in the table, and
 * measuredPoints reads them back from there for the fit. Each click evaluates the model anew with
 * the settings read at that moment. The fit works on a copy of the parameter table and adds its
 * curve and the points to the drawing that showCharacteristic has just made.
 */
#include "ui/OpenCircuitPanel.h"

#include <qcustomplot.h>

#include <algorithm>
#include <optional>

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "analysis/ModelEvaluation.h"
#include "analysis/OperatingPoint.h"
#include "model/NumberText.h"
#include "ui/FileDialogs.h"
#include "ui/ShownNumber.h"
#include "ui/TestBenchWidgets.h"

namespace gentrans {

namespace {

// The column fitPoints overwrites in its copy of the table. The tooltip of the fit button names
// the same number and has to change with it.
constexpr int LadColumn = 31;
// The least number of rows, so there is room to type even when few points are loaded.
constexpr int PointRows = 10;

void addCurve(QCustomPlot& plot, const QString& name, const QColor& colour, const OpenCircuitCharacteristic& occ) {
    QVector<double> If, U;
    for (const OpenCircuitPoint& p : occ.points) {
        If.push_back(p.If);
        U.push_back(p.U);
    }
    AddBenchGraph(plot, name, colour, If, U);
}

}  // namespace

OpenCircuitPanel::OpenCircuitPanel(const TestBenchContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      calculate_(new QPushButton(QStringLiteral("Calculate the characteristic"), this)),
      read_(new QPushButton(QStringLiteral("Read points from CSV ..."), this)),
      fit_(new QPushButton(QStringLiteral("Fit Lad to the points"), this)),
      result_(new QLabel(this)) {
    setObjectName(QStringLiteral("OpenCircuitPanel"));
    calculate_->setObjectName(QStringLiteral("OpenCircuitCalculate"));
    read_->setObjectName(QStringLiteral("OpenCircuitRead"));
    read_->setToolTip(QStringLiteral("Lines If,U with a decimal point, an optional header line"));
    fit_->setObjectName(QStringLiteral("OpenCircuitFit"));
    fit_->setToolTip(
        QStringLiteral("Least squares through the origin, U = k If; Lad (column 31) from the slope. "
                       "The table is not changed."));
    result_->setObjectName(QStringLiteral("OpenCircuitResult"));
    result_->setWordWrap(true);
    points_ =
        MakeBenchTable(this, QStringLiteral("OpenCircuitPoints"),
                       {{QStringLiteral("If [p.u.]"), QStringLiteral("measured field current, per unit")},
                        {QStringLiteral("U [p.u.]"), QStringLiteral("measured terminal voltage at no load, per unit")}},
                       context_);
    points_->setRowCount(PointRows);
    // Row numbers are shown because the error from measuredPoints names the row.
    points_->verticalHeader()->setVisible(true);
    points_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    plot_ = MakeBenchPlot(this, QStringLiteral("OpenCircuitPlot"), QStringLiteral("field current If [p.u.]"),
                          QStringLiteral("terminal voltage U [p.u.]"), context_);
    // A curve rising from the origin leaves the lower right corner free for the legend.
    plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignRight);

    auto* top = new QHBoxLayout;
    top->addWidget(calculate_);
    top->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(read_);
    buttons->addWidget(fit_);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(buttons);
    left->addWidget(points_, 1);
    left->addWidget(result_);
    auto* middle = new QHBoxLayout;
    middle->addLayout(left, 2);
    middle->addWidget(plot_, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);

    // The work is handed to runHandler as a callable, so an exception such as the AnalysisError of
    // measuredPoints is thrown inside that call and not directly in the button's signal.
    connect(calculate_, &QPushButton::clicked, this, [this] { context_.runHandler([this] { showCharacteristic(); }); });
    connect(fit_, &QPushButton::clicked, this, [this] { context_.runHandler([this] { fitPoints(); }); });
    connect(read_, &QPushButton::clicked, this, [this] {
        context_.runHandler([this] {
            const std::optional<QString> path = context_.dialogs->getOpenReferenceCurvesFileName(this);
            // Without a chosen path the table stays as it is. The file is read completely before
            // setMeasuredPoints starts, so an exception while reading leaves the present points in
            // place too.
            if (path) setMeasuredPoints(ReadOpenCircuitPoints(QFile::encodeName(*path).toStdString()));
        });
    });
}

std::vector<OpenCircuitPoint> OpenCircuitPanel::measuredPoints() const {
    std::vector<OpenCircuitPoint> points;
    for (int r = 0; r < points_->rowCount(); ++r) {
        QString texts[2];
        for (int c = 0; c < 2; ++c) {
            const QTableWidgetItem* item = points_->item(r, c);
            // A cell that was never filled has no item; it counts as empty, just like one holding
            // only blanks.
            texts[c] = item != nullptr ? item->text().trimmed() : QString();
        }
        // Empty rows may lie between filled ones. A row with just one empty field is not skipped:
        // that field goes to the parser like any other.
        if (texts[0].isEmpty() && texts[1].isEmpty()) continue;
        OpenCircuitPoint p;
        double* fields[2] = {&p.If, &p.U};
        for (int c = 0; c < 2; ++c) {
            // A copy, because replace changes the string in place and the error has to quote the
            // text as typed. Both 0.95 and 0,95 reach the parser as 0,95.
            QString text = texts[c];
            // The message counts filled rows and table rows separately: if only rows 1 and 4 are
            // filled, an error in the latter reads point 2 (row 4).
            if (!TryParseNumber(text.replace(QLatin1Char('.'), QLatin1Char(',')).toStdString(), *fields[c]))
                throw AnalysisError("Open-circuit point " + std::to_string(points.size() + 1) + " (row " +
                                    std::to_string(r + 1) + "): " + (c == 0 ? "If" : "U") + " '" +
                                    texts[c].toStdString() + "' is not a number");
        }
        points.push_back(p);
    }
    return points;
}

void OpenCircuitPanel::setMeasuredPoints(const std::vector<OpenCircuitPoint>& points) {
    // Removes the old items but keeps the headings, so a shorter list leaves no earlier points
    // below it.
    points_->clearContents();
    // At least one empty row remains for typing: 3 points give 10 rows, 12 points give 13.
    points_->setRowCount(std::max(PointRows, static_cast<int>(points.size()) + 1));
    for (int r = 0; r < static_cast<int>(points.size()); ++r) {
        // measuredPoints parses these texts again, so a fit uses the numbers as they are shown
        // here.
        points_->setItem(r, 0, new QTableWidgetItem(ShownNumber(points[static_cast<std::size_t>(r)].If)));
        points_->setItem(r, 1, new QTableWidgetItem(ShownNumber(points[static_cast<std::size_t>(r)].U)));
    }
}

void OpenCircuitPanel::showCharacteristic() {
    // The model is evaluated before the label and plot are touched, so an exception here leaves
    // the earlier result standing.
    const ModelEvaluation model(context_.table, context_.readSettings());
    const OpenCircuitCharacteristic occ = ModelOpenCircuitCharacteristic(model);
    result_->setText(QStringLiteral("S(1.0) = %1, S(1.2) = %2, Lmd(0) = %3 (the model saturates with the stator "
                                    "current, not at no load)")
                         .arg(ShownNumber(occ.S10), ShownNumber(occ.S12), ShownNumber(occ.magnetisingInductance)));
    plot_->clearGraphs();
    addCurve(*plot_, QStringLiteral("model"), BenchColours[0], occ);
    FitBenchPlot(*plot_);
}

void OpenCircuitPanel::fitPoints() {
    const std::vector<OpenCircuitPoint> points = measuredPoints();
    const RunSettings settings = context_.readSettings();
    const ModelEvaluation model(context_.table, settings);
    const OpenCircuitFit fit = FitOpenCircuitPoints(model, points);
    // The fitted curve is the model's own with the fitted Lad, so it is drawn as the model draws.
    ParameterTable fitted = context_.table;
    // Only the copy receives the fitted value; context_.table keeps its own Lad.
    fitted.setCell(LadColumn, 1, FormatRoundTrip(fit.Lad));
    const ModelEvaluation fittedModel(fitted, settings);

    // Has to come before the fit is shown: it replaces the label text and clears the plot, and
    // would wipe out anything added earlier.
    showCharacteristic();
    result_->setText(result_->text() + QStringLiteral("\nLad = %1 fitted to %2 points, residual %3 (rms of U)")
                                           .arg(ShownNumber(fit.Lad))
                                           .arg(points.size())
                                           .arg(ShownNumber(fit.residual)));
    addCurve(*plot_, QStringLiteral("fit"), BenchColours[1], ModelOpenCircuitCharacteristic(fittedModel));
    QVector<double> If, U;
    for (const OpenCircuitPoint& p : points) {
        If.push_back(p.If);
        U.push_back(p.U);
    }
    AddBenchGraph(*plot_, QStringLiteral("measured"), BenchColours[2], If, U, true);
    // Repeated because the call in showCharacteristic came when the plot held the model curve
    // alone.
    FitBenchPlot(*plot_);
}

}  // namespace gentrans
