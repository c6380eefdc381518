#pragma once

#include <stdexcept>
#include <string>

namespace gentrans {

// A failure that ends the current command; what() is the text shown to the user.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// Division by zero, invalid operation or overflow in a computation.
class FloatingPointError : public Error {
public:
    using Error::Error;
};

}  // namespace gentrans
