/*
 * Turns an exception into text by its dynamic type; the pointer cast gives null for other types.
 */
#include "core/Error.h"

namespace gentrans {

std::string FailureText(const std::exception& failure) {
    if (const auto* error = dynamic_cast<const Error*>(&failure)) return error->message();
    return failure.what();
}

}  // namespace gentrans
