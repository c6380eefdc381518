#include "plot/PlotData.h"

#include <charconv>
#include <fstream>

#include "core/Error.h"

namespace gentrans {
namespace {

class DataLines {
public:
    explicit DataLines(const std::filesystem::path& file) : file_(file), stream_(file) {
        if (!stream_) throw Error("Cannot open file " + file.string());
    }

    bool next() {
        ++number_;
        return static_cast<bool>(std::getline(stream_, line_));
    }

    std::vector<std::string> fields() const {
        std::vector<std::string> result;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = line_.find(',', start);
            result.push_back(line_.substr(start, comma - start));
            if (comma == std::string::npos) return result;
            start = comma + 1;
        }
    }

    std::vector<double> numbers(std::size_t count) const {
        const std::vector<std::string> texts = fields();
        if (texts.size() != count)
            fail(std::to_string(texts.size()) + " fields where the header has " + std::to_string(count));
        std::vector<double> values(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& text = texts[i];
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), values[i]);
            if (text.empty() || error != std::errc() || end != text.data() + text.size())
                fail("'" + text + "' is not a number");
        }
        return values;
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw Error(file_.string() + ": line " + std::to_string(number_) + ": " + what);
    }

private:
    std::filesystem::path file_;
    std::ifstream stream_;
    std::string line_;
    int number_ = 0;
};

}  // namespace

ResultCurves ReadResultCurves(const std::filesystem::path& file) {
    DataLines lines(file);
    if (!lines.next()) lines.fail("no header");
    std::vector<std::string> header = lines.fields();
    if (header.size() < 2 || header[0] != "run" || header[1] != "time") lines.fail("the header must start with run,time");
    ResultCurves curves;
    curves.names.assign(header.begin() + 2, header.end());
    double run = 0;
    while (lines.next()) {
        const std::vector<double> row = lines.numbers(header.size());
        if (curves.runs.empty() || row[0] != run) {
            run = row[0];
            curves.runs.emplace_back().values.resize(curves.names.size());
        }
        ResultCurves::Run& current = curves.runs.back();
        current.time.push_back(row[1]);
        for (std::size_t c = 0; c < curves.names.size(); ++c) current.values[c].push_back(row[c + 2]);
    }
    return curves;
}

InductanceCurves ReadInductanceCurves(const std::filesystem::path& file) {
    DataLines lines(file);
    if (!lines.next()) lines.fail("no header");
    if (lines.fields() != std::vector<std::string>{"x", "Ladr", "Laqr"}) lines.fail("the header must be x,Ladr,Laqr");
    InductanceCurves curves;
    while (lines.next()) {
        const std::vector<double> point = lines.numbers(3);
        curves.x.push_back(point[0]);
        curves.ladr.push_back(point[1]);
        curves.laqr.push_back(point[2]);
    }
    return curves;
}

}  // namespace gentrans
