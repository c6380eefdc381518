/*
 * Gives the open-circuit characteristic of a model, fits Lad to measured points and reads such
 * points from text. Model and fit share one relation, U = L If / sqrt(3), with L the no-load
 * magnetising inductance. Files are read whole and then parsed line by line; the order and sign of
 * the points are checked in the fit, not while parsing.
 */
#include "analysis/OpenCircuitCharacteristic.h"

#include <charconv>
#include <cmath>

#include "analysis/ModelEvaluation.h"
#include "analysis/OperatingPoint.h"
#include "core/BoundedFileReader.h"
#include "model/Saturation.h"

namespace gentrans {
namespace {

// A nonlinear model takes its inductance at zero argument of Ladr, a linear one Lad itself.
// Callers divide by the result, so zero, negative and NaN are refused.
double noLoadInductance(const ModelEvaluation& model) {
    const ModelConstantsRecord& c = model.constants();
    const double L = model.nonlinear() ? Ladr(c, 0.0) : c.Lad;
    if (!(L > 0))
        throw AnalysisError("The open-circuit characteristic needs a positive Lad, not " + std::to_string(c.Lad));
    return L;
}

// from_chars skips no blanks, so blanks, quotes and a carriage return are stripped first. The
// whole field must be used up: "12abc" fails, and so does "inf".
bool parseField(std::string field, double& value) {
    while (!field.empty() && (field.front() == ' ' || field.front() == '"')) field.erase(field.begin());
    while (!field.empty() && (field.back() == ' ' || field.back() == '"' || field.back() == '\r')) field.pop_back();
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return !field.empty() && error == std::errc() && end == field.data() + field.size() && std::isfinite(value);
}

}  // namespace

OpenCircuitCharacteristic ModelOpenCircuitCharacteristic(const ModelEvaluation& model, int count) {
    const double L = noLoadInductance(model);
    const double Lad = model.constants().Lad;
    OpenCircuitCharacteristic occ;
    occ.magnetisingInductance = L;
    const double sqrt3 = std::sqrt(3.0);
    // The field current at which U reaches 1.2: about 1.386 for L = 1.5. Points run evenly from 0
    // to it, and count must be at least 2 because the spacing divides by count - 1.
    const double last = 1.2 * sqrt3 / L;
    for (int k = 0; k < count; ++k) {
        const double If = last * k / (count - 1);
        occ.points.push_back({If, L * If / sqrt3});
    }
    // The characteristic is a straight line, so both values are equal; they are 0 for a linear
    // model, where L is Lad.
    occ.S10 = Lad / L - 1;
    occ.S12 = Lad / L - 1;
    return occ;
}

OpenCircuitFit FitOpenCircuitPoints(const ModelEvaluation& model, const std::vector<OpenCircuitPoint>& points) {
    if (points.size() < 2)
        throw AnalysisError("The open-circuit fit needs at least 2 points (If, U), not " +
                            std::to_string(points.size()));
    for (std::size_t k = 0; k < points.size(); ++k) {
        const OpenCircuitPoint& p = points[k];
        const std::string which = "Open-circuit point " + std::to_string(k + 1);
        if (!(p.If >= 0) || !(p.U >= 0)) throw AnalysisError(which + ": If and U must not be negative");
        // Strict growth also makes the second If positive, which keeps sxx below from being zero.
        if (k > 0 && !(p.If > points[k - 1].If && p.U > points[k - 1].U))
            throw AnalysisError(which + ": If and U must increase from point to point");
    }
    // Least squares for a line through the origin: (1, 0.5) and (2, 1.0) give 2.5 / 5 = 0.5.
    double sxy = 0, sxx = 0;
    for (const OpenCircuitPoint& p : points) sxy += p.If * p.U, sxx += p.If * p.If;
    const double slope = sxy / sxx;
    double squares = 0;
    for (const OpenCircuitPoint& p : points) squares += (p.U - slope * p.If) * (p.U - slope * p.If);
    // sqrt(3) times the slope is the no-load inductance; dividing by this ratio, 1 for a linear
    // model, turns it into Lad. The second result is the root mean square deviation in U.
    const double ratio = noLoadInductance(model) / model.constants().Lad;
    return {std::sqrt(3.0) * slope / ratio, std::sqrt(squares / static_cast<double>(points.size()))};
}

std::vector<OpenCircuitPoint> ParseOpenCircuitPoints(const std::string& text, const std::string& source) {
    std::vector<OpenCircuitPoint> points;
    std::size_t start = 0;
    // Blank lines are counted too, so the number in a message matches the file.
    for (int line = 1; start < text.size(); ++line) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string row = text.substr(start, end - start);
        start = end + 1;
        if (row.find_first_not_of(" \t\r") == std::string::npos) continue;
        const std::size_t comma = row.find(',');
        OpenCircuitPoint p;
        const bool numbers = comma != std::string::npos && parseField(row.substr(0, comma), p.If) &&
                             parseField(row.substr(comma + 1), p.U);
        if (!numbers) {
            // Only the very first line may be a header; after a leading blank line it would be an
            // error.
            if (points.empty() && line == 1) continue;  // a header
            throw AnalysisError(source + ", line " + std::to_string(line) + ": needs two numbers If,U");
        }
        points.push_back(p);
    }
    return points;
}

std::vector<OpenCircuitPoint> ReadOpenCircuitPoints(const std::string& path) {
    BoundedFileReader reader(path, ReadLimits{});
    std::string text;
    // The pieces are joined before parsing, so a line divided between two of them stays whole.
    for (std::string_view piece;;) {
        const BoundedFileReader::Status status = reader.next(piece);
        if (status == BoundedFileReader::Status::Data)
            text.append(piece);
        else if (status == BoundedFileReader::Status::End)
            break;
        else if (status == BoundedFileReader::Status::Failed)
            throw AnalysisError("Cannot read file " + path);
        else
            throw AnalysisError(path + " is too large (64 MiB) or sends nothing for 10 s");
    }
    return ParseOpenCircuitPoints(text, path);
}

}  // namespace gentrans
