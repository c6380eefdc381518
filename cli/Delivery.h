#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "cli/CliOptions.h"
#include "model/CsvText.h"

namespace gentrans {

// Where a command's table goes: into the file of --csv FILE, which appears only once complete,
// or to out (no --csv, or --csv -). write hands its text to the sink in pieces.
void DeliverTable(const CliOptions& options, std::ostream& out, const std::function<void(const CsvSink&)>& write);
void DeliverTable(const CliOptions& options, const std::string& text, std::ostream& out);

}  // namespace gentrans
