#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "charts/RunColumns.h"
#include "core/ResultTable.h"

namespace gentrans {

// The result tables of the last Calculate command, one per run, with the sweep's relative
// change of each (none for a single run), so they can be taken elsewhere after the command.
// Each run is kept as one copy in column order, which the result chart draws from as well.
class KeptRuns {
public:
    void clear() { runs_.clear(); }
    // Keeps a copy of results and hands it out for sharing.
    // caption names the run for people ("LD1 = 0,045"; empty for a single run).
    std::shared_ptr<const RunColumns> add(const ResultTable& results, std::optional<double> change,
                                          const QString& caption = {});
    // Keeps columns made elsewhere (off the GUI thread, say) and hands them back.
    std::shared_ptr<const RunColumns> add(std::shared_ptr<const RunColumns> columns, std::optional<double> change,
                                          const QString& caption = {});
    bool empty() const { return runs_.empty(); }
    std::size_t size() const { return runs_.size(); }
    const RunColumns& results(std::size_t i) const { return *runs_.at(i).results; }
    const QString& caption(std::size_t i) const { return runs_.at(i).caption; }

    // The batch runner's CSV of the same command: a sweep adds the "change" column in percent.
    std::string csvText() const;
    // The same table with tabs between the fields, for pasting into a spreadsheet.
    std::string tabSeparatedText() const;

private:
    struct Run {
        std::shared_ptr<const RunColumns> results;
        std::optional<double> change;
        QString caption;
    };
    std::vector<Run> runs_;
};

}  // namespace gentrans
