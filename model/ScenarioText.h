#pragma once

#include <string>
#include <string_view>

#include "model/Scenario.h"

namespace gentrans {

// The lines of a scenario file from a text (a scenario typed in the window): one `T:WHAT` per
// line, blank lines and everything from a '#' on ignored; none gives an empty list.
// Throws Error("<source>, line N: ...") for a bad line or events out of time order.
EventList ParseScenarioText(std::string_view text, const std::string& source, const ReadLimits& limits = {});

}  // namespace gentrans
