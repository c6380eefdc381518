#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/ResultTable.h"

namespace gentrans {

// The result table as CSV for other programs: a header of the column names, one line per row,
// every number in the shortest text that reads back to the same double, point decimals.
// A sweep's runs carry a first column "change" (percent).
class CsvText {
public:
    explicit CsvText(bool withChange);
    void appendRun(const ResultTable& results, std::optional<double> changePercent);
    const std::string& text() const { return text_; }

private:
    bool withChange_;
    std::string text_;
};

// The same text handed to sink in pieces of about a megabyte, so a long run is written without
// building the whole text in memory: the header, then each run's rows.
using CsvSink = std::function<void(std::string_view)>;
void WriteCsvHeader(bool withChange, const CsvSink& sink);
void WriteCsvRun(const ResultTable& results, std::optional<double> changePercent, const CsvSink& sink);
// rowCount rows of width entries, one after the other, as WriteCsvRun writes a table's.
void WriteCsvRows(const double* rows, std::size_t rowCount, std::size_t width, std::optional<double> changePercent,
                  const CsvSink& sink);

// Shortest round-trip text of a double, locale-free.
void AppendShortest(std::string& out, double value);

}  // namespace gentrans
