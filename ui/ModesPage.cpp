/*
 * Presents a linearised model as a table of modes, a plot of the complex plane and a bar chart of
 * participation factors. showModes stores a copy of the model in shown_ and fills the table and
 * the plane; later row selections and view changes read that copy. Row r of the table is mode r of
 * the model, so the row number reported by a selection goes straight to showParticipation as the
 * mode index. The opening view of the plane comes from SlowModesView, which depends on the model
 * alone and not on the page.
 */
#include "ui/ModesPage.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "charts/CommaLocale.h"
#include "ui/ShownNumber.h"

namespace gentrans {

namespace {

// The order fixes the table's columns: Headings and the texts built in showModes list their
// entries in it. Columns stays last because it serves as the count.
enum Column {
    RealColumn,
    ImagColumn,
    FrequencyColumn,
    DampingColumn,
    TauColumn,
    StabilityColumn,
    StatesColumn,
    Columns
};

struct Heading {
    const char* title;
    const char* definition;
};

const Heading Headings[Columns] = {
    {"real [1/s]",
     "sigma, the real part of the eigenvalue lambda = sigma + j omega: the rate of decay (negative) or "
     "growth (positive)"},
    {"imag [1/s]", "omega, the imaginary part of the eigenvalue: the angular frequency of the oscillation"},
    {"f [Hz]", "f = |omega| / 2 pi, the frequency of the oscillation"},
    {"damping",
     "damping ratio zeta = -sigma / |lambda|: 1 for a decaying mode without oscillation, 0 at the limit of "
     "stability, negative for a growing mode"},
    {"tau [s]",
     "time constant tau = -1 / sigma in which a decaying mode falls to 1/e; a growing mode grows by e in "
     "1 / sigma (see stability)"},
    {"stability", "stable: sigma < 0; unstable: sigma > 0, the mode grows; limit: sigma = 0"},
    {"dominant states",
     "the states whose participation factor is at least a third of the largest; select a row to see "
     "every participation factor below"},
};

const QColor ModeColour(0, 114, 178);
const QColor ElectromechanicalColour(213, 94, 0);
const QColor UnstableBackground(255, 220, 220);

// The analysis judges a mode; within its threshold of zero the mode is neither growing nor
// clearly decaying.
QString stabilityText(const Mode& m) {
    const double sigma = m.eigenvalue.real();
    // The unstable flag outranks the threshold, which only divides the remaining modes into limit
    // and stable. A flagged mode is thus reported as growing however small its real part is.
    if (!m.unstable && std::abs(sigma) <= UnstableRealPart) return QStringLiteral("limit");
    if (!m.unstable) return QStringLiteral("stable");
    // For sigma = 0.5 the mode grows by e in 1 / 0.5 = 2 s.
    return QStringLiteral("UNSTABLE: grows by e in %1 s").arg(ShownNumber(1.0 / sigma));
}

}  // namespace

std::array<double, 4> SlowModesView(const SmallSignalModel& linear) {
    std::vector<double> sizes;
    for (const Mode& m : linear.modes) sizes.push_back(std::abs(m.eigenvalue));
    // Without modes there is no extent to measure and no median to take, so a fixed square around
    // the origin is returned.
    if (sizes.empty()) return {-1, 1, -1, 1};
    double reach = 0;
    // A negative index means there is no electromechanical mode; the upper check keeps the lookup
    // in sizes within bounds.
    if (linear.electromechanicalMode >= 0 && static_cast<std::size_t>(linear.electromechanicalMode) < sizes.size()) {
        reach = 10 * sizes[static_cast<std::size_t>(linear.electromechanicalMode)];
    } else {
        std::vector<double> sorted = sizes;
        std::sort(sorted.begin(), sorted.end());
        // With an even count this takes the upper of the two middle values: sizes 1, 4, 9 and 300
        // give index 2 and a reach of 9.
        reach = sorted[sorted.size() / 2];
    }
    // Starting from 0 is what keeps the origin in view: with real parts from -8 to -2, highRe
    // stays 0.
    double lowRe = 0, highRe = 0, highIm = 0;
    for (const Mode& m : linear.modes) {
        if (std::abs(m.eigenvalue) > reach) continue;
        lowRe = std::min(lowRe, m.eigenvalue.real());
        highRe = std::max(highRe, m.eigenvalue.real());
        highIm = std::max(highIm, std::abs(m.eigenvalue.imag()));
    }
    // The floor keeps the real range from collapsing to zero width when every mode within reach
    // has a real part of 0.
    const double spanRe = std::max(highRe - lowRe, 1e-3);
    // The pair well inside the frame, not on its edge.
    const double reachIm = std::max(1.6 * highIm, 0.3 * spanRe);
    // With lowRe = -8, highRe = 0 and highIm = 7 the span is 8 and reachIm is max(11.2, 2.4),
    // giving {-8.8, 0.8, -11.2, 11.2}. Without any oscillation the second term, 2.4, keeps the
    // imaginary range open.
    return {lowRe - 0.1 * spanRe, highRe + 0.1 * spanRe, -reachIm, reachIm};
}

ModesPage::ModesPage(QWidget* parent)
    : QWidget(parent),
      calculate_(new QPushButton(QStringLiteral("Calculate modes"), this)),
      jacobian_(new QLabel(this)),
      table_(new QTableWidget(0, Columns, this)),
      plane_(new QCustomPlot(this)),
      participation_(new QCustomPlot(this)) {
    setObjectName(QStringLiteral("ModesPage"));
    calculate_->setObjectName(QStringLiteral("ModesCalculate"));
    table_->setObjectName(QStringLiteral("ModeTable"));
    plane_->setObjectName(QStringLiteral("ModePlane"));
    participation_->setObjectName(QStringLiteral("ParticipationPlot"));
    for (int c = 0; c < Columns; ++c) {
        auto* item = new QTableWidgetItem(QString::fromUtf8(Headings[c].title));
        item->setToolTip(QString::fromUtf8(Headings[c].definition));
        table_->setHorizontalHeaderItem(c, item);
    }
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows, one at a time, because a row stands for one mode and the bar chart shows a
    // single mode.
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setWordWrap(false);
    // The signal passes the new current row first and the lambda drops its other arguments. The
    // row is -1 when no cell is current, which showParticipation turns into an empty chart.
    connect(table_, &QTableWidget::currentCellChanged, this, [this](int row) { showParticipation(row); });

    for (QCustomPlot* plot : {plane_, participation_}) plot->setLocale(CommaLocale());
    plane_->xAxis->setLabel(QStringLiteral("real part [1/s]"));
    plane_->yAxis->setLabel(QStringLiteral("imaginary part [1/s]"));
    plane_->setMinimumSize(300, 200);
    plane_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plane_->legend->setVisible(true);
    plane_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    plane_->setToolTip(QStringLiteral("Wheel: zoom; drag: move; double click: all modes"));
    connect(plane_, &QCustomPlot::mouseDoubleClick, this, [this] { fitAllModes(); });

    participation_->setMinimumSize(300, 120);
    participation_->yAxis->setLabel(QStringLiteral("participation"));
    participation_->yAxis->setRange(0, 1);
    participation_->xAxis->setTickLabelRotation(60);

    auto* top = new QHBoxLayout;
    top->addWidget(calculate_);
    top->addWidget(jacobian_);
    top->addStretch();
    auto* plots = new QVBoxLayout;
    plots->addWidget(plane_, 3);
    plots->addWidget(participation_, 2);
    auto* middle = new QHBoxLayout;
    middle->addWidget(table_, 3);
    middle->addLayout(plots, 2);
    // Kept as a member so that addPanel can append to it after construction.
    layout_ = new QVBoxLayout(this);
    layout_->addLayout(top);
    layout_->addLayout(middle, 3);
}

// The panel goes below the table and plots with stretch 2 against their 3. Adding it to the layout
// makes the page its parent, which then owns it.
void ModesPage::addPanel(QWidget* panel) { layout_->addWidget(panel, 2); }

void ModesPage::showModes(const SmallSignalModel& linear) {
    // Stored before the table changes: removing rows can move the current cell and so call
    // showParticipation, which must find the new modes and not the old ones.
    shown_ = linear;
    jacobian_->setText(
        QStringLiteral("Jacobian: %1, checked to %2")
            .arg(linear.analyticJacobian ? QStringLiteral("analytic") : QStringLiteral("central differences"))
            .arg(ShownNumber(linear.jacobianDiscrepancy)));
    // The largest eigenvalue magnitude serves as the common scale for the real and imaginary parts
    // of all rows.
    double scale = 0;
    for (const Mode& m : linear.modes) scale = std::max(scale, std::abs(m.eigenvalue));
    table_->setRowCount(static_cast<int>(linear.modes.size()));
    QVector<double> re, im, emRe, emIm;
    for (int r = 0; r < static_cast<int>(linear.modes.size()); ++r) {
        const Mode& m = linear.modes[static_cast<std::size_t>(r)];
        const bool em = r == linear.electromechanicalMode;
        const double sigma = m.eigenvalue.real();
        const bool unstable = m.unstable;
        // In the order of Column. The frequency scale is divided by 2 pi to match its unit: 314
        // 1/s becomes about 50 Hz. A time constant that is not finite is shown as a dash.
        const QString texts[Columns] = {
            ShownNumber(sigma, scale),
            ShownNumber(m.eigenvalue.imag(), scale),
            ShownNumber(m.frequencyHz, scale / (2 * M_PI)),
            ShownNumber(m.dampingRatio, 1.0),
            std::isfinite(m.timeConstant) ? ShownNumber(m.timeConstant) : QStringLiteral("\u2013"),
            stabilityText(m),
            QString::fromStdString(m.dominantStates) + (em ? QStringLiteral("  (electromechanical)") : QString()),
        };
        for (int c = 0; c < Columns; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setToolTip(c == StatesColumn ? texts[c] : QString());
            if (unstable) item->setBackground(UnstableBackground);
            table_->setItem(r, c, item);
        }
        // An oscillating mode is drawn at both signs of its imaginary part, so -2 + 7j gives the
        // points (-2, 7) and (-2, -7). A real mode is drawn once, as its mirror image would fall
        // on the same point.
        for (double sign : {1.0, -1.0}) {
            if (sign < 0 && m.eigenvalue.imag() == 0) continue;
            (em ? emRe : re).push_back(m.eigenvalue.real());
            (em ? emIm : im).push_back(sign * m.eigenvalue.imag());
        }
    }
    table_->resizeColumnsToContents();
    // Drops the graphs of the previous call, which would otherwise stay in the plane and in its
    // legend.
    plane_->clearGraphs();
    auto scatter = [this](const QVector<double>& x, const QVector<double>& y, const QColor& colour,
                          QCPScatterStyle::ScatterShape shape, const QString& name) {
        QCPGraph* graph = plane_->addGraph();
        graph->setName(name);
        graph->setLineStyle(QCPGraph::lsNone);
        graph->setScatterStyle(QCPScatterStyle(shape, colour, 9));
        graph->setData(x, y);
    };
    scatter(re, im, ModeColour, QCPScatterStyle::ssCross, QStringLiteral("modes"));
    scatter(emRe, emIm, ElectromechanicalColour, QCPScatterStyle::ssCircle, QStringLiteral("electromechanical pair"));
    showSlowModes();
    // Called directly because selecting a row signals only a change of the current cell: if the
    // same row stays current after a new calculation, the old bars would remain. A negative index
    // empties the chart.
    showParticipation(linear.electromechanicalMode);
    if (linear.electromechanicalMode >= 0) table_->selectRow(linear.electromechanicalMode);
}

void ModesPage::showSlowModes() {
    const std::array<double, 4> view = SlowModesView(shown_);
    plane_->xAxis->setRange(view[0], view[1]);
    plane_->yAxis->setRange(view[2], view[3]);
    plane_->replot(QCustomPlot::rpQueuedReplot);
}

void ModesPage::fitAllModes() {
    // rescaleAxes fits the data exactly to the frame; the factor 1.1 then widens each range about
    // its centre, so -300 to 0 becomes -315 to 15.
    plane_->rescaleAxes();
    plane_->xAxis->scaleRange(1.1);
    plane_->yAxis->scaleRange(1.1);
    plane_->replot(QCustomPlot::rpQueuedReplot);
}

void ModesPage::showParticipation(int mode) {
    participation_->clearPlottables();
    // An index outside the stored modes leaves the chart without bars; the replot is still needed
    // to make their removal visible.
    if (mode < 0 || static_cast<std::size_t>(mode) >= shown_.modes.size()) {
        participation_->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    const Mode& m = shown_.modes[static_cast<std::size_t>(mode)];
    // The plot owns the bars and deletes them in clearPlottables, so nothing is freed here.
    auto* bars = new QCPBars(participation_->xAxis, participation_->yAxis);
    bars->setBrush(ModeColour);
    bars->setPen(QPen(ModeColour.darker(130)));
    QVector<double> keys, values;
    QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
    // Stops at the shorter of the two lists, so each bar has a state name and neither list is read
    // past its end.
    for (std::size_t k = 0; k < m.participation.size() && k < shown_.stateNames.size(); ++k) {
        keys << static_cast<double>(k);
        values << m.participation[k];
        ticker->addTick(static_cast<double>(k), QString::fromStdString(shown_.stateNames[k]));
    }
    bars->setData(keys, values);
    participation_->xAxis->setTicker(ticker);
    // Bars stand at 0 to n - 1, so 7 states give the range -0.6 to 6.6. Without bars the upper end
    // would be -0.4; the maximum lifts it to 0.6.
    participation_->xAxis->setRange(-0.6, std::max(0.6, static_cast<double>(keys.size()) - 0.4));
    participation_->yAxis->setRange(0, 1);
    // Modes are counted from 1 in the label, so index 0 reads as mode 1.
    participation_->yAxis->setLabel(QStringLiteral("participation in mode %1").arg(mode + 1));
    participation_->replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace gentrans
