#include "ui/KeptRuns.h"

#include <algorithm>

#include "model/CsvText.h"

namespace gentrans {

std::shared_ptr<const RunColumns> KeptRuns::add(const ResultTable& results, std::optional<double> change,
                                                const QString& caption) {
    return add(std::make_shared<const RunColumns>(results), change, caption);
}

std::shared_ptr<const RunColumns> KeptRuns::add(std::shared_ptr<const RunColumns> columns, std::optional<double> change,
                                                const QString& caption) {
    runs_.push_back({columns, change, caption});
    return columns;
}

std::string KeptRuns::csvText() const {
    // Every run of a sweep carries a change, even a band of 0; a single run carries none.
    const bool sweep = std::any_of(runs_.begin(), runs_.end(), [](const Run& run) { return run.change.has_value(); });
    CsvText csv(sweep);
    for (const Run& run : runs_)
        csv.appendRun(run.results->table(), run.change ? std::optional<double>(*run.change * 100) : std::nullopt);
    return csv.text();
}

std::string KeptRuns::tabSeparatedText() const {
    // Numbers have point decimals and names no commas, so every comma is a field separator.
    std::string text = csvText();
    std::replace(text.begin(), text.end(), ',', '\t');
    return text;
}

}  // namespace gentrans
