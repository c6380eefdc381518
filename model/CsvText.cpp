/*
 * Formats simulation results as CSV text. One row formatter feeds two outputs: CsvText collects
 * the header and runs in a string it owns, while the WriteCsv functions pass pieces to a sink.
 * With a sink, the header's withChange must match whether the runs are given a changePercent, or
 * the columns shift.
 */
#include "model/CsvText.h"

#include "model/ResultLayout.h"

#include <charconv>

namespace gentrans {
namespace {

// A threshold, not a cap: it is tested after each whole row, so a piece handed over ends at a line
// end and may be slightly longer.
constexpr std::size_t ChunkSize = 1 << 20;

std::string headerText(bool withChange) {
    std::string text = withChange ? "change," : "";
    for (std::size_t c = 0; c < ResultColumnNames.size(); ++c) {
        if (c > 0) text += ',';
        text += ResultColumnNames[c];
    }
    text += '\n';
    return text;
}

// Appends rows to out, handing full chunks to sink when one is given.
void formatRows(std::string& out, const double* rows, std::size_t rowCount, std::size_t width,
                std::optional<double> changePercent, const CsvSink* sink) {
    for (std::size_t r = 0; r < rowCount; ++r) {
        if (changePercent) {
            AppendShortest(out, *changePercent);
            out += ',';
        }
        const double* row = rows + r * width;
        for (std::size_t c = 0; c < width; ++c) {
            if (c > 0) out += ',';
            AppendShortest(out, row[c]);
        }
        out += '\n';
        if (sink && out.size() >= ChunkSize) {
            (*sink)(out);
            // The sink was given a view of this buffer, so a sink that keeps the text must copy it
            // during the call.
            out.clear();
        }
    }
}

}  // namespace

void AppendShortest(std::string& out, double value) {
    // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters, so
    // the conversion cannot run out of room.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

CsvText::CsvText(bool withChange) : withChange_(withChange), text_(headerText(withChange)) {}

void CsvText::appendRun(const ResultTable& results, std::optional<double> changePercent) {
    text_.reserve(text_.size() + results.rowCount() * results.columnCount() * 24);
    // The header is already written, so withChange_ decides: a missing percentage becomes 0, and
    // one given without the column is dropped.
    formatRows(text_, results.row(0), results.rowCount(), results.columnCount(),
               withChange_ ? std::optional<double>(changePercent.value_or(0.0)) : std::nullopt, nullptr);
}

void WriteCsvHeader(bool withChange, const CsvSink& sink) { sink(headerText(withChange)); }

void WriteCsvRun(const ResultTable& results, std::optional<double> changePercent, const CsvSink& sink) {
    WriteCsvRows(results.row(0), results.rowCount(), results.columnCount(), changePercent, sink);
}

void WriteCsvRows(const double* rows, std::size_t rowCount, std::size_t width, std::optional<double> changePercent,
                  const CsvSink& sink) {
    std::string chunk;
    chunk.reserve(ChunkSize + 1024);
    formatRows(chunk, rows, rowCount, width, changePercent, &sink);
    if (!chunk.empty()) sink(chunk);
}

}  // namespace gentrans
