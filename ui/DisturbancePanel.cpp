/*
 * Builds the "Disturbance" page, turns its fields and event table into the events of a run, and
 * shows on the chart and in text what they did. A change of the fields refreshes the text of the
 * events in effect; before a command applyTo puts the events into the settings and remembers them,
 * and after it runFinished uses the remembered ones to mark faults and pole slips. The search for
 * the critical clearing time goes its own way: it runs in the background on copies, and its result
 * is shown through the window's handler.
 */
#include "ui/DisturbancePanel.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/Error.h"
#include "model/PoleSlip.h"
#include "ui/BackgroundWork.h"
#include "ui/KeptRuns.h"
#include "ui/ShownNumber.h"
#include "ui/chart/CommaLocale.h"
#include "ui/chart/ResultChart.h"

namespace gentrans {

namespace {

// A wrapped label asks for no more than its maximum width: fixed, its text always fits.
constexpr int WrappedTextWidth = 420;

const QColor BadEntry(255, 220, 220);

const char* const Vocabulary =
    "One event a row, T:WHAT, from the first step after T seconds on, in time order: us=X (the "
    "power-system voltage X·Us), us=ramp:X:D (to X over D s), us=file:PATH (a recorded profile), "
    "tmr=X (torque), uref=X (reference), field=hold or field=X (regulator off), open (the breaker).";

// QDoubleSpinBox rounds a value to its decimals and clamps it to its range, so both are set before
// the value: with the default two decimals an accuracy of 0.001 would turn into 0.
QDoubleSpinBox* numberBox(QWidget* parent, const char* name, double lowest, double highest, int decimals,
                          double value) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setLocale(CommaLocale());
    box->setRange(lowest, highest);
    box->setDecimals(decimals);
    box->setSingleStep(decimals >= 3 ? 0.01 : 0.1);
    box->setValue(value);
    return box;
}

// Starts unticked, so a fresh page asks for no event; choice() leaves out the values of an
// unticked group.
QGroupBox* checkableGroup(QWidget* parent, const char* name, const QString& title) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setCheckable(true);
    group->setChecked(false);
    return group;
}

QLabel* wrappedLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    if (name != nullptr) label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setFixedWidth(WrappedTextWidth);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

DisturbancePanel::DisturbancePanel(QTabWidget& pages, ResultChart& chart, const ParameterTable& table,
                                   SettingsReader readSettings, HandlerRunner runHandler)
    : QWidget(&pages),
      table_(table),
      readSettings_(std::move(readSettings)),
      runHandler_(std::move(runHandler)),
      marks_(chart) {
    setObjectName(QStringLiteral("DisturbancePage"));

    fault_ = checkableGroup(this, "FaultGroup", QStringLiteral("Fault of the power system"));
    faultStart_ = numberBox(fault_, "FaultStart", 0, 1000, 3, 1.0);
    faultDuration_ = numberBox(fault_, "FaultDuration", 0, 1000, 3, 0.1);
    residual_ = numberBox(fault_, "FaultResidual", 0, 10, 3, 0.0);
    auto* faultForm = new QFormLayout(fault_);
    faultForm->addRow(QStringLiteral("start [s]"), faultStart_);
    faultForm->addRow(QStringLiteral("duration [s]"), faultDuration_);
    faultForm->addRow(QStringLiteral("residual voltage [rel. of Us]"), residual_);

    torque_ = checkableGroup(this, "TorqueStepGroup", QStringLiteral("Step of the torque Tmr"));
    torqueTime_ = numberBox(torque_, "TorqueStepTime", 0, 1000, 3, 1.0);
    torqueValue_ = numberBox(torque_, "TorqueStepValue", -100, 100, 4, 0.0);
    auto* torqueForm = new QFormLayout(torque_);
    torqueForm->addRow(QStringLiteral("at [s]"), torqueTime_);
    torqueForm->addRow(QStringLiteral("to Tmr [rel.]"), torqueValue_);

    reference_ = checkableGroup(this, "ReferenceStepGroup", QStringLiteral("Step of the reference Ug_zad_r"));
    referenceTime_ = numberBox(reference_, "ReferenceStepTime", 0, 1000, 3, 1.0);
    referenceValue_ = numberBox(reference_, "ReferenceStepValue", 0, 10, 4, 1.05);
    auto* referenceForm = new QFormLayout(reference_);
    referenceForm->addRow(QStringLiteral("at [s]"), referenceTime_);
    referenceForm->addRow(QStringLiteral("to Ug_zad_r [rel.]"), referenceValue_);

    // An option of the run and not an event, so ticking it does not refresh the text of the events
    // in effect.
    transformer_ = new QCheckBox(QStringLiteral("Transformer (Xtraf_r, column 58)"), this);
    transformer_->setToolTip(
        QStringLiteral("A transformer of reactance Xtraf_r between the terminals and the power system"));
    transformer_->setObjectName(QStringLiteral("Transformer"));

    auto* cct = new QGroupBox(QStringLiteral("Critical clearing time of the fault above"), this);
    cct->setObjectName(QStringLiteral("ClearingTimeGroup"));
    longest_ = numberBox(cct, "ClearingTimeLongest", 0.001, 100, 3, 1.0);
    accuracy_ = numberBox(cct, "ClearingTimeAccuracy", 0.0001, 1, 4, 0.001);
    horizon_ = numberBox(cct, "ClearingTimeHorizon", 0.1, 100, 3, 5.0);
    clearingTime_ = new QPushButton(QStringLiteral("Critical clearing time"), cct);
    clearingTime_->setObjectName(QStringLiteral("ClearingTimeCalculate"));
    clearingTimeWork_ = new BackgroundWork(this);
    clearingTimeCancel_ = clearingTimeWork_->makeCancelButton(cct, QStringLiteral("ClearingTimeCancel"));
    clearingTimeResult_ = wrappedLabel(cct, "ClearingTimeResult");
    auto* cctForm = new QFormLayout(cct);
    cctForm->addRow(QStringLiteral("durations from 0 to [s]"), longest_);
    cctForm->addRow(QStringLiteral("accuracy [s]"), accuracy_);
    cctForm->addRow(QStringLiteral("in step for [s] after"), horizon_);
    auto* cctButton = new QHBoxLayout;
    cctButton->addWidget(clearingTime_);
    cctButton->addWidget(clearingTimeCancel_);
    cctButton->addStretch();
    cctForm->addRow(cctButton);
    cctForm->addRow(clearingTimeResult_);

    auto* left = new QVBoxLayout;
    left->addWidget(fault_);
    left->addWidget(torque_);
    left->addWidget(reference_);
    left->addWidget(transformer_);
    left->addWidget(cct);
    left->addStretch();

    events_ = new QTableWidget(0, 1, this);
    events_->setObjectName(QStringLiteral("EventTable"));
    auto* heading = new QTableWidgetItem(QStringLiteral("more events: T:WHAT"));
    heading->setToolTip(QString::fromUtf8(Vocabulary));
    events_->setHorizontalHeaderItem(0, heading);
    events_->horizontalHeader()->setStretchLastSection(true);
    auto* add = new QPushButton(QStringLiteral("Add event"), this);
    add->setObjectName(QStringLiteral("AddEvent"));
    auto* remove = new QPushButton(QStringLiteral("Remove event"), this);
    remove->setObjectName(QStringLiteral("RemoveEvent"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    QLabel* vocabulary = wrappedLabel(this, nullptr);
    vocabulary->setText(QString::fromUtf8(Vocabulary));
    inEffect_ = wrappedLabel(this, "EventsInEffect");
    poleSlip_ = wrappedLabel(this, "PoleSlipResult");

    auto* right = new QVBoxLayout;
    right->addWidget(events_, 1);
    right->addLayout(buttons);
    right->addWidget(vocabulary);
    right->addWidget(inEffect_);
    right->addWidget(poleSlip_);

    // Where the page is smaller than its controls need, it scrolls rather than cut them.
    auto* content = new QWidget;
    auto* columns = new QHBoxLayout(content);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    pages.addTab(this, QStringLiteral("Disturbance"));
    // Laid out at once, as the other pages are: a hidden widget's own layout would wait for its
    // first show, so each is activated here, outer ones first.
    setGeometry(pages.widget(0)->geometry());
    layout->activate();
    content->resize(size().expandedTo(content->minimumSizeHint()));
    QList<QWidget*> nested{content};
    nested += content->findChildren<QWidget*>();
    for (QWidget* widget : nested) {
        if (widget->layout() != nullptr) widget->layout()->activate();
    }

    // The new row gets an empty item, because editItem needs one, and opens for typing at once.
    // Left blank, it counts as no event.
    QObject::connect(add, &QPushButton::clicked, this, [this] {
        const int row = events_->rowCount();
        events_->insertRow(row);
        events_->setItem(row, 0, new QTableWidgetItem());
        events_->setCurrentCell(row, 0);
        events_->editItem(events_->item(row, 0));
    });
    QObject::connect(remove, &QPushButton::clicked, this, [this] {
        const int row = events_->currentRow();
        if (row >= 0) events_->removeRow(row);
        // Removing a row edits no item, so itemChanged does not refresh the text and it is done
        // here.
        showEventsInEffect();
    });
    QObject::connect(events_, &QTableWidget::itemChanged, this,
                     [this](QTableWidgetItem* item) { eventEdited(item->row()); });
    for (QGroupBox* group : {fault_, torque_, reference_})
        QObject::connect(group, &QGroupBox::toggled, this, [this] { showEventsInEffect(); });
    for (QDoubleSpinBox* box :
         {faultStart_, faultDuration_, residual_, torqueTime_, torqueValue_, referenceTime_, referenceValue_})
        QObject::connect(box, &QDoubleSpinBox::valueChanged, this, [this] { showEventsInEffect(); });
    QObject::connect(clearingTime_, &QPushButton::clicked, this, [this] { startClearingTime(); });
    // The button cannot start a second search while one runs, and the former result gives way to
    // the notice.
    QObject::connect(clearingTimeWork_, &BackgroundWork::runningChanged, this, [this](bool running) {
        clearingTime_->setEnabled(!running);
        if (running) clearingTimeResult_->setText(QStringLiteral("Searching ..."));
    });
    QObject::connect(clearingTimeWork_, &BackgroundWork::cancelledDone, this, [this] {
        clearingTimeResult_->setText(QStringLiteral("The critical clearing time search was cancelled"));
    });
    // The connections were made after the fields got their first values, so the text needs this
    // first call.
    showEventsInEffect();
}

bool DisturbancePanel::clearingTimeRunning() const { return clearingTimeWork_->running(); }

void DisturbancePanel::cancelClearingTime() { clearingTimeWork_->cancel(); }

// Collects the fields as they stand without checking them; DisturbanceEvents refuses what does not
// parse. An unticked group leaves its member empty.
DisturbanceChoice DisturbancePanel::choice() const {
    DisturbanceChoice choice;
    if (fault_->isChecked())
        choice.fault = DisturbanceChoice::Fault{faultStart_->value(), faultDuration_->value(), residual_->value()};
    if (torque_->isChecked()) choice.torque = DisturbanceChoice::Step{torqueTime_->value(), torqueValue_->value()};
    if (reference_->isChecked())
        choice.reference = DisturbanceChoice::Step{referenceTime_->value(), referenceValue_->value()};
    for (int row = 0; row < events_->rowCount(); ++row) {
        const QTableWidgetItem* item = events_->item(row, 0);
        // A cell can be without an item; it then gives an empty text, which DisturbanceEvents
        // skips as blank.
        choice.more.push_back(item != nullptr ? item->text().toStdString() : std::string());
    }
    return choice;
}

// Changes only the settings, so it can be used without touching the marks and texts of the last
// command, which applyTo clears.
void DisturbancePanel::applyOptions(RunSettings& settings) const { settings.transformer = transformer_->isChecked(); }

void DisturbancePanel::applyTo(RunSettings& settings) {
    applyOptions(settings);
    // What the last command left is cleared before the events are read: when they are refused, no
    // marks of old events stay and lastEvents_ is empty, not outdated.
    marks_.clear();
    poleSlip_->clear();
    lastEvents_.clear();
    try {
        settings.events = DisturbanceEvents(choice());
    } catch (const Error& error) {
        // The scenario quotes the event it refuses: its row is the one to mend.
        for (int row = 0; row < events_->rowCount(); ++row) {
            const QTableWidgetItem* item = events_->item(row, 0);
            // For a cell holding "2:us" the message is searched for '2:us' with its quotes, so a
            // short text is not found inside a longer one such as '12:us'. The first row that
            // matches becomes the current one.
            const QString quoted =
                item != nullptr ? QStringLiteral("'") + item->text().trimmed() + QStringLiteral("'") : QString();
            if (item != nullptr && !item->text().trimmed().isEmpty() &&
                QString::fromStdString(error.message()).contains(quoted)) {
                events_->setCurrentCell(row, 0);
                break;
            }
        }
        throw;
    }
    if (!settings.events.empty() && settings.problemType == ProblemType::RlcCircuit)
        throw Error("Events act on the generator: the \"Disturbance\" page does not go with \"circuit RLC\"");
    // Kept for runFinished: the fields may be edited while the runs are under way, and the marks
    // have to describe the events the runs took.
    lastEvents_ = settings.events;
    lastDuration_ = settings.duration;
}

void DisturbancePanel::runFinished(const KeptRuns& runs) {
    // Without events there is nothing to mark, and FirstEventTime below is called only with at
    // least one event.
    if (lastEvents_.empty()) {
        marks_.clear();
        poleSlip_->clear();
        return;
    }
    std::vector<DisturbanceMarks::Interval> faults;
    // A fault still open at the end is drawn up to the run's duration: with 1:us=0 alone and a
    // duration of 10 s, from 1 to 10.
    for (const TimeInterval& interval : FaultIntervals(lastEvents_, lastDuration_))
        faults.push_back({interval.from, interval.to});
    std::vector<DisturbanceMarks::Slip> slips;
    QStringList lines;
    // Each run adds one line to the text, but only a run with a slip adds a mark. In a sweep the
    // caption after the comma tells the runs apart.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::optional<double> slip = FirstPoleSlip(runs.results(i).table(), FirstEventTime(lastEvents_));
        const QString caption = runs.caption(i);
        const QString of = caption.isEmpty() ? QString() : QStringLiteral(", ") + caption;
        if (slip) slips.push_back({*slip, PoleSlipText(*slip) + of});
        lines << (slip ? PoleSlipText(*slip) : QStringLiteral("no pole slip")) + of;
    }
    marks_.show(faults, slips);
    poleSlip_->setText(lines.join(QLatin1Char('\n')));
}

// Each typed event is read as the runs will read it, so a mistake shows where it was made.
void DisturbancePanel::eventEdited(int row) {
    QTableWidgetItem* item = events_->item(row, 0);
    if (item == nullptr) return;
    QString problem;
    // A blank cell is no mistake, since blank events are left out; it loses any earlier colour and
    // tooltip below.
    if (!item->text().trimmed().isEmpty()) {
        try {
            // The parsed event is thrown away; the call serves only to obtain the parser's
            // message. One row is checked by itself here, the whole list in showEventsInEffect.
            ParseEvent(item->text().toStdString());
        } catch (const Error& error) {
            problem = QString::fromStdString(error.message());
        }
    }
    // QTableWidget reports a changed background or tooltip through itemChanged as well, so without
    // the blocker setting them would enter this method again.
    const QSignalBlocker quiet(events_);
    item->setBackground(problem.isEmpty() ? QBrush() : QBrush(BadEntry));
    item->setToolTip(problem);
    showEventsInEffect();
}

// Builds the events the same way as applyTo, so the text shows what a command would take, or the
// message with which the list is refused. The order is that of the merged list: a fault of 0.1 s
// from 1 s to residual 0 and a typed 1.05:uref=1 give 1:us=0, 1.05:uref=1, 1.1:us=1.
void DisturbancePanel::showEventsInEffect() {
    QString text;
    try {
        const EventList events = DisturbanceEvents(choice());
        if (events.empty()) {
            text = QStringLiteral(
                "No event: the power system fails for good once t > 4 s (the built-in collapse). "
                "Any event replaces it; 4:us=0 keeps it.");
        } else {
            QStringList texts;
            for (const Event& event : events) texts << QString::fromStdString(event.text);
            text = QStringLiteral("The runs take: ") + texts.join(QStringLiteral(", "));
        }
        inEffect_->setStyleSheet(QString());
    } catch (const Error& error) {
        text = QString::fromStdString(error.message());
        inEffect_->setStyleSheet(QStringLiteral("color: rgb(170, 0, 60)"));
    }
    inEffect_->setText(text);
}

void DisturbancePanel::startClearingTime() {
    if (clearingTimeWork_->running()) return;
    // The start runs inside the window's handler, so that an error thrown while the settings are
    // read reaches it.
    runHandler_([this] {
        RunSettings settings = readSettings_();
        // The search varies the fault's duration, so a parameter sweep set in the window has no
        // place in it.
        settings.sweepColumn.reset();
        ClearingTimeSearch search;
        // The fault's start and residual are read even when its group is unticked; its duration is
        // left out because that is what is searched for, between 0 and longest_.
        search.faultStart = faultStart_->value();
        search.residual = residual_->value();
        search.longest = longest_->value();
        search.accuracy = accuracy_->value();
        search.horizon = horizon_->value();
        // The table and settings are captured by value, so edits made during the search do not
        // reach it. The lambda is mutable because it sets the cancel flag in its own copy of the
        // search.
        clearingTimeWork_->start(
            [this, search, settings, table = table_](const std::atomic<bool>& cancelled) mutable {
                search.cancelled = &cancelled;
                const ClearingTimeResult r = CriticalClearingTime(table, settings, search);
                const QString text = WithDecimalCommas(ClearingTimeText(r, search) + '\n' + ClearingTimeRunsText(r));
                // The work itself touches no widget; the label is set by the returned function,
                // because Qt allows widgets only on the GUI thread.
                return [this, text] { clearingTimeResult_->setText(text); };
            },
            [this](const std::function<void()>& show) {
                // Cleared first, so that "Searching ..." does not stay when show throws instead of
                // setting a result.
                clearingTimeResult_->clear();
                runHandler_(show);
            });
    });
}

}  // namespace gentrans
