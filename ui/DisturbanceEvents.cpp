/*
 * Turns the choices of the disturbance fields into a time-ordered event list, and event lists back
 * into fault intervals and readable times. Field values are first written as event texts and then
 * parsed, so they pass through the scenario's parser as typed events do. The two lists are merged
 * last.
 */
#include "ui/DisturbanceEvents.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "model/CsvText.h"
#include "ui/ShownNumber.h"

namespace gentrans {

namespace {

std::string shortest(double value) {
    std::string text;
    AppendShortest(text, value);
    return text;
}

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

bool isVoltage(const Event& event) {
    return event.kind == EventKind::Voltage || event.kind == EventKind::VoltageRamp ||
           event.kind == EventKind::VoltageProfile;
}

}  // namespace

std::vector<std::string> FieldEventTexts(const DisturbanceChoice& choice) {
    std::vector<std::string> texts;
    if (choice.fault) {
        const DisturbanceChoice::Fault& f = *choice.fault;
        texts.push_back(shortest(f.start) + ":us=" + shortest(f.residual));
        // The fault ends by setting the voltage back to 1: start 1, duration 0.1 and residual 0
        // give "1:us=0" and "1.1:us=1".
        texts.push_back(shortest(f.start + f.duration) + ":us=1");
    }
    if (choice.torque) texts.push_back(shortest(choice.torque->time) + ":tmr=" + shortest(choice.torque->value));
    if (choice.reference)
        texts.push_back(shortest(choice.reference->time) + ":uref=" + shortest(choice.reference->value));
    return texts;
}

EventList DisturbanceEvents(const DisturbanceChoice& choice) {
    std::vector<std::string> typed;
    for (const std::string& text : choice.more)
        if (!blank(text)) typed.push_back(text);
    EventList fields;
    for (const std::string& text : FieldEventTexts(choice)) fields.push_back(ParseEvent(text));
    // Stable, because events of one time must keep their order: a fault of duration 0 still sets
    // its residual first and 1 afterwards.
    std::stable_sort(fields.begin(), fields.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
    const EventList more = ParseEvents(typed);

    EventList events;
    events.reserve(fields.size() + more.size());
    // std::merge needs both lists sorted and takes from the first on equal times, so field events
    // precede typed ones.
    std::merge(fields.begin(), fields.end(), more.begin(), more.end(), std::back_inserter(events),
               [](const Event& a, const Event& b) { return a.time < b.time; });
    return events;
}

std::vector<TimeInterval> FaultIntervals(const EventList& events, double end) {
    std::vector<TimeInterval> intervals;
    bool open = false;
    double from = 0;
    for (const Event& event : events) {
        if (!isVoltage(event)) continue;
        const bool fault = event.kind == EventKind::Voltage && event.value < 1.0;
        if (fault && !open) {
            open = true;
            from = event.time;
        } else if (!fault && open) {
            // A ramp from 2 s over 0.5 s closes the interval at 2.5 s; another closing event does
            // so at its own time.
            const double to = event.kind == EventKind::VoltageRamp ? event.time + event.rampDuration : event.time;
            intervals.push_back({from, to});
            open = false;
        }
    }
    if (open && from < end) intervals.push_back({from, end});
    return intervals;
}

QString TimeToStep(double time, double step) {
    // A step of 0.001 becomes whole after three multiplications by 10, so it gets 3 decimals.
    int decimals = 0;
    // The step's decimals: the fewest at which it is whole, within its own rounding.
    for (double scaled = std::abs(step); decimals < 9; ++decimals, scaled *= 10)
        if (std::abs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, scaled)) break;
    QString text = QString::fromStdString(FormatFixed(time, decimals));
    // Only zeros after a comma are dropped: "1,500" becomes "1,5" and "2,000" becomes "2", but a
    // whole "10" stays.
    if (text.contains(QLatin1Char(','))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char(','))) text.chop(1);
    }
    return text;
}

QString PoleSlipText(double time, double step) {
    return QStringLiteral("pole slip at t = ") + TimeToStep(time, step) + QStringLiteral(" s");
}

}  // namespace gentrans
