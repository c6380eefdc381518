/*
 * Routes the text of a table either to a CSV file that is committed only after the writer has
 * returned, or straight to the given stream; both overloads share that one choice.
 */
#include "cli/Delivery.h"

#include <ostream>

#include "core/AtomicFile.h"

namespace gentrans {

void DeliverTable(const CliOptions& options, std::ostream& out, const std::function<void(const CsvSink&)>& write) {
    if (options.csvPath && *options.csvPath != "-") {
        AtomicFileWriter file(*options.csvPath);
        write([&file](std::string_view chunk) { file.write(chunk); });
        // Not reached when write throws, so no partial table is committed.
        file.commit();
    } else {
        write([&out](std::string_view chunk) { out.write(chunk.data(), static_cast<std::streamsize>(chunk.size())); });
        out.flush();
    }
}

void DeliverTable(const CliOptions& options, const std::string& text, std::ostream& out) {
    DeliverTable(options, out, [&text](const CsvSink& sink) { sink(text); });
}

}  // namespace gentrans
