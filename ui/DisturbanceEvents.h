#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "model/Scenario.h"

namespace gentrans {

// What the "Disturbance" panel asks for, as numbers and event texts.
struct DisturbanceChoice {
    struct Fault {
        double start = 1.0;     // s
        double duration = 0.1;  // s
        double residual = 0.0;  // of Us
    };
    struct Step {
        double time = 1.0;  // s
        double value = 0.0;
    };
    std::optional<Fault> fault;
    std::optional<Step> torque;     // tmr=
    std::optional<Step> reference;  // uref=
    std::vector<std::string> more;  // T:WHAT as typed; blank ones are left out
};

// The events of the choice in time order: the fault as T:us=X and T+D:us=1, the steps as
// T:tmr=X and T:uref=X, then the typed events, each read by the scenario's parser (so every
// refusal is its message). The typed events keep their own order, which must be that of time;
// the fields' events join them in time order, before typed ones of the same time.
// Empty for an empty choice: the built-in collapse.
EventList DisturbanceEvents(const DisturbanceChoice& choice);

// The texts of the fields' events ("1:us=0", "1.1:us=1", ...), before they are read.
std::vector<std::string> FieldEventTexts(const DisturbanceChoice& choice);

// The intervals in which a voltage event holds the power system's voltage below its value:
// from us=X with X < 1 to the next voltage event that is not a fault (a ramp, at its end),
// or to `end` when none follows. Profiles are not faults.
struct TimeInterval {
    double from = 0;
    double to = 0;
};
std::vector<TimeInterval> FaultIntervals(const EventList& events, double end);

// "pole slip at t = 1,735 s": the time of a stored row to the step of its run (more digits
// would be the rounding of the accumulated time), with the window's decimal comma.
QString PoleSlipText(double time, double step);

// A time given to the step `step`: as many decimals as the step has (at most 9), trailing zeros
// dropped: "1,735" for 1.7349999999999197 at 0.001 s.
QString TimeToStep(double time, double step);

}  // namespace gentrans
