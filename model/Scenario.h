#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/BoundedFileReader.h"
#include "model/ModelConstants.h"

namespace gentrans {

// Timed events of a generator run: what the power system, the turbine, the regulator or the
// breaker does at a given time. Written `T:WHAT` in every front end:
//   us=X          the power-system voltage becomes X * Us (Us the table's value), X >= 0
//   us=ramp:X:D   from the factor in effect at T to X linearly over D > 0 seconds
//   us=file:PATH  the factor follows a recorded profile (CSV: time after T, U per unit)
//   tmr=X         the mechanical torque (table column Tmr) becomes X
//   uref=X        the regulator's reference becomes X
//   field=hold    the regulator stops and the field voltage keeps its value of that moment
//   field=X       the regulator stops and the field voltage becomes X (per unit, as uf)
//   open          the breaker opens: separate operation from then on
// Numbers take a point or a comma as the decimal mark. An event takes effect at the first
// evaluation whose t is greater than T and stays in effect (a latch); the events of a run are
// listed in time order and take effect in that order.
enum class EventKind {
    Voltage,
    VoltageRamp,
    VoltageProfile,
    MechanicalTorque,
    VoltageReference,
    FieldHold,
    FieldVoltage,
    BreakerOpen,
};

// A recorded voltage: strictly increasing times (seconds after the event) and factors of Us.
struct VoltageProfile {
    std::vector<double> time;
    std::vector<double> voltage;
    // Linear interpolation; the first value before the first time, the last after the last.
    double at(double t) const;
};

struct Event {
    double time = 0;
    EventKind kind = EventKind::Voltage;
    double value = 0;                               // X of us=, us=ramp:, tmr=, uref=, field=
    double rampDuration = 0;                        // D of us=ramp:X:D
    std::shared_ptr<const VoltageProfile> profile;  // us=file:
    std::string text;                               // as given, for messages and reports
};

// The events of a run in time order. Empty: the built-in collapse (the power system fails once
// t > 4 s); any event replaces it.
using EventList = std::vector<Event>;

// The most events a run takes.
inline constexpr std::size_t MaxEventCount = 10000;

// Throws Error("Event '<text>': <reason>") for text that is not an event; reads the profile of
// us=file: (bounded by limits) and names its file and line when that is bad.
Event ParseEvent(std::string_view text, const ReadLimits& limits = {});

// Parses each text and checks the order. Throws Error("Event '<text>' at T s comes after the
// event '<earlier>' at T' s: list events in time order").
EventList ParseEvents(const std::vector<std::string>& texts, const ReadLimits& limits = {});

// A scenario file: one `T:WHAT` per line; blank lines and everything from a '#' on are ignored.
// Throws Error("<path>, line N: ...") for a bad line, events out of time order or more than
// MaxEventCount events ("a run takes at most 10000 events").
EventList ReadScenarioFile(const std::string& path, const ReadLimits& limits = {});

// The profile file of us=file:PATH: lines `time,U` (',', ';' or tab between them; a decimal
// point, or a comma when the separator is not one), an optional header line, blank lines and
// '#' comments. Times strictly increasing and >= 0, U >= 0. Throws Error("<path>, line N: ...").
VoltageProfile ReadVoltageProfile(const std::string& path, const ReadLimits& limits = {});

// The time of the first event, or 4 s for the built-in collapse: where the state before any
// disturbance ends (the pre-fault state of pole-slip detection).
double FirstEventTime(const EventList& events);

// The built-in collapse as an event list: {4:us=0}.
const EventList& BuiltInCollapse();

// A number of an event list that a study may vary: "eventN.time" and "eventN.value" (N from 1,
// the event's place in the list), and "fault.duration": the time from the first voltage event
// below 1 (the fault) to the next voltage event (its clearing), set by moving the clearing.
struct EventQuantity {
    enum class Field { Time, Value, FaultDuration };
    Field field = Field::Time;
    std::size_t index = 0;       // the event whose number is written (the clearing for a duration)
    std::size_t faultIndex = 0;  // FaultDuration: the fault
    std::string name;
};

// Nothing when the name is no event quantity. Throws Error when it is one that the list does not
// have ("fault.duration needs a fault (us=X below 1) followed by its clearing (a later us= event)").
std::optional<EventQuantity> FindEventQuantity(std::string_view name, const EventList& events);
// Writes value and checks the list: throws Error("<name> = <value>: ...") for a negative time,
// events out of time order, or a value the event cannot take.
void SetEventQuantity(EventList& events, const EventQuantity& quantity, double value);

// What the events in effect change in the generator equations.
struct EventEffects {
    enum class VoltageShape { Constant, Ramp, Profile };
    VoltageShape shape = VoltageShape::Constant;
    double Us = 0;          // factor * table Us, for a constant voltage
    double factor = 1;      // of a constant voltage
    double shapeStart = 0;  // time of the ramp's or profile's event
    double rampFrom = 1;
    double rampTo = 1;
    double rampDuration = 1;
    const VoltageProfile* profile = nullptr;
    double Tmr = 0;
    double Uref = 0;
    bool separate = false;
    bool fieldFixed = false;  // the regulator is off and the field voltage is fieldVoltage
    double fieldVoltage = 0;
};

// The event state of one run, owned by the derivative. The hot path reads nextTime() and
// effects(); takeDue() runs only when an event falls due. Effects after each count of events
// taken are kept, so rewind() sets the state back exactly (a replayed step sees what the first
// try saw). Allocates only in its constructor.
class RunEvents {
public:
    // events: nullptr or empty for the built-in collapse; must outlive this object.
    RunEvents(const EventList* events, const ModelConstantsRecord& constants);

    double nextTime() const { return nextTime_; }
    const EventEffects& effects() const { return effects_; }
    unsigned long taken() const { return taken_; }

    // Takes every event whose time is below t, in order. fieldVoltageNow: the field voltage the
    // regulator gives at this evaluation (what field=hold keeps).
    [[gnu::cold, gnu::noinline]] void takeDue(double t, double fieldVoltageNow);
    // The power-system voltage at t under a ramp or a profile.
    double varyingVoltage(double t) const;
    // Sets the state back (or, on a fresh copy, forward) to the one after `count` events.
    void rewind(unsigned long count);

private:
    double factorAt(double t) const;

    const EventList* events_;
    double tableUs_;
    EventEffects effects_;
    std::vector<EventEffects> history_;  // history_[k]: the effects after k events
    unsigned long taken_ = 0;
    unsigned long recorded_ = 0;  // history_ holds the effects after up to this many events
    double nextTime_;
};

}  // namespace gentrans
