/*
 * Runs a short-circuit test in the background and shows its result as a table, a summary text and
 * two plots. The run button calls run through the context's handler; run reads the settings and
 * gives BackgroundWork a computing function and a finishing one. The first returns a closure that
 * the second runs through the same handler, and that closure calls showResult, which replaces what
 * the last test left. The computing function touches no widget; that is left to the finishing one
 * and the signal handlers.
 */
#include "ui/ShortCircuitPanel.h"

#include <qcustomplot.h>

#include <cmath>
#include <memory>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/BackgroundWork.h"
#include "ui/ShownNumber.h"
#include "ui/TestBenchWidgets.h"

namespace gentrans {

namespace {

// Ten cycles at 50 Hz.
constexpr double PhaseCurrentsShown = 0.2;

}  // namespace

// With 0.33 from the test and 0.30 exact the result is 100 * 0.03 / 0.30 = 10. A zero, infinite or
// NaN exact value gives an empty text, as no relative deviation can be formed from it.
QString DeviationText(double test, double exact) {
    if (!std::isfinite(exact) || exact == 0) return {};
    return ShownNumber(100 * (test - exact) / exact);
}

// Members are initialised in the order the class declares them, and cancel_ is made by work_, so
// work_ has to stay declared before it.
ShortCircuitPanel::ShortCircuitPanel(const TestBenchContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      work_(new BackgroundWork(this)),
      run_(new QPushButton(QStringLiteral("Run the short-circuit test"), this)),
      cancel_(work_->makeCancelButton(this, QStringLiteral("ShortCircuitCancel"))),
      fit_(new QLabel(this)) {
    setObjectName(QStringLiteral("ShortCircuitPanel"));
    run_->setObjectName(QStringLiteral("ShortCircuitRun"));
    run_->setToolTip(
        QStringLiteral("From no load at rated voltage, the field held, the terminals shorted; "
                       "for the window's table, problem type, step and duration (after the short)"));
    fit_->setObjectName(QStringLiteral("ShortCircuitFit"));
    fit_->setWordWrap(true);
    table_ = MakeBenchTable(
        this, QStringLiteral("ShortCircuitTable"),
        {{QStringLiteral("parameter"), QStringLiteral("X in per unit of the rated impedance, T in seconds")},
         {QStringLiteral("unit"), QStringLiteral("rel.: per unit; s: seconds")},
         {QStringLiteral("from the test"),
          QStringLiteral("fitted to the envelopes of the phase currents as the standard does")},
         {QStringLiteral("exact"), QStringLiteral("from the circuit, as on the page \"Machine\"")},
         {QStringLiteral("deviation [%]"), QStringLiteral("(test - exact) / exact")}},
        context_);
    currents_ = MakeBenchPlot(this, QStringLiteral("ShortCircuitCurrents"), QStringLiteral("time after the short [s]"),
                              QStringLiteral("phase current [p.u. of the rated peak]"), context_);
    envelopes_ =
        MakeBenchPlot(this, QStringLiteral("ShortCircuitEnvelopes"), QStringLiteral("time after the short [s]"),
                      QStringLiteral("current of phase a [p.u.]"), context_);

    auto* top = new QHBoxLayout;
    top->addWidget(run_);
    top->addWidget(cancel_);
    top->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(table_, 1);
    left->addWidget(fit_);
    auto* plots = new QVBoxLayout;
    plots->addWidget(currents_, 1);
    plots->addWidget(envelopes_, 1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(left, 2);
    middle->addLayout(plots, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);

    connect(run_, &QPushButton::clicked, this, [this] { context_.runHandler([this] { run(); }); });
    // The button is disabled while a test runs, so a click cannot start a second one. The text is
    // set here only at the start; the finishing function or cancelledDone replaces it at the end.
    connect(work_, &BackgroundWork::runningChanged, this, [this](bool running) {
        run_->setEnabled(!running);
        if (running) fit_->setText(QStringLiteral("Running the short-circuit test ..."));
    });
    // The table and plots keep the last test's results.
    connect(work_, &BackgroundWork::cancelledDone, this,
            [this] { fit_->setText(QStringLiteral("The short-circuit test was cancelled")); });
}

bool ShortCircuitPanel::busy() const { return work_->running(); }

void ShortCircuitPanel::cancel() { work_->cancel(); }

void ShortCircuitPanel::run() {
    RunSettings settings = context_.readSettings();
    // Works on this copy of the settings: the test gets no sweep column even when the window has
    // one set.
    settings.sweepColumn.reset();
    work_->start(
        [this, table = context_.table, settings](const std::atomic<bool>& cancelled) {
            // Held by a shared_ptr because the returned closure is handled as a std::function,
            // which may copy it; the copies then share one result instead of duplicating its
            // curves.
            auto result = std::make_shared<ShortCircuitTestResult>(
                RunShortCircuitTest(table, settings, settings.duration, &cancelled));
            return [this, result] { showResult(*result); };
        },
        [this](const std::function<void()>& show) {
            // Cleared first, so that the label does not go on saying that a test is running if
            // show fails.
            fit_->clear();
            context_.runHandler(show);
        });
}

void ShortCircuitPanel::showResult(const ShortCircuitTestResult& r) {
    const std::vector<ShortCircuitRow> rows = ShortCircuitRows(r);
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const ShortCircuitRow& row = rows[static_cast<std::size_t>(i)];
        // The five texts follow the order of the headers given to MakeBenchTable in the
        // constructor; a column added there needs a text here and a higher bound in the loop
        // below.
        const QString texts[] = {QString::fromStdString(row.name), QString::fromStdString(row.unit),
                                 ShownNumber(row.test), ShownNumber(row.exact), DeviationText(row.test, row.exact)};
        for (int c = 0; c < 5; ++c) table_->setItem(i, c, new QTableWidgetItem(texts[c]));
    }
    table_->resizeColumnsToContents();
    // The first arg fills %1; the second call then fills %2 to %7 in the order of its arguments.
    // kappa therefore comes last in the list although its marker %7 stands early in the text.
    fit_->setText(QStringLiteral("ac envelope: %1 samples of Id, Iq (quadrature factor %7), residual %2 p.u. (rms), "
                                 "U = %3, Xd = %4\n"
                                 "dc component: initial %5 p.u., residual %6 p.u. (rms)")
                      .arg(r.envelopes.time.size())
                      .arg(ShownNumber(r.fitted.acResidual), ShownNumber(r.U), ShownNumber(r.Xd),
                           ShownNumber(r.fitted.dcInitial), ShownNumber(r.fitted.dcResidual),
                           ShownNumber(r.fitted.kappa)));

    const PhaseCurrents& c = r.currents;
    const QVector<double> time(c.time.begin(), c.time.end());
    currents_->clearGraphs();
    // Thin lines over the first cycles, where the dc offset and the subtransient decay show;
    // over the whole test the three phases fill the plot.
    AddBenchGraph(*currents_, QStringLiteral("ia"), BenchColours[0], time, QVector<double>(c.a.begin(), c.a.end()),
                  false, 1.0);
    AddBenchGraph(*currents_, QStringLiteral("ib"), BenchColours[1], time, QVector<double>(c.b.begin(), c.b.end()),
                  false, 1.0);
    AddBenchGraph(*currents_, QStringLiteral("ic"), BenchColours[2], time, QVector<double>(c.c.begin(), c.c.end()),
                  false, 1.0);
    ShowFirstSeconds(*currents_, PhaseCurrentsShown);

    const Envelopes& e = r.envelopes;
    QVector<double> acFit, dcFit;
    // The fits are evaluated at the time points of the phase currents, because they are drawn
    // against time below and need one value for each of its points. The envelopes bring their own
    // times, separate for the ac and the dc samples.
    for (double t : c.time) {
        acFit.push_back(AcEnvelope(r.fitted, r.U, r.Xd, t));
        dcFit.push_back(DcComponent(r.fitted, t));
    }
    const QVector<double> samples(e.time.begin(), e.time.end());
    envelopes_->clearGraphs();
    // A curve and its fit share a colour: BenchColours[0] for ac, BenchColours[1] for dc.
    AddBenchGraph(*envelopes_, QStringLiteral("ac envelope"), BenchColours[0], samples,
                  QVector<double>(e.ac.begin(), e.ac.end()), true);
    AddBenchGraph(*envelopes_, QStringLiteral("ac fit"), BenchColours[0], time, acFit);
    AddBenchGraph(*envelopes_, QStringLiteral("dc component"), BenchColours[1],
                  QVector<double>(e.dcTime.begin(), e.dcTime.end()), QVector<double>(e.dc.begin(), e.dc.end()), true);
    AddBenchGraph(*envelopes_, QStringLiteral("dc fit"), BenchColours[1], time, dcFit);
    FitBenchPlot(*envelopes_);
}

}  // namespace gentrans
