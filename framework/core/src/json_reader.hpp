#pragma once
// A strict JSON reader for command arguments. It builds the value that
// `nlohmann::json::parse(text, nullptr, false)` builds from the same text, with the same number
// kinds and the last of duplicate keys kept, but without recursion, with strings scanned a word
// at a time, and refusing what the arguments must not hold: any text after the value (a NUL byte
// included, where the JSON library stops reading) and nesting deeper than a limit.

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace framework::detail {

struct JsonReadError {
    enum class Kind {
        malformed,  // not one JSON value, or text after it
        too_deep,   // well-formed, but arrays or objects nest deeper than the limit
    };
    Kind kind = Kind::malformed;
    // When an object nests too deep: the first of its members, in the object's key order, whose
    // value does. A value that a later member of the same name replaces, at any level, counts
    // no more than it does in the value the JSON library builds.
    std::optional<std::string> member;

    bool operator==(const JsonReadError&) const = default;
};

// Reads `text` as one JSON value whose arrays and objects nest at most `max_depth` levels deep
// (the value itself counting as one). A byte-order mark may come first.
std::expected<nlohmann::json, JsonReadError> read_json(std::string_view text,
                                                       std::size_t max_depth);

}  // namespace framework::detail
