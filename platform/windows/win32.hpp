#pragma once
// What the Windows services share: text conversion between UTF-8 and UTF-16, the thread's last
// error as an error code, and an owned handle.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/system_error.hpp"

namespace solvane::platform::win32 {

// UTF-16 of UTF-8 text; ill-formed sequences become U+FFFD.
std::wstring widen(std::string_view utf8);

// UTF-8 of UTF-16 text, or nullopt when it holds an unpaired surrogate.
std::optional<std::string> narrow(std::wstring_view utf16);

// UTF-8 of UTF-16 text, an unpaired surrogate becoming U+FFFD.
std::string narrow_replacing(std::wstring_view utf16);

inline std::error_code error_code_of(DWORD code) {
    return {static_cast<int>(code), std::system_category()};
}

inline std::error_code last_error() {
    return error_code_of(::GetLastError());
}

inline SystemError system_error_of(DWORD code, std::string_view doing) {
    return system_error(error_code_of(code), doing);
}

inline SystemError last_system_error(std::string_view doing) {
    return system_error_of(::GetLastError(), doing);
}

// Owns a kernel handle; both null and INVALID_HANDLE_VALUE count as none.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    HANDLE get() const { return handle_; }
    // Gives up ownership without closing.
    HANDLE release() { return std::exchange(handle_, nullptr); }
    explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    void reset() {
        if (*this) {
            ::CloseHandle(handle_);
        }
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

}  // namespace solvane::platform::win32
