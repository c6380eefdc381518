/*
 * Turns event texts into a time-ordered event list and plays that list back during a run as the
 * set of effects in force. Scenario files and typed texts are cut into lines, and each line, like
 * each single text, goes through ParseEvent and then the order check; a failure is thrown as an
 * Error that gains its place on the way up. FindEventQuantity resolves a name to an index once,
 * and SetEventQuantity then writes numbers through it. In a run, takeDue applies the events that
 * have fallen due and stores a copy of the effects after each, which rewind copies back. Applying
 * events relies on the time order that parsing and SetEventQuantity enforce.
 */
#include "model/Scenario.h"
#include "model/ScenarioText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/AtomicFile.h"
#include "core/Error.h"

namespace gentrans {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Returns a view into the caller's characters, so the text must outlive the result. Removing '\r'
// lets files with CRLF line ends work, since lines are split at '\n' alone.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A finite number with a decimal point or comma.
bool parseNumber(std::string_view field, double& value) {
    // A copy is needed because the decimal comma is rewritten: std::from_chars knows only the
    // point, whatever the locale. "0,5" becomes "0.5", while "1,5,2" becomes "1.5.2" and is
    // refused by the end test below.
    std::string text(trim(field));
    for (char& c : text)
        if (c == ',') c = '.';
    // std::from_chars does not accept a leading plus sign.
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing text such as "0.5s", and isfinite refuses "inf" and "nan",
    // which from_chars does accept. After a false result value may still have been written, so
    // callers must not use it.
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// The whole file, within the limits.
std::string readBounded(const std::string& path, const ReadLimits& limits) {
    BoundedFileReader file(path, limits);
    std::string text;
    // Data continues the loop and End returns the text; Failed breaks out of the switch only,
    // which leads to the throw below it.
    for (;;) {
        std::string_view piece;
        switch (file.next(piece)) {
            case BoundedFileReader::Status::Data:
                text.append(piece);
                continue;
            case BoundedFileReader::Status::End:
                return text;
            case BoundedFileReader::Status::TooLarge:
                throw Error(FullPath(path) + " is larger than " + std::to_string(limits.maxBytes) + " bytes");
            case BoundedFileReader::Status::Stalled:
                throw Error("No data from " + FullPath(path));
            case BoundedFileReader::Status::Failed:
                break;
        }
        throw Error("Cannot read file " + FullPath(path));
    }
}

// Calls line(number, text) for each line without its comment, skipping blank ones.
template <class F>
void forEachLine(std::string_view text, F line) {
    // A UTF-8 byte order mark would otherwise stick to the first line and spoil its first field.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t number = 0;
    // The last line needs no '\n': end then becomes text.size() and start moves one past it, which
    // ends the loop. A text ending in '\n' yields one more empty line, which is skipped.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        // Counted before blank lines are skipped, so the numbers in messages are those of the
        // file.
        ++number;
        std::string_view content = text.substr(start, end - start);
        content = trim(content.substr(0, content.find('#')));
        if (!content.empty()) line(number, content);
        start = end + 1;
    }
}

// Comparing with the last event is enough because the list grows in order. Equal times pass, and
// such events take effect in list order.
void checkOrder(const EventList& events, const Event& next, const std::string& where) {
    if (!events.empty() && next.time < events.back().time)
        throw Error(where + "Event '" + next.text + "' comes after the event '" + events.back().text +
                    "' in the list but is earlier: list events in time order");
}

}  // namespace

double VoltageProfile::at(double t) const {
    if (time.empty()) return 1.0;
    // Written as a negation so that a NaN time also ends here and never reaches the search.
    if (!(t > time.front())) return voltage.front();
    if (t >= time.back()) return voltage.back();
    // upper_bound gives the first time greater than t. The two returns above keep k between 1 and
    // size - 1, so both neighbours exist. With times 0, 1, 3 and t = 2, k is 2 and the result lies
    // halfway between voltage[1] and voltage[2].
    const std::size_t k = static_cast<std::size_t>(std::upper_bound(time.begin(), time.end(), t) - time.begin());
    const double t0 = time[k - 1], t1 = time[k];
    const double u0 = voltage[k - 1], u1 = voltage[k];
    return u0 + (u1 - u0) * ((t - t0) / (t1 - t0));
}

// Splits at the first colon only, so the further colons of a ramp or a file path stay in the WHAT
// part. The views all point into event.text, which must not change while parsing goes on.
Event ParseEvent(std::string_view text, const ReadLimits& limits) {
    Event event;
    event.text = std::string(trim(text));
    auto fail = [&](const std::string& reason) { return Error("Event '" + event.text + "': " + reason); };
    const std::string_view whole = event.text;
    const std::size_t colon = whole.find(':');
    if (colon == std::string_view::npos) throw fail("write it as TIME:WHAT, e.g. 0.5:us=0");
    const std::string_view timeText = trim(whole.substr(0, colon));
    if (!parseNumber(timeText, event.time)) throw fail("'" + std::string(timeText) + "' is not a time in seconds");
    if (event.time < 0) throw fail("the time " + std::string(timeText) + " s is negative");

    const std::string_view what = trim(whole.substr(colon + 1));
    if (what == "open") {
        event.kind = EventKind::BreakerOpen;
        return event;
    }
    // Without '=' the position is npos and substr takes the whole text, so quantity is well
    // defined before the test that rejects it.
    const std::size_t equals = what.find('=');
    const std::string_view quantity = trim(what.substr(0, equals));
    if (equals == std::string_view::npos)
        throw fail("unknown event '" + std::string(what) + "'; known: us=, tmr=, uref=, field=, open");
    const std::string_view valueText = trim(what.substr(equals + 1));
    auto number = [&](std::string_view field, const char* meaning) {
        double value = 0;
        if (!parseNumber(field, value)) throw fail("'" + std::string(field) + "' is not " + meaning);
        return value;
    };

    if (quantity == "us") {
        if (valueText.substr(0, 5) == "ramp:") {
            const std::string_view rest = valueText.substr(5);
            // For "ramp:0.5:2" rest is "0.5:2", giving X = 0.5 and D = 2. A third colon would land
            // in the duration and fail there as a number.
            const std::size_t second = rest.find(':');
            if (second == std::string_view::npos)
                throw fail("a ramp is written us=ramp:X:D (X the voltage, D seconds)");
            event.kind = EventKind::VoltageRamp;
            event.value = number(rest.substr(0, second), "a voltage factor");
            event.rampDuration = number(rest.substr(second + 1), "a duration in seconds");
            if (event.value < 0) throw fail("the voltage factor must not be negative");
            // factorAt divides by this duration, so zero must not get through.
            if (!(event.rampDuration > 0)) throw fail("the ramp's duration must be positive");
            return event;
        }
        if (valueText.substr(0, 5) == "file:") {
            const std::string path(trim(valueText.substr(5)));
            if (path.empty()) throw fail("us=file: needs the path of a profile file");
            event.kind = EventKind::VoltageProfile;
            try {
                // The profile is read while parsing, so a bad file is reported before a run
                // starts. Copies of the event share the points through the pointer instead of
                // duplicating them.
                event.profile = std::make_shared<const VoltageProfile>(ReadVoltageProfile(path, limits));
            } catch (const Error& e) {
                throw fail(e.message());
            }
            return event;
        }
        event.kind = EventKind::Voltage;
        event.value = number(valueText, "a voltage factor");
        if (event.value < 0) throw fail("the voltage factor must not be negative");
        return event;
    }
    // Torque, reference and field voltage may be negative, unlike the voltage factor.
    if (quantity == "tmr") {
        event.kind = EventKind::MechanicalTorque;
        event.value = number(valueText, "a torque");
        return event;
    }
    if (quantity == "uref") {
        event.kind = EventKind::VoltageReference;
        event.value = number(valueText, "a reference voltage");
        return event;
    }
    if (quantity == "field") {
        // Tested before the number is parsed. No voltage is stored here, because the value to keep
        // is known only when takeDue applies the event.
        if (valueText == "hold") {
            event.kind = EventKind::FieldHold;
            return event;
        }
        event.kind = EventKind::FieldVoltage;
        event.value = number(valueText, "a field voltage or 'hold'");
        return event;
    }
    throw fail("unknown quantity '" + std::string(quantity) + "'; known: us, tmr, uref, field (and the event open)");
}

namespace {
// Each event keeps its text and the effects after it for a replayed step: a bound on their number
// keeps a run's memory small whatever a file holds.
std::string tooManyEvents() { return "a run takes at most " + std::to_string(MaxEventCount) + " events"; }
}  // namespace

EventList ParseEvents(const std::vector<std::string>& texts, const ReadLimits& limits) {
    EventList events;
    // Tested before any parsing, since a single text can make ParseEvent read a whole profile
    // file.
    if (texts.size() > MaxEventCount) throw Error(tooManyEvents());
    for (const std::string& text : texts) {
        Event event = ParseEvent(text, limits);
        checkOrder(events, event, "");
        events.push_back(std::move(event));
    }
    return events;
}

EventList ReadScenarioFile(const std::string& path, const ReadLimits& limits) {
    EventList events = ParseScenarioText(readBounded(path, limits), FullPath(path), limits);
    // An empty list stands for the built-in collapse in RunEvents, so a file without events is
    // refused instead of silently running that.
    if (events.empty()) throw Error(FullPath(path) + " holds no event");
    return events;
}

EventList ParseScenarioText(std::string_view text, const std::string& source, const ReadLimits& limits) {
    EventList events;
    forEachLine(text, [&](std::size_t number, std::string_view line) {
        const std::string where = source + ", line " + std::to_string(number) + ": ";
        try {
            // Inside the try so that the message gets its line number. The list may reach
            // MaxEventCount; the next event line throws before it is parsed.
            if (events.size() == MaxEventCount) throw Error(tooManyEvents());
            Event event = ParseEvent(line, limits);
            checkOrder(events, event, "");
            events.push_back(std::move(event));
        } catch (const Error& e) {
            throw Error(where + e.message());
        }
    });
    return events;
}

VoltageProfile ReadVoltageProfile(const std::string& path, const ReadLimits& limits) {
    const std::string text = readBounded(path, limits);
    VoltageProfile profile;
    bool first = true;
    double ignoredTime = 0;
    forEachLine(text, [&](std::size_t number, std::string_view line) {
        auto fail = [&](const std::string& reason) {
            return Error(FullPath(path) + ", line " + std::to_string(number) + ": " + reason);
        };
        // Chosen for each line, with ';' before tab before ','. A comma is thus a decimal mark
        // whenever one of the others is present: "0,5;0,8" gives 0.5 and 0.8, and so does
        // "0.5,0.8".
        const char separator = line.find(';') != std::string_view::npos    ? ';'
                               : line.find('\t') != std::string_view::npos ? '\t'
                                                                           : ',';
        const std::size_t split = line.find(separator);
        // Only the first line that is not blank may be a header, recognised by a first field that
        // is not a number. Later lines of that kind are errors.
        const bool header = first && !parseNumber(line.substr(0, split), ignoredTime);
        first = false;
        if (header) return;
        // Exactly one separator is allowed, so "0,5,0,8" is refused as ambiguous.
        if (split == std::string_view::npos || line.find(separator, split + 1) != std::string_view::npos)
            throw fail("write a point as TIME" + std::string(1, separator) + "U (two fields)");
        double t = 0, u = 0;
        const bool timeRead = parseNumber(line.substr(0, split), t);
        const bool voltageRead = parseNumber(line.substr(split + 1), u);
        if (!timeRead) throw fail("'" + std::string(trim(line.substr(0, split))) + "' is not a time in seconds");
        if (!voltageRead) throw fail("'" + std::string(trim(line.substr(split + 1))) + "' is not a voltage per unit");
        if (t < 0) throw fail("the time must not be negative");
        if (u < 0) throw fail("the voltage must not be negative");
        // VoltageProfile::at divides by the difference of neighbouring times and searches them in
        // order, so equal times must be refused too.
        if (!profile.time.empty() && !(t > profile.time.back()))
            throw fail("the times must increase from line to line");
        if (profile.time.size() >= 1000000) throw fail("a profile holds at most a million points");
        profile.time.push_back(t);
        profile.voltage.push_back(u);
    });
    if (profile.time.empty()) throw Error(FullPath(path) + " holds no point of a voltage profile");
    return profile;
}

// There are three outcomes: nullopt for a name of another form, an Error for a well-formed name
// the list cannot satisfy, and otherwise the index. The index holds only while the list keeps its
// order and length.
std::optional<EventQuantity> FindEventQuantity(std::string_view name, const EventList& events) {
    EventQuantity quantity;
    quantity.name = std::string(name);
    auto isVoltage = [](const Event& e) {
        return e.kind == EventKind::Voltage || e.kind == EventKind::VoltageRamp || e.kind == EventKind::VoltageProfile;
    };
    if (name == "fault.duration") {
        quantity.field = EventQuantity::Field::FaultDuration;
        // Only a voltage step counts as the fault, but a ramp or a profile may clear it. For
        // 0.5:us=0, 0.6:tmr=1, 0.7:us=1 the fault is index 0 and the clearing index 2.
        std::size_t f = 0;
        while (f < events.size() && !(events[f].kind == EventKind::Voltage && events[f].value < 1.0)) ++f;
        std::size_t c = f + 1;
        while (c < events.size() && !isVoltage(events[c])) ++c;
        // Covers both failures: without a fault f equals the size and c is already beyond it.
        if (c >= events.size())
            throw Error("fault.duration needs a fault (us=X below 1) followed by its clearing (a later us= event)");
        quantity.faultIndex = f;
        quantity.index = c;
        return quantity;
    }
    if (name.substr(0, 5) != "event") return std::nullopt;
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view field = name.substr(dot + 1);
    if (field == "time")
        quantity.field = EventQuantity::Field::Time;
    else if (field == "value")
        quantity.field = EventQuantity::Field::Value;
    else
        return std::nullopt;
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(name.data() + 5, name.data() + dot, number);
    // The number must fill the space between "event" and the dot, so "event2x.time" and
    // "event.time" are no event quantities, whereas "event0.time" is one and throws below.
    if (error != std::errc() || end != name.data() + dot || dot == 5) return std::nullopt;
    if (number < 1 || number > events.size())
        throw Error(std::string(name) + ": there are " + std::to_string(events.size()) + " events (numbered from 1)");
    quantity.index = number - 1;
    const EventKind kind = events[quantity.index].kind;
    // These kinds do not use Event::value, so writing it would have no effect. Their time can
    // still be varied.
    if (quantity.field == EventQuantity::Field::Value &&
        (kind == EventKind::VoltageProfile || kind == EventKind::FieldHold || kind == EventKind::BreakerOpen))
        throw Error(std::string(name) + ": the event '" + events[quantity.index].text + "' has no value");
    return quantity;
}

// Changes the list in place and leaves each event's text as first given, so messages quote the
// original wording even after a time has moved.
void SetEventQuantity(EventList& events, const EventQuantity& quantity, double value) {
    std::string valueText;
    {
        // The shortest form of a double that reads back exactly takes at most 24 characters, so
        // the buffer suffices and the error code is not looked at.
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        valueText.assign(buffer, end);
    }
    auto fail = [&](const std::string& reason) { return Error(quantity.name + " = " + valueText + ": " + reason); };
    // Must come first: NaN would pass the "< 0" tests and the order test below.
    if (!std::isfinite(value)) throw fail("not a finite number");
    Event& event = events.at(quantity.index);
    switch (quantity.field) {
        case EventQuantity::Field::Time:
            if (value < 0) throw fail("the time is negative");
            event.time = value;
            break;
        case EventQuantity::Field::FaultDuration:
            if (value < 0) throw fail("the duration is negative");
            // Measured from the fault's present time: a fault at 0.5 with a duration of 0.12 puts
            // the clearing at 0.62. When the fault's time is varied too, write it before the
            // duration.
            event.time = events.at(quantity.faultIndex).time + value;
            break;
        case EventQuantity::Field::Value:
            if (value < 0 && (event.kind == EventKind::Voltage || event.kind == EventKind::VoltageRamp))
                throw fail("the voltage factor must not be negative");
            event.value = value;
            break;
    }
    // The moved event can pass a neighbour on either side, so the whole list is tested. Equal
    // times are allowed, as in checkOrder.
    for (std::size_t i = 1; i < events.size(); ++i)
        if (events[i].time < events[i - 1].time)
            throw fail("the events '" + events[i - 1].text + "' and '" + events[i].text +
                       "' are then out of time order");
}

const EventList& BuiltInCollapse() {
    // Built once and kept until the program ends, which RunEvents relies on when it stores the
    // address.
    static const EventList collapse = [] {
        EventList events(1);
        events[0].time = 4.0;
        events[0].kind = EventKind::Voltage;
        events[0].value = 0.0;
        events[0].text = "4:us=0";
        return events;
    }();
    return collapse;
}

// The 4.0 repeats the time in BuiltInCollapse; the two must change together.
double FirstEventTime(const EventList& events) { return events.empty() ? 4.0 : events.front().time; }

// A null or empty list is replaced by the collapse, so front() below has an event to read. The
// caller's list is not copied.
RunEvents::RunEvents(const EventList* events, const ModelConstantsRecord& constants)
    : events_(events && !events->empty() ? events : &BuiltInCollapse()), tableUs_(constants.Us) {
    effects_.Us = constants.Us;
    effects_.Tmr = constants.Tmr;
    effects_.Uref = constants.Ug_zad_r;
    effects_.separate = constants.separateWork;
    // One slot more than there are events, because slot 0 holds the state before the first. Sizing
    // it here lets takeDue store effects without allocating.
    history_.assign(events_->size() + 1, effects_);
    nextTime_ = events_->front().time;
}

double RunEvents::factorAt(double t) const {
    switch (effects_.shape) {
        case EventEffects::VoltageShape::Constant:
            return effects_.factor;
        case EventEffects::VoltageShape::Ramp: {
            if (!(t > effects_.shapeStart)) return effects_.rampFrom;
            const double fraction = (t - effects_.shapeStart) / effects_.rampDuration;
            // Returns the target itself, so the end value carries no rounding from the
            // interpolation. A ramp from 1 to 0.4 over 2 s starting at t = 3 gives 0.7 at t = 4
            // and exactly 0.4 from t = 5.
            if (fraction >= 1.0) return effects_.rampTo;
            return effects_.rampFrom + (effects_.rampTo - effects_.rampFrom) * fraction;
        }
        case EventEffects::VoltageShape::Profile:
            // Profile times count from the event, hence the subtraction.
            return effects_.profile->at(t - effects_.shapeStart);
    }
    return effects_.factor;
}

double RunEvents::varyingVoltage(double t) const { return factorAt(t) * tableUs_; }

void RunEvents::takeDue(double t, double fieldVoltageNow) {
    const EventList& events = *events_;
    // Strictly greater: an event at 4 s is not yet in effect at t = 4. One call may take several
    // events when a step passes more than one.
    while (taken_ < events.size() && t > events[taken_].time) {
        const Event& event = events[taken_];
        EventEffects& e = effects_;
        switch (event.kind) {
            case EventKind::Voltage:
                e.shape = EventEffects::VoltageShape::Constant;
                e.factor = event.value;
                e.Us = event.value * tableUs_;
                break;
            case EventKind::VoltageRamp:
                // Must run before the shape fields are overwritten, because factorAt reads the
                // shape still in force. It uses the event's time, not t, so the start does not
                // depend on where the evaluation fell. A ramp from 1 to 0 over 2 s begun at t = 1
                // hands 0.5 to a new ramp at t = 2.
                e.rampFrom = factorAt(event.time);
                e.rampTo = event.value;
                e.rampDuration = event.rampDuration;
                e.shapeStart = event.time;
                e.shape = EventEffects::VoltageShape::Ramp;
                e.factor = event.value;
                e.Us = event.value * tableUs_;
                break;
            case EventKind::VoltageProfile:
                // A plain pointer: the event in the list owns the profile. factor and Us keep
                // their earlier values, so under this shape the voltage must come from
                // varyingVoltage.
                e.profile = event.profile.get();
                e.shapeStart = event.time;
                e.shape = EventEffects::VoltageShape::Profile;
                break;
            case EventKind::MechanicalTorque:
                e.Tmr = event.value;
                break;
            case EventKind::VoltageReference:
                e.Uref = event.value;
                break;
            case EventKind::FieldHold:
                // If the field is already fixed, its voltage stays: field=1.5 followed by
                // field=hold leaves 1.5, not the regulator's present output.
                if (!e.fieldFixed) e.fieldVoltage = fieldVoltageNow;
                e.fieldFixed = true;
                break;
            case EventKind::FieldVoltage:
                e.fieldFixed = true;
                e.fieldVoltage = event.value;
                break;
            case EventKind::BreakerOpen:
                // No event resets this; only rewind to an earlier state does.
                e.separate = true;
                break;
        }
        ++taken_;
        // Stored after the increment, so slot k holds the effects after k events. A replay after
        // rewind writes the same slots again.
        history_[taken_] = effects_;
        if (taken_ > recorded_) recorded_ = taken_;
    }
    // With no events left the next time is infinite, so no finite t can exceed it.
    nextTime_ = taken_ < events.size() ? events[taken_].time : Infinity;
}

void RunEvents::rewind(unsigned long count) {
    count = std::min<unsigned long>(count, events_->size());
    // Restores the nearest stored state not beyond count; the loop at the end takes the rest. With
    // 3 states recorded and count 5, state 3 is copied back and events 4 and 5 are then taken.
    // recorded_ is left as it is, so later states remain available.
    taken_ = std::min(count, recorded_);
    effects_ = history_[taken_];
    nextTime_ = taken_ < events_->size() ? (*events_)[taken_].time : Infinity;
    // A fresh copy set to a later state (a lane's run replayed alone) takes the events in
    // between; a held field has no voltage to keep then, so only voltage-free events may lie there.
    while (taken_ < count) takeDue(std::nextafter(nextTime_, Infinity), std::numeric_limits<double>::quiet_NaN());
}

}  // namespace gentrans
