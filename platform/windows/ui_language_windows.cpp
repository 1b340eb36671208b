// The interface language on Windows: the user's default interface language.

#include <windows.h>

#include "platform/ui_language.hpp"
#include "win32.hpp"
#include "windows_language.hpp"

namespace solvane::platform {

std::optional<std::string> primary_language_of_langid(LANGID language) {
    // The neutral form of the primary language names the language alone ("fa").
    const LANGID neutral = MAKELANGID(PRIMARYLANGID(language), SUBLANG_NEUTRAL);
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length =
        ::LCIDToLocaleName(MAKELCID(neutral, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0);
    if (length <= 1) {
        return std::nullopt;
    }
    auto locale = win32::narrow(std::wstring_view(name, static_cast<std::size_t>(length - 1)));
    if (!locale) {
        return std::nullopt;
    }
    return primary_language_of_locale(*locale);
}

std::optional<std::string> interface_language() {
    return primary_language_of_langid(::GetUserDefaultUILanguage());
}

}  // namespace solvane::platform
