#include "command_line.hpp"

namespace solvane::platform {

std::wstring quoted_argument(std::wstring_view argument) {
    constexpr std::wstring_view needs_quotes = L" \t\n\v\"&|<>^()";
    if (!argument.empty() && argument.find_first_of(needs_quotes) == std::wstring_view::npos) {
        return std::wstring(argument);
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes stand for themselves unless a quote follows them.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // The closing quote follows: the backslashes before it are doubled.
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring command_line(std::wstring_view program, std::span<const std::wstring> arguments) {
    std::wstring line;
    if (program.find_first_of(L" \t") != std::wstring_view::npos) {
        line.append(L"\"").append(program).append(L"\"");
    } else {
        line.append(program);
    }
    for (const auto& argument : arguments) {
        line.push_back(L' ');
        line.append(quoted_argument(argument));
    }
    return line;
}

}  // namespace solvane::platform
