#pragma once
// The command line of a Windows process: one text that the started program splits back into
// its arguments by the rules of CommandLineToArgvW and the C runtime.

#include <span>
#include <string>
#include <string_view>

namespace solvane::platform {

// `argument` as one argument of a command line: as it is when that is safe, else in double
// quotes, with the backslashes before a quote (and at the end) doubled and each quote escaped.
// Arguments that hold a character the command interpreter treats specially are quoted too, so
// that `cmd` takes them as text.
std::wstring quoted_argument(std::wstring_view argument);

// The program, then each argument quoted, separated by spaces. The program (a path, which
// cannot hold a double quote) is put in quotes when it holds a blank.
std::wstring command_line(std::wstring_view program, std::span<const std::wstring> arguments);

}  // namespace solvane::platform
