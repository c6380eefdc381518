#pragma once

#include <atomic>
#include <stdexcept>
#include <string>

namespace gentrans {

// A failure that ends the current command. message() is the text shown to the user, every byte
// of it: what() stops at the first NUL that a quoted cell or file line may carry.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message), message_(message) {}
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

// Division by zero, invalid operation or overflow in a computation.
class FloatingPointError : public Error {
public:
    using Error::Error;
};

// A long search ended on request (a Cancel button, Ctrl+C) before it had a result; the message
// names the search. Never carries a partial result.
class Cancelled : public Error {
public:
    using Error::Error;
};

// Throws Cancelled(message) once `cancelled` (null: never) is set.
inline void ThrowIfCancelled(const std::atomic<bool>* cancelled, const char* message) {
    if (cancelled && cancelled->load()) throw Cancelled(message);
}

// The whole text of a failure: message() for an Error, what() for anything else.
std::string FailureText(const std::exception& failure);

}  // namespace gentrans
