/*
 * Checks the rules a SharedRecord obeys when it is created, written as JSON and read back.
 * create() validates the user id and token and returns an empty optional on a bad value; without
 * an explicit time it stamps the record with the clock. to_json() writes one fixed compact form,
 * while shared_record_from_json() also takes other key orders, extra keys and an array form.
 * Values that were read are held to the same length and alphabet rules as created ones, after JSON
 * escapes are decoded.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "signin/shared_record.hpp"

namespace solvane::signin {
namespace {

// Sixteen bytes, the shortest token that create() accepts; the table below shows 15 being refused.
// Shortening it would make nearly every test here fail.
const std::string token16 = "ABCDEFGHabcdefgh";

struct CreateCase {
    const char* name;
    std::string user_id;
    std::string token;
    bool valid;
};

TEST(SharedRecordCreate, AppliesTheLengthAndAlphabetRules) {
    // A user id has 1 to 64 bytes out of letters, digits, "_" and "-"; a token has 16 to 4096
    // bytes and a wider alphabet. Both ends of each range are tried together with the first length
    // outside it. The literal with \xC3\xA9 is split in two because a hex escape takes in all hex
    // digits that follow, and the "abcdef" of the next part would join \xA9.
    const std::vector<CreateCase> cases = {
        {"user id of 64 bytes and token of 4096", std::string(64, 'u'), std::string(4096, 't'),
         true},
        {"shortest user id and token", "u", token16, true},
        {"user id with underscore and dash", "Ab_9-z", token16, true},
        {"token with every symbol", "u1", "Aa0+-./=_~Aa0+-./=_~", true},
        {"user id of 65 bytes", std::string(65, 'u'), token16, false},
        {"empty user id", "", token16, false},
        {"user id with a full stop", "u.1", token16, false},
        {"user id with a space", "u 1", token16, false},
        {"user id with a non-ASCII letter", "\xC3\xA9", token16, false},
        {"token of 15 bytes", "u1", std::string(15, 't'), false},
        {"token of 4097 bytes", "u1", std::string(4097, 't'), false},
        {"token with a space", "u1", "ABCDEFGH abcdefgh", false},
        {"token with a percent sign", "u1", "ABCDEFGH%abcdefgh", false},
        {"token with a non-ASCII byte", "u1",
         "ABCDEFGH\xC3\xA9"
         "abcdefgh",
         false},
    };
    for (const auto& c : cases) {
        const auto record = SharedRecord::create(c.user_id, c.token);
        EXPECT_EQ(record.has_value(), c.valid) << c.name;
        // A refused case has no record to look into; the check above has already compared its
        // outcome.
        if (record) {
            EXPECT_EQ(record->v(), 1) << c.name;
            EXPECT_EQ(record->user_id(), c.user_id) << c.name;
            EXPECT_EQ(record->refresh_token(), c.token) << c.name;
        }
    }
}

TEST(SharedRecordCreate, StampsTheRecordWithTheClock) {
    // The clock is read on both sides of create(), so the stamp is checked against a range and the
    // test does not depend on how long the call takes.
    const auto before = now_ms();
    const auto record = SharedRecord::create("u1", token16);
    const auto after = now_ms();
    ASSERT_TRUE(record);
    EXPECT_GT(before, 0);
    EXPECT_GE(record->updated_at(), before);
    EXPECT_LE(record->updated_at(), after);
}

TEST(TokenAlphabet, AdmitsExactlyLettersDigitsAndSevenSymbols) {
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        // Bytes from 128 up are negative where char is signed and above 'z' where it is not, so
        // they fall outside the three ranges either way. The string_view leaves out the literal's
        // terminating NUL, so byte 0 is not found among the symbols.
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                             (c >= '0' && c <= '9') ||
                             std::string_view("+-./=_~").find(c) != std::string_view::npos;
        EXPECT_EQ(token_has_foreign_byte(std::string(1, c)), !allowed) << "byte " << byte;
    }
    // An empty token has no foreign byte; its length is refused by create() instead. The other
    // samples put the bad byte first or last, so a scan that skips either end would be noticed.
    EXPECT_FALSE(token_has_foreign_byte(""));
    EXPECT_TRUE(token_has_foreign_byte("abc!"));
    EXPECT_TRUE(token_has_foreign_byte("a*"));
    EXPECT_TRUE(token_has_foreign_byte(":bc"));
    EXPECT_TRUE(token_has_foreign_byte("ab%"));
}

TEST(SharedRecordToJson, WritesTheFourMembersInOrderWithoutWhiteSpace) {
    struct Case {
        std::int64_t updated_at;
        const char* json;
    };
    // The whole text is compared, so a change of key order, spacing or number format breaks this
    // test. Both ends of the 64-bit range are written out in full, which a detour through a double
    // would not survive.
    const std::vector<Case> cases = {
        {1700000000123,
         R"({"v":1,"user_id":"u1","refresh_token":"ABCDEFGHabcdefgh","updated_at":1700000000123})"},
        {0, R"({"v":1,"user_id":"u1","refresh_token":"ABCDEFGHabcdefgh","updated_at":0})"},
        {-5, R"({"v":1,"user_id":"u1","refresh_token":"ABCDEFGHabcdefgh","updated_at":-5})"},
        {INT64_MIN,
         R"({"v":1,"user_id":"u1","refresh_token":"ABCDEFGHabcdefgh","updated_at":-9223372036854775808})"},
        {INT64_MAX,
         R"({"v":1,"user_id":"u1","refresh_token":"ABCDEFGHabcdefgh","updated_at":9223372036854775807})"},
    };
    for (const auto& c : cases) {
        // The third argument replaces the clock, which gives the text a known updated_at.
        const auto record = SharedRecord::create("u1", token16, c.updated_at);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->to_json(), c.json);
    }
}

TEST(SharedRecordToJson, ReadsBackAsTheSameRecord) {
    const auto record = SharedRecord::create("user_9-X", "a+b-c.d/e=f_g~h0123456789", 42);
    ASSERT_TRUE(record);
    // Both sides are optionals, so a text that fails to load is unequal to the record and the test
    // fails without dereferencing anything. The token holds all seven symbols of the alphabet.
    EXPECT_EQ(shared_record_from_json(record->to_json()), record);
}

struct ReadCase {
    const char* name;
    std::string text;
    bool loads;
    // The defaults serve two kinds of case: refused ones, where no field is compared, and accepted
    // ones without an updated_at, which must read as 0.
    std::string user_id = "u1";
    std::int64_t updated_at = 0;
};

TEST(SharedRecordReader, AcceptsAndRefusesTheStoredForms) {
    // The token as a JSON string, quotes included, ready to be joined between raw literals. Its
    // letters need no escaping.
    const std::string t = "\"" + token16 + "\"";
    // The array form is version, user id, token and an optional updated_at, so only three or four
    // elements load. A key given twice at the top level is refused even if it is unknown, but a
    // repeat nested inside an extra value is let through. Integers must be written as integers:
    // 1.0 and 1e0 are not version 1. The texts with a NUL pass their length to std::string, for
    // example 9 for "}", NUL and "garbage"; without it the string would end at the NUL and be a
    // valid object.
    const std::vector<ReadCase> cases = {
        {"compact object", R"({"v":1,"user_id":"u1","refresh_token":)" + t + R"(,"updated_at":7})",
         true, "u1", 7},
        {"keys in another order, extra key with an array, no updated_at",
         R"({"user_id":"u1","refresh_token":)" + t + R"(,"v":1,"extra":[1,{"a":2,"a":3},"x"]})",
         true, "u1", 0},
        {"white space everywhere",
         " \t\r\n{ \"v\" : 1 ,\n\"user_id\"\t:\"u1\", \"refresh_token\" : " + t +
             " , \"updated_at\" : -12 }\r\n ",
         true, "u1", -12},
        {"extra keys of every kind",
         R"({"n":null,"b":true,"f":1.5,"s":"x","o":{},"v":1,"user_id":"u1","refresh_token":)" + t +
             "}",
         true},
        {"array of three", "[1,\"u1\"," + t + "]", true, "u1", 0},
        {"array of four", "[1,\"u1\"," + t + ",99]", true, "u1", 99},
        {"escaped user id is decoded before validation",
         R"({"v":1,"user_id":"\u0075\u0031","refresh_token":)" + t + "}", true, "u1"},
        {"escaped key names", R"({"\u0076":1,"user_id":"u1","refresh_token":)" + t + "}", true},
        {"largest updated_at",
         R"({"v":1,"user_id":"u1","refresh_token":)" + t + R"(,"updated_at":9223372036854775807})",
         true, "u1", INT64_MAX},
        {"smallest updated_at",
         R"({"v":1,"user_id":"u1","refresh_token":)" + t + R"(,"updated_at":-9223372036854775808})",
         true, "u1", INT64_MIN},

        {"array of five", "[1,\"u1\"," + t + ",99,0]", false},
        {"array of two", "[1,\"u1\"]", false},
        {"version 2", R"({"v":2,"user_id":"u1","refresh_token":)" + t + "}", false},
        {"version 256", R"({"v":256,"user_id":"u1","refresh_token":)" + t + "}", false},
        {"version 0", R"({"v":0,"user_id":"u1","refresh_token":)" + t + "}", false},
        {"version -1", R"({"v":-1,"user_id":"u1","refresh_token":)" + t + "}", false},
        {"version 1.0", R"({"v":1.0,"user_id":"u1","refresh_token":)" + t + "}", false},
        {"version 1e0", R"({"v":1e0,"user_id":"u1","refresh_token":)" + t + "}", false},
        {"version as a string", R"({"v":"1","user_id":"u1","refresh_token":)" + t + "}", false},
        {"updated_at with a fraction",
         R"({"v":1,"user_id":"u1","refresh_token":)" + t + R"(,"updated_at":1.5})", false},
        {"updated_at with an exponent",
         R"({"v":1,"user_id":"u1","refresh_token":)" + t + R"(,"updated_at":1e3})", false},
        {"updated_at beyond 64 bits",
         R"({"v":1,"user_id":"u1","refresh_token":)" + t + R"(,"updated_at":9223372036854775808})",
         false},
        {"updated_at null",
         R"({"v":1,"user_id":"u1","refresh_token":)" + t + R"(,"updated_at":null})", false},
        {"key given twice", R"({"v":1,"user_id":"u1","user_id":"u2","refresh_token":)" + t + "}",
         false},
        {"extra key given twice", R"({"v":1,"x":1,"user_id":"u1","x":2,"refresh_token":)" + t + "}",
         false},
        {"missing v", R"({"user_id":"u1","refresh_token":)" + t + "}", false},
        {"missing user_id", R"({"v":1,"refresh_token":)" + t + "}", false},
        {"missing refresh_token", R"({"v":1,"user_id":"u1"})", false},
        {"user_id as a number", R"({"v":1,"user_id":1,"refresh_token":)" + t + "}", false},
        {"refresh_token as an object", R"({"v":1,"user_id":"u1","refresh_token":{}})", false},
        {"text after the closing brace", R"({"v":1,"user_id":"u1","refresh_token":)" + t + "}x",
         false},
        {"text after a NUL byte",
         R"({"v":1,"user_id":"u1","refresh_token":)" + t + std::string("}\0garbage", 9), false},
        {"a NUL byte after the object",
         R"({"v":1,"user_id":"u1","refresh_token":)" + t + std::string("}\0", 2), false},
        {"second value after the object", R"({"v":1,"user_id":"u1","refresh_token":)" + t + "} {}",
         false},
        {"byte-order mark first",
         "\xEF\xBB\xBF{\"v\":1,\"user_id\":\"u1\",\"refresh_token\":" + t + "}", false},
        {"not JSON", "v=1;user_id=u1", false},
        {"empty text", "", false},
        {"a bare string", t, false},
        {"trailing comma", R"({"v":1,"user_id":"u1","refresh_token":)" + t + ",}", false},
        {"escaped user id that decodes to a space",
         R"({"v":1,"user_id":"u\u0020","refresh_token":)" + t + "}", false},
        {"user id failing validation", R"({"v":1,"user_id":"u.1","refresh_token":)" + t + "}",
         false},
        {"short token", R"({"v":1,"user_id":"u1","refresh_token":"short"})", false},
        {"array element of the wrong type", "[1,2," + t + "]", false},
        {"array with a nested array", "[1,\"u1\"," + t + ",[0]]", false},
    };
    for (const auto& c : cases) {
        const auto record = shared_record_from_json(c.text);
        EXPECT_EQ(record.has_value(), c.loads) << c.name;
        // Looks at the fields only if the record loaded and was meant to. A refused case that
        // loads is already reported above, and its expected fields are mere defaults.
        if (record && c.loads) {
            EXPECT_EQ(record->user_id(), c.user_id) << c.name;
            EXPECT_EQ(record->refresh_token(), token16) << c.name;
            EXPECT_EQ(record->updated_at(), c.updated_at) << c.name;
        }
    }
}

}  // namespace
}  // namespace solvane::signin
