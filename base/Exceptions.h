#pragma once
#include <string>

namespace base {

// An error that reaches the application's standard error box: its message
// is shown as it stands.
class Exception {
public:
    explicit Exception(std::wstring message) : message_(std::move(message)) {}
    virtual ~Exception() = default;
    const std::wstring& Message() const noexcept { return message_; }

private:
    std::wstring message_;
};

// The silent abort: ends the handler in progress; nobody shows a message.
class SilentAbort {};

}  // namespace base
