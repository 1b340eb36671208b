#pragma once
// The sign-in hand-off address that the main window opens at start-up, and the same-origin
// path it carries to show afterwards.

#include <string>
#include <string_view>

namespace solvane::signin {

// Copies the bytes A-Z, a-z, 0-9 and "-._~"; writes every other byte as "%" and two
// upper-case hexadecimal digits.
std::string percent_encode(std::string_view text);

// The path, query and fragment of an address, reduced to a path that starts with exactly one
// "/": whatever follows the first "://", from its first "/", "?" or "#" on, with backslashes
// read as slashes and tabs and line breaks left out, then read by the URL parser on the home
// host (dot segments resolved, characters the parser escapes percent-encoded); "/" when there
// is none. Read against any https base it names that base's host.
std::string safe_next_path(std::string_view address);

// base + "/api/sso/session?ticket=" + encoded ticket + "&next=" + encoded next path.
std::string session_url(std::string_view base_address, std::string_view ticket,
                        std::string_view next_path);
}  // namespace solvane::signin
