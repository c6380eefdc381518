#include "plot/QtPlatform.h"

namespace gentrans {

std::vector<std::string> QtArgumentsForDrawing(const std::string& programName) {
    return {programName, "-platform", "offscreen"};
}

}  // namespace gentrans
