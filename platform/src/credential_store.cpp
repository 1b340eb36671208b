// The checks every credential-store backend shares.

#include "platform/credential_store.hpp"

#include <cstdint>

namespace solvane::platform {
namespace {

// Length of the well-formed UTF-8 sequence at the start of `text` and its UTF-16 code units,
// or zero length when the bytes there are not well-formed (overlong forms, surrogates and
// values above U+10FFFF included).
struct Sequence {
    std::size_t bytes = 0;
    std::size_t utf16_units = 0;
};

Sequence next_sequence(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        return {1, 1};
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return {};
    }
    if (text.size() < length) {
        return {};
    }
    if (byte(1) < low || byte(1) > high) {
        return {};
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return {};
        }
    }
    return {length, length == 4 ? std::size_t{2} : std::size_t{1}};
}

bool is_valid_utf8(std::string_view text) {
    return utf16le_size(text).has_value();
}

}  // namespace

std::optional<std::size_t> utf16le_size(std::string_view utf8) {
    std::size_t units = 0;
    while (!utf8.empty()) {
        const Sequence sequence = next_sequence(utf8);
        if (sequence.bytes == 0) {
            return std::nullopt;
        }
        units += sequence.utf16_units;
        utf8.remove_prefix(sequence.bytes);
    }
    return units * 2;
}

std::expected<void, StoreError> check_credential_name(const CredentialName& name) {
    if (name.service.empty() || name.user.empty()) {
        return std::unexpected(StoreError{"credential entry name has an empty service or user"});
    }
    if (!is_valid_utf8(name.service) || !is_valid_utf8(name.user)) {
        return std::unexpected(StoreError{"credential entry name is not valid UTF-8"});
    }
    return {};
}

std::expected<std::optional<std::string>, StoreError> CredentialStore::read(
    const CredentialName& name) {
    if (auto checked = check_credential_name(name); !checked) {
        return std::unexpected(checked.error());
    }
    auto secret = do_read(name);
    if (secret && *secret && !is_valid_utf8(**secret)) {
        return std::unexpected(StoreError{"stored secret is not valid UTF-8 text"});
    }
    return secret;
}

std::expected<void, StoreError> CredentialStore::write(const CredentialName& name,
                                                       std::string_view secret) {
    if (auto checked = check_credential_name(name); !checked) {
        return checked;
    }
    const auto size = utf16le_size(secret);
    if (!size) {
        return std::unexpected(StoreError{"secret is not valid UTF-8 text"});
    }
    if (*size > max_secret_utf16_bytes) {
        return std::unexpected(StoreError{"secret is larger than the credential store accepts"});
    }
    return do_write(name, secret);
}

std::expected<bool, StoreError> CredentialStore::remove(const CredentialName& name) {
    if (auto checked = check_credential_name(name); !checked) {
        return std::unexpected(checked.error());
    }
    return do_remove(name);
}

}  // namespace solvane::platform
