#pragma once
// The sign-in record that the platform's desktop programs share: the platform user id and a
// refresh token, kept as compact JSON text in the credential store.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace solvane::signin {

// Wall-clock time in milliseconds since 1970-01-01 00:00 UTC, truncated; 0 when the clock reads
// that moment or earlier.
std::int64_t now_ms();

// True when some byte of the token lies outside the token alphabet (ASCII letters, digits and
// "+-./=_~"); false for an empty token.
bool token_has_foreign_byte(std::string_view token);

// 1 to 64 bytes, each an ASCII letter, digit, "_" or "-".
bool is_valid_user_id(std::string_view user_id);
// 16 to 4096 bytes of the token alphabet.
bool is_valid_refresh_token(std::string_view token);

// A record always satisfies the rules above; it can only be made through create().
class SharedRecord {
public:
    static constexpr std::uint8_t format_version = 1;

    // A record made now, or nullopt when either text breaks its rule.
    static std::optional<SharedRecord> create(std::string_view user_id,
                                              std::string_view refresh_token);
    // The same with a given time (any value is accepted).
    static std::optional<SharedRecord> create(std::string_view user_id,
                                              std::string_view refresh_token,
                                              std::int64_t updated_at);

    std::uint8_t v() const { return v_; }
    const std::string& user_id() const { return user_id_; }
    const std::string& refresh_token() const { return refresh_token_; }
    std::int64_t updated_at() const { return updated_at_; }

    // {"v":1,"user_id":"...","refresh_token":"...","updated_at":N} with no white space.
    std::string to_json() const;

    bool operator==(const SharedRecord&) const = default;

private:
    SharedRecord(std::string user_id, std::string refresh_token, std::int64_t updated_at)
        : user_id_(std::move(user_id)),
          refresh_token_(std::move(refresh_token)),
          updated_at_(updated_at) {}

    std::uint8_t v_ = format_version;
    std::string user_id_;
    std::string refresh_token_;
    std::int64_t updated_at_ = 0;
};

// Reads a stored text as a record: the object form (keys in any order, other keys skipped,
// "updated_at" optional) or the array form [v, user_id, refresh_token, updated_at?], strictly
// (no duplicate key, integers without fraction or exponent, nothing after the value), then
// validates it, "v" included. nullopt for anything that does not read as a valid record.
std::optional<SharedRecord> shared_record_from_json(std::string_view text);

}  // namespace solvane::signin
