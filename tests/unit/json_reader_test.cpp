// The command arguments reader against the JSON library on the same texts: JSONTestSuite's
// parsing cases, the transport's edge cases, and strings that put every kind of special byte at
// every place of the reader's sixteen- and eight-byte scans.
#include "json_reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "json_reference.hpp"
#include "testdata.hpp"

namespace {

using framework::detail::JsonReadError;
using framework::detail::read_json;
using json = nlohmann::json;

// The limit handed to both readers. An enclosing object or array counts as a level of its own, so
// the literals 510 to 513 in cases() are tied to this number and have to change with it.
constexpr std::size_t max_depth = 512;

// Only failure messages use this. Invalid UTF-8 is dumped with replacement characters, because the
// default handler throws and would hide the very value that should not have been accepted.
std::string describe(const std::expected<json, JsonReadError>& result) {
    if (result) {
        return "value " + result->dump(-1, ' ', false, json::error_handler_t::replace);
    }
    if (result.error().kind == JsonReadError::Kind::malformed) {
        return "malformed";
    }
    return "too deep" + (result.error().member ? " at member " + *result.error().member : "");
}

// Both readers get the same text and the same limit, and accepting and refusing are compared
// alike. The check is not fatal, so one run lists every text on which the two differ.
void expect_as_library(const std::string& text, const std::string& name) {
    const auto ours = read_json(text, max_depth);
    const auto library = json_reference::read(text, max_depth);
    EXPECT_TRUE(json_reference::same(ours, library))
        << name << ": read as " << describe(ours) << ", the JSON library gives "
        << describe(library);
}

TEST(JsonReader, MatchesTheJsonLibraryOnJsonTestSuite) {
    const auto dir = solvane::testing::testdata_dir() / "JSONTestSuite" / "test_parsing";
    // Without this, directory_iterator would throw on a missing folder and the test would fail
    // rather than be skipped.
    if (!std::filesystem::is_directory(dir)) {
        GTEST_SKIP() << dir << " is not there; this test needs it";
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // Binary mode and the stream buffer iterator keep every byte, white space and invalid
        // UTF-8 included; formatted reading would skip some of what the cases are about.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        expect_as_library(text, entry.path().filename().string());
        ++files;
    }
    // An empty or half-filled folder would otherwise pass with little or nothing compared.
    EXPECT_GT(files, 300u);
}

// The innermost array is empty: depth 2 gives "[[]]". Depth 0 gives an empty text, which is no
// JSON value.
std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

struct Case {
    std::string name;
    std::string text;
    // The value's dump when the text is accepted.
    std::optional<std::string> value;
    // Looked at only when `value` is empty. Cases that leave it out expect a default
    // JsonReadError, with no member named.
    JsonReadError error = {};
};

JsonReadError too_deep(std::optional<std::string> member = std::nullopt) {
    return {.kind = JsonReadError::Kind::too_deep, .member = std::move(member)};
}

// The table fixes two rules of precedence. A text that is malformed anywhere is reported as that,
// even if it went too deep earlier. And depth is judged on what remains after duplicate keys: in
// {"a":[{"b":...,"b":2}],"c":3} the first "b" sits at 3 + 510 = 513 levels, yet the text is
// accepted because the later "b" replaces it.
std::vector<Case> cases() {
    // Exactly at the limit alone, but one over as a member's value, since the object makes it 513;
    // `in_member` is one shorter for that reason, 1 + 511 = 512.
    const std::string deepest = nested_arrays(512);
    const std::string one_too_deep = nested_arrays(513);
    const std::string in_member = nested_arrays(511);
    // Far past the limit, so that a reader that called itself once for each level before checking
    // could run out of stack instead of returning an error.
    const std::string very_deep = nested_arrays(100000);
    // Texts holding a NUL byte are built with an explicit length, as a plain literal would end at
    // that byte: "{}", NUL and "garbage" make 10. Accepted values are written as the library dumps
    // them, with keys sorted and doubles in shortest form, so 4.9e-324 comes back as 5e-324.
    return {
        {"512 levels", deepest, deepest},
        {"513 levels", one_too_deep, std::nullopt, too_deep()},
        {"100000 levels", very_deep, std::nullopt, too_deep()},
        {"512 levels with the object", R"({"a":)" + in_member + "}", R"({"a":)" + in_member + "}"},
        {"513 levels with the object", R"({"a":)" + deepest + "}", std::nullopt, too_deep("a")},
        {"the first too deep member in key order",
         R"({"b":)" + very_deep + R"(,"a":)" + deepest + R"(,"0":1})", std::nullopt, too_deep("a")},
        {"a too deep member replaced by a later one", R"({"a":)" + deepest + R"(,"a":1})",
         R"({"a":1})"},
        {"a member replaced by a later one too deep", R"({"a":1,"a":)" + deepest + "}",
         std::nullopt, too_deep("a")},
        {"a too deep member of an inner object replaced by a later one",
         R"({"a":[{"b":)" + nested_arrays(510) + R"(,"b":2}],"c":3})", R"({"a":[{"b":2}],"c":3})"},
        {"a too deep element of an inner array stays", R"({"a":[)" + deepest + R"(,1]})",
         std::nullopt, too_deep("a")},
        {"too deep and then malformed", one_too_deep + "]", std::nullopt},
        {"too deep and unterminated", std::string(600, '['), std::nullopt},
        {"too deep with a bad number inside",
         "[" + std::string(600, '[') + "1e999" + std::string(601, ']'), std::nullopt},
        {"text after a NUL byte", std::string("{}\0garbage", 10), std::nullopt},
        {"a NUL byte after the value", std::string("{}\0", 3), std::nullopt},
        {"a NUL byte alone", std::string("\0", 1), std::nullopt},
        {"a raw NUL byte in a string", std::string("\"a\0\"", 4), std::nullopt},
        {"an escaped NUL in a string", R"(["a\u0000b"])", R"(["a\u0000b"])"},
        {"text after the value", "{} x", std::nullopt},
        {"a second value", "{} {}", std::nullopt},
        {"white space around the value", " \t\r\n{} \t\r\n", "{}"},
        {"a form feed is no white space", "\f{}", std::nullopt},
        {"a byte-order mark first", "\xEF\xBB\xBF{}", "{}"},
        {"a byte-order mark after white space", " \xEF\xBB\xBF{}", std::nullopt},
        {"a broken byte-order mark", "\xEF\xBB{}", std::nullopt},
        {"empty text", "", std::nullopt},
        {"the largest uint64", "18446744073709551615", "18446744073709551615"},
        {"past uint64", "18446744073709551616", "1.8446744073709552e+19"},
        {"the largest int64", "9223372036854775807", "9223372036854775807"},
        {"the smallest int64", "-9223372036854775808", "-9223372036854775808"},
        {"past int64", "-9223372036854775809", "-9.223372036854776e+18"},
        {"minus zero", "-0", "0"},
        {"minus zero as a double", "-0.0", "-0.0"},
        {"an integer with an exponent", "1E2", "100.0"},
        {"too large for a double", "1e400", std::nullopt},
        {"too large for a double, negative", "-1e400", std::nullopt},
        {"too small for a double", "-1e-400", "-0.0"},
        {"the smallest double", "4.9e-324", "5e-324"},
        {"the largest double", "1.7976931348623157e308", "1.7976931348623157e+308"},
        {"a leading zero", "01", std::nullopt},
        {"a leading plus", "+1", std::nullopt},
        {"no digit after the point", "1.", std::nullopt},
        {"a lone surrogate escape", R"(["\ud800"])", std::nullopt},
        {"a lone low surrogate escape", R"(["\udc00"])", std::nullopt},
        {"a surrogate pair", R"(["\ud83d\ude00"])", "[\"\xF0\x9F\x98\x80\"]"},
        {"a UTF-8 encoded surrogate", "[\"\xED\xA0\x80\"]", std::nullopt},
        {"an overlong UTF-8 form", "[\"\xC0\xAF\"]", std::nullopt},
        {"a duplicate key keeps the last value", R"({"a":1,"b":2,"a":[3]})", R"({"a":[3],"b":2})"},
    };
}

TEST(JsonReader, TransportCases) {
    for (const Case& c : cases()) {
        const auto result = read_json(c.text, max_depth);
        if (c.value) {
            // Comparing dumps rather than values keeps the number kinds apart: the library holds
            // 100 and 100.0 equal, but they dump differently, as do 0 and -0.0.
            EXPECT_TRUE(result && result->dump() == *c.value)
                << c.name << ": read as " << describe(result);
        } else {
            EXPECT_TRUE(!result && result.error() == c.error)
                << c.name << ": read as " << describe(result);
        }
        // The table states fixed results; this holds the same text against the library too, so an
        // expectation that departs from the library's behaviour shows up as well.
        expect_as_library(c.text, c.name);
    }
}

TEST(JsonReader, NumberKindsAreTheLibrarys) {
    // value() throws on a refused text, which fails the test without a check on each line.
    const auto read = [](std::string_view text) { return read_json(text, max_depth).value(); };
    EXPECT_TRUE(read("18446744073709551615").is_number_unsigned());
    EXPECT_TRUE(read("0").is_number_unsigned());
    // The library counts unsigned numbers as integers too, so the second half is needed to tell a
    // signed one.
    EXPECT_TRUE(read("-1").is_number_integer() && !read("-1").is_number_unsigned());
    EXPECT_TRUE(read("18446744073709551616").is_number_float());
    EXPECT_TRUE(read("1.0").is_number_float());
}

// Numbers of every length and scale, the double range's edges included, against the library's
// own conversion.
TEST(JsonReader, NumbersAsTheLibraryConvertsThem) {
    // The fixed seed gives the same build the same texts on each run, so a failure can be
    // repeated.
    std::mt19937_64 random(7);
    const auto digits = [&](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += static_cast<char>('0' + random() % 10);
        }
        return text;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        const std::string whole = digits(1 + random() % 25);
        // Drops a single leading zero: "042" becomes "42", but "0042" becomes "042", which JSON
        // forbids and both readers have to refuse.
        text += whole.size() > 1 && whole[0] == '0' ? whole.substr(1) : whole;
        if (random() % 2) {
            text += "." + digits(1 + random() % 20);
        }
        if (random() % 2) {
            // Exponents run from -344 to 344, past both ends of the double range, so overflow to a
            // refusal and underflow to zero are met along with ordinary values.
            text += (random() % 2 ? "e" : "E") + std::string(random() % 2 ? "-" : "+") +
                    std::to_string(random() % 345);
        }
        // Inside an array the number ends at a bracket and not at the end of the text.
        expect_as_library("[" + text + "]", text);
    }
}

// Each special byte or sequence at each place of the sixteen-byte blocks and eight-byte words
// the reader scans, in strings shorter and longer than a block.
TEST(JsonReader, StringsAcrossScannerWords) {
    // Doubled backslashes are JSON escapes, the \x ones raw bytes. Valid and invalid entries are
    // mixed on purpose: a bare quote ends the string early, 0x1F has to be escaped, and F4 90 80
    // 80 lies past the last code point.
    const std::vector<std::string> specials = {
        "\\n",          "\\\"",
        "\\\\",         "\\/",
        "\\u00e9",      "\\ud83d\\ude00",
        "\\u0000",      "\xC3\xA9",
        "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        "\x7F",         "\x1F",
        "\xC3",         "\xE2\x82",
        "\xED\xA0\x80", "\xF4\x90\x80\x80",
        "\x80",         "\\x",
        "\\u12",        "\\ud800\\u0041",
        "\"",           "\xFF",
    };
    for (const std::string& special : specials) {
        // Offsets 0 to 33 in the value take the special across the block borders at 16 and 32. The
        // key grows by the same amount, which shifts where the value starts.
        for (std::size_t before = 0; before < 34; ++before) {
            // 0 puts the closing quote right behind the special; 7, 8 and 9 lie around one word,
            // and 23 is a block and 7 bytes more.
            for (std::size_t after : {0u, 1u, 7u, 8u, 9u, 23u}) {
                const std::string text = "{\"k" + std::string(before, 'b') + "\":\"" +
                                         std::string(before, 'a') + special +
                                         std::string(after, 'z') + "\"}";
                expect_as_library(
                    text, "special " +
                              json(special).dump(-1, ' ', false, json::error_handler_t::replace) +
                              " after " + std::to_string(before));
            }
        }
    }
}

// A piece of the installer hand-over: a megabyte of base64, here with escapes and multi-byte
// characters spread through it.
TEST(JsonReader, LongStrings) {
    std::string data;
    for (std::size_t i = 0; i < (1u << 20); ++i) {
        data += static_cast<char>('A' + i % 26);
        // True 257 times, first at i = 0. Each insertion is 11 bytes of text that decode to 6, so
        // the decoded string is shorter than its source.
        if (i % 4093 == 0) {
            data += "\\u00e9\\n\xE2\x82\xAC";
        }
    }
    const std::string text = R"({"data":")" + data + R"("})";
    expect_as_library(text, "a long string");
    // The same size without a single escape, where the length alone shows that nothing was cut off
    // or added.
    const auto result = read_json(R"({"data":")" + std::string(1u << 20, 'Q') + R"("})", max_depth);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->at("data").get_ref<const std::string&>().size(), 1u << 20);
}

}  // namespace
