/*
 * Finds the language the installer stored by running `reg` once per candidate publisher key and
 * reading a number from the captured output. That number is a Windows language id, which is
 * reduced to a short language code. An empty string means that no candidate gave a number or that
 * the number's language is not among those listed.
 */
#include "boot_language.hpp"

#include <limits>

#include "platform/process.hpp"
#include "textkit/utf8.hpp"
#include "textkit/white_space.hpp"

namespace solvane::shell {

std::vector<std::string> installer_language_candidates(const framework::ShellConfig& config) {
    std::vector<std::string> candidates;
    if (config.publisher) {
        candidates.push_back(*config.publisher);
    }
    const std::string& identifier = config.identifier;
    // "com.example.app" gives "example"; with no second dot, as in "com.example", the rest is
    // taken to its end.
    if (auto first_dot = identifier.find('.'); first_dot != std::string::npos) {
        auto rest = std::string_view(identifier).substr(first_dot + 1);
        candidates.emplace_back(rest.substr(0, rest.find('.')));
    }
    return candidates;
}

std::string installer_language_key(std::string_view candidate, std::string_view product) {
    std::string key = "HKCU\\Software\\";
    key += candidate;
    key += '\\';
    key += product;
    return key;
}

std::optional<std::uint32_t> installer_language_id(std::string_view reg_output) {
    auto pieces = textkit::split_at_white_space(textkit::utf8_with_replacement(reg_output));
    if (pieces.empty()) {
        return std::nullopt;
    }
    // The value is printed last, after its name and type, so "Installer Language REG_SZ 1033"
    // yields "1033".
    std::string_view digits = pieces.back();
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so `value` is at most 4294967295 before the next
        // multiplication and the 64-bit arithmetic cannot overflow, however many digits there are.
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

std::string language_of_id(std::uint32_t id) {
    // The low ten bits hold the primary language and the bits above them the regional variant:
    // 1033 is 0x409, which masks to 0x09 and gives "en".
    switch (id & 0x3FF) {
        case 0x29:
            return "fa";
        case 0x09:
            return "en";
        case 0x01:
            return "ar";
        default:
            return "";
    }
}

std::string boot_language(const framework::ShellConfig& config) {
    const std::string product = config.product_name.value_or("");
    for (const auto& candidate : installer_language_candidates(config)) {
        platform::ProcessSpec reg{
            .program = "reg",
            .arguments = {"query", installer_language_key(candidate, product), "/v",
                          "Installer Language"},
            .input = platform::StreamMode::null,
            .output = platform::StreamMode::capture,
            .error = platform::StreamMode::capture,
            .no_console_window = true,
        };
        auto outcome = platform::run_and_wait(reg);
        // A run that fails counts like output without a number: the next candidate is tried.
        if (!outcome) {
            continue;
        }
        if (auto id = installer_language_id(outcome->output)) {
            // The first number ends the search even when its language is not listed and the result
            // is empty.
            return language_of_id(*id);
        }
    }
    return "";
}

}  // namespace solvane::shell
