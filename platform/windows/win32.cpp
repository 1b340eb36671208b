#include "win32.hpp"

#include <limits>

namespace solvane::platform::win32 {
namespace {

int length_of(std::size_t size) {
    return size > static_cast<std::size_t>(std::numeric_limits<int>::max())
               ? std::numeric_limits<int>::max()
               : static_cast<int>(size);
}

std::optional<std::string> to_utf8(std::wstring_view utf16, DWORD flags) {
    if (utf16.empty()) {
        return std::string();
    }
    const int size = length_of(utf16.size());
    const int needed =
        ::WideCharToMultiByte(CP_UTF8, flags, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return std::nullopt;
    }
    std::string utf8(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(CP_UTF8, flags, utf16.data(), size, utf8.data(), needed, nullptr,
                          nullptr);
    return utf8;
}

}  // namespace

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = length_of(utf8.size());
    const int needed = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (needed <= 0) {
        return {};
    }
    std::wstring utf16(static_cast<std::size_t>(needed), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, utf16.data(), needed);
    return utf16;
}

std::optional<std::string> narrow(std::wstring_view utf16) {
    return to_utf8(utf16, WC_ERR_INVALID_CHARS);
}

std::string narrow_replacing(std::wstring_view utf16) {
    return to_utf8(utf16, 0).value_or(std::string());
}

}  // namespace solvane::platform::win32
