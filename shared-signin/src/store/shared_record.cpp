#include "signin/shared_record.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "textkit/json_text.hpp"

namespace solvane::signin {
namespace {

bool is_ascii_letter_or_digit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_token_byte(char c) {
    switch (c) {
        case '+':
        case '-':
        case '.':
        case '/':
        case '=':
        case '_':
        case '~':
            return true;
        default:
            return is_ascii_letter_or_digit(c);
    }
}

struct StoredFields {
    std::uint8_t v = 0;
    std::string user_id;
    std::string refresh_token;
    std::int64_t updated_at = 0;
};

// A SAX reader for the stored record. It keeps only what the record needs and stops at the
// first thing the record's format does not allow.
class StoredRecordReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    // The fields, when the whole text was one record in either form with every required field.
    std::optional<StoredFields> result() const {
        if (!closed_) {
            return std::nullopt;
        }
        if (form_ == Form::object && !(has_v_ && has_user_id_ && has_refresh_token_)) {
            return std::nullopt;
        }
        if (form_ == Form::array && next_index_ < 3) {
            return std::nullopt;
        }
        return fields_;
    }

    bool null() override { return unknown_value(); }
    bool boolean(bool) override { return unknown_value(); }
    bool binary(binary_t&) override { return unknown_value(); }
    bool number_float(number_float_t, const string_t&) override { return unknown_value(); }

    bool number_integer(number_integer_t value) override { return integer_value(value); }

    bool number_unsigned(number_unsigned_t value) override {
        constexpr auto int64_max =
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        return integer_value(value <= int64_max ? std::optional(static_cast<std::int64_t>(value))
                                                : std::nullopt);
    }

    bool string(string_t& value) override {
        const auto slot = next_slot();
        if (!slot) {
            return false;
        }
        switch (*slot) {
            case Slot::user_id:
                fields_.user_id = std::move(value);
                has_user_id_ = true;
                return true;
            case Slot::refresh_token:
                fields_.refresh_token = std::move(value);
                has_refresh_token_ = true;
                return true;
            case Slot::skipped:
                return true;
            case Slot::v:
            case Slot::updated_at:
                return false;
        }
        return false;
    }

    bool start_object(std::size_t) override { return start_container(Form::object); }
    bool start_array(std::size_t) override { return start_container(Form::array); }
    bool end_object() override { return end_container(); }
    bool end_array() override { return end_container(); }

    bool key(string_t& name) override {
        if (skip_depth_ > 0) {
            return true;  // keys inside a skipped value do not matter
        }
        if (!seen_keys_.insert(name).second) {
            return false;  // a key given twice
        }
        pending_key_ = name;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    enum class Form { none, object, array };
    enum class Slot { v, user_id, refresh_token, updated_at, skipped };

    // Where the value that is about to be read belongs; nullopt when no value may stand there.
    std::optional<Slot> next_slot() {
        if (skip_depth_ > 0) {
            return Slot::skipped;
        }
        if (!inside_top_ || closed_) {
            return std::nullopt;  // the top-level value must be the record's object or array
        }
        if (form_ == Form::array) {
            switch (next_index_++) {
                case 0:
                    return Slot::v;
                case 1:
                    return Slot::user_id;
                case 2:
                    return Slot::refresh_token;
                case 3:
                    return Slot::updated_at;
                default:
                    return std::nullopt;  // more than four elements
            }
        }
        const std::string key = std::exchange(pending_key_, std::string());
        if (key == "v") {
            return Slot::v;
        }
        if (key == "user_id") {
            return Slot::user_id;
        }
        if (key == "refresh_token") {
            return Slot::refresh_token;
        }
        if (key == "updated_at") {
            return Slot::updated_at;
        }
        return Slot::skipped;
    }

    bool unknown_value() {
        const auto slot = next_slot();
        return slot == Slot::skipped;
    }

    // A JSON integer (never one with a fraction or an exponent); nullopt when it lies beyond
    // the signed 64-bit range.
    bool integer_value(std::optional<std::int64_t> value) {
        const auto slot = next_slot();
        if (!slot) {
            return false;
        }
        switch (*slot) {
            case Slot::v:
                if (!value || *value < 0 || *value > 255) {
                    return false;
                }
                fields_.v = static_cast<std::uint8_t>(*value);
                has_v_ = true;
                return true;
            case Slot::updated_at:
                if (!value) {
                    return false;
                }
                fields_.updated_at = *value;
                return true;
            case Slot::skipped:
                return true;
            case Slot::user_id:
            case Slot::refresh_token:
                return false;
        }
        return false;
    }

    bool start_container(Form form) {
        if (!inside_top_ && !closed_) {
            inside_top_ = true;
            form_ = form;
            return true;
        }
        const auto slot = next_slot();
        if (slot != Slot::skipped) {
            return false;  // no field of the record is an object or an array
        }
        ++skip_depth_;
        return true;
    }

    bool end_container() {
        if (skip_depth_ > 0) {
            --skip_depth_;
            return true;
        }
        inside_top_ = false;
        closed_ = true;
        return true;
    }

    Form form_ = Form::none;
    bool inside_top_ = false;
    bool closed_ = false;
    int skip_depth_ = 0;
    std::size_t next_index_ = 0;
    std::string pending_key_;
    std::set<std::string> seen_keys_;
    StoredFields fields_;
    bool has_v_ = false;
    bool has_user_id_ = false;
    bool has_refresh_token_ = false;
};

std::optional<StoredFields> read_stored_fields(std::string_view text) {
    // The JSON library skips a leading byte-order mark; the stored text allows only white space
    // before the value.
    if (text.starts_with("\xEF\xBB\xBF") || textkit::holds_nul(text)) {
        return std::nullopt;
    }
    StoredRecordReader reader;
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &reader)) {
        return std::nullopt;
    }
    return reader.result();
}

}  // namespace

std::int64_t now_ms() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    if (since_epoch <= std::chrono::system_clock::duration::zero()) {
        return 0;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
}

bool token_has_foreign_byte(std::string_view token) {
    return !std::ranges::all_of(token, is_token_byte);
}

bool is_valid_user_id(std::string_view user_id) {
    if (user_id.empty() || user_id.size() > 64) {
        return false;
    }
    return std::ranges::all_of(
        user_id, [](char c) { return is_ascii_letter_or_digit(c) || c == '_' || c == '-'; });
}

bool is_valid_refresh_token(std::string_view token) {
    return token.size() >= 16 && token.size() <= 4096 && !token_has_foreign_byte(token);
}

std::optional<SharedRecord> SharedRecord::create(std::string_view user_id,
                                                 std::string_view refresh_token) {
    return create(user_id, refresh_token, now_ms());
}

std::optional<SharedRecord> SharedRecord::create(std::string_view user_id,
                                                 std::string_view refresh_token,
                                                 std::int64_t updated_at) {
    if (!is_valid_user_id(user_id) || !is_valid_refresh_token(refresh_token)) {
        return std::nullopt;
    }
    return SharedRecord(std::string(user_id), std::string(refresh_token), updated_at);
}

std::string SharedRecord::to_json() const {
    // Validated texts hold no character that JSON escapes, so they go between the quotes as
    // they are.
    std::string json = "{\"v\":";
    json += std::to_string(v_);
    json += R"(,"user_id":")";
    json += user_id_;
    json += R"(","refresh_token":")";
    json += refresh_token_;
    json += R"(","updated_at":)";
    json += std::to_string(updated_at_);
    json += '}';
    return json;
}

std::optional<SharedRecord> shared_record_from_json(std::string_view text) {
    const auto fields = read_stored_fields(text);
    if (!fields || fields->v != SharedRecord::format_version) {
        return std::nullopt;
    }
    return SharedRecord::create(fields->user_id, fields->refresh_token, fields->updated_at);
}

}  // namespace solvane::signin
