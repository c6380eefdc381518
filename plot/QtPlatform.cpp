#include "plot/QtPlatform.h"

namespace gentrans {
namespace {

bool isSet(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::vector<std::string> QtArgumentsForDrawing(const std::string& programName, const char* platformVariable,
                                               const char* display, const char* waylandDisplay) {
    if (isSet(platformVariable) || isSet(display) || isSet(waylandDisplay)) return {programName};
    return {programName, "-platform", "offscreen"};
}

}  // namespace gentrans
