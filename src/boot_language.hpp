#pragma once
// The boot language: the language the program's installer stored for the user, read from the
// registry with the registry tool `reg`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app_context.hpp"

namespace solvane::shell {

// The publisher words to look under, in order: the configured publisher, then the second
// dot-separated part of the identifier (possibly empty) when the identifier has a dot.
std::vector<std::string> installer_language_candidates(const framework::ShellConfig& config);

// "HKCU\Software\<candidate>\<product>".
std::string installer_language_key(std::string_view candidate, std::string_view product);

// The language id printed by `reg`: the last white-space-separated piece of its output read as
// an unsigned 32-bit decimal number with one optional leading "+"; nullopt when it is none.
std::optional<std::uint32_t> installer_language_id(std::string_view reg_output);

// "fa", "en" or "ar" for the primary languages 0x29, 0x09 and 0x01 of `id`; else empty.
std::string language_of_id(std::uint32_t id);

// Asks `reg` for "Installer Language" under each candidate key in turn; the first that prints
// a number decides. Empty when none does.
std::string boot_language(const framework::ShellConfig& config);

}  // namespace solvane::shell
