#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gentrans {

// What one start of the chart program asks for: each chart from its data file into its picture.
struct PlotArguments {
    std::optional<std::string> resultData;  // written by the batch runner: time and <columns>, binary
    std::optional<std::string> resultPicture;
    std::optional<std::string> inductanceData;  // x,Ladr,Laqr
    std::optional<std::string> inductancePicture;
    bool help = false;
    bool version = false;
};

// A malformed command line; what() is the one-line reason.
class PlotUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

PlotArguments ParsePlotArguments(const std::vector<std::string>& arguments);

extern const char* const PlotUsage;

}  // namespace gentrans
