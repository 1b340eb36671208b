#pragma once
// The command arguments reader's expected results, from the JSON library itself: its value for
// the same text, refused when the text holds a NUL byte (where the library stops reading), and
// too deep as the command transport reports it. Shared by the reader's test and fuzz target.

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>
#include <vector>

#include "json_reader.hpp"

namespace json_reference {

using framework::detail::JsonReadError;
using json = nlohmann::json;

// Whether `value` holds arrays or objects more than `limit` levels deep, the value itself being
// the first level.
inline bool nests_deeper_than(const json& value, std::size_t limit) {
    std::vector<std::pair<const json*, std::size_t>> pending{{&value, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) {
            continue;
        }
        if (depth > limit) {
            return true;
        }
        for (const json& child : *node) {
            pending.emplace_back(&child, depth + 1);
        }
    }
    return false;
}

inline std::expected<json, JsonReadError> read(std::string_view text, std::size_t max_depth) {
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded() || text.find('\0') != std::string_view::npos) {
        return std::unexpected(JsonReadError{.kind = JsonReadError::Kind::malformed, .member = {}});
    }
    if (!nests_deeper_than(parsed, max_depth)) {
        return parsed;
    }
    JsonReadError error{.kind = JsonReadError::Kind::too_deep, .member = {}};
    if (parsed.is_object()) {
        for (const auto& [key, value] : parsed.items()) {
            if (nests_deeper_than(value, max_depth - 1)) {
                error.member = key;
                break;
            }
        }
    }
    return std::unexpected(std::move(error));
}

// Whether two values are the same, numbers of the same kind included (the library's == holds
// 1 and 1u, or 1 and 1.0, equal, and 0.0 and -0.0).
inline bool same(const json& a, const json& b) {
    const auto text = [](const json& value) {
        return value.dump(-1, ' ', false, json::error_handler_t::replace);
    };
    if (a != b || text(a) != text(b)) {
        return false;
    }
    std::vector<std::pair<const json*, const json*>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x->type() != y->type()) {
            return false;
        }
        if (x->is_structured()) {
            for (auto i = x->begin(), j = y->begin(); i != x->end(); ++i, ++j) {
                pending.emplace_back(&*i, &*j);
            }
        }
    }
    return true;
}

inline bool same(const std::expected<json, JsonReadError>& a,
                 const std::expected<json, JsonReadError>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return a ? same(*a, *b) : a.error() == b.error();
}

}  // namespace json_reference
