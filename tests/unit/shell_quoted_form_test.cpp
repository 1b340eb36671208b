// The quoted form the initialization scripts carry texts in.

#include <gtest/gtest.h>

#include <string>

#include "quoted_form.hpp"
#include "script_reader.hpp"

namespace solvane::shell {
namespace {

using namespace std::string_literals;

// Checks quoted_form from two sides: a table fixes the exact spelling of each kind of character,
// and a script reader then evaluates the literals to show that they give the original text back.
// The first catches a change of spelling that still reads correctly, the second a spelling that
// looks right but reads wrongly.
TEST(QuotedForm, Table) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"empty", "", R"("")"},
        {"plain ASCII", "abc", R"("abc")"},
        {"double quote escaped", "a\"b", R"("a\"b")"},
        {"backslash doubled", "a\\b", R"("a\\b")"},
        {"query with quotes and backslashes", R"(https://h/a?q="x"\y)",
         R"("https://h/a?q=\"x\"\\y")"},
        {"NUL", "a\0b"s, R"("a\u{0}b")"},
        {"NUL before a digit", "\0"s + "1", R"("\u{0}1")"},
        {"tab, line feed, carriage return", "\t\n\r", R"("\t\n\r")"},
        {"other C0 control", "\x01\x1b", R"("\u{1}\u{1b}")"},
        {"DEL", "\x7f", R"("\u{7f}")"},
        {"C1 control U+0085", "\u0085", R"("\u{85}")"},
        {"no-break space is a space separator", "\u00a0", R"("\u{a0}")"},
        {"soft hyphen is a format character", "\u00ad", R"("\u{ad}")"},
        {"combining grave U+0300 extends a grapheme", "e\u0300", R"("e\u{300}")"},
        {"zero width space", "\u200b", R"("\u{200b}")"},
        {"zero width joiner", "\u200d", R"("\u{200d}")"},
        {"line separator", "\u2028", R"("\u{2028}")"},
        {"paragraph separator", "\u2029", R"("\u{2029}")"},
        {"ideographic space", "\u3000", R"("\u{3000}")"},
        {"byte order mark", "\ufeff", R"("\u{feff}")"},
        {"variation selector", "\ufe0f", R"("\u{fe0f}")"},
        {"private use", "\ue000", R"("\u{e000}")"},
        {"unassigned", "\u0378", R"("\u{378}")"},
        {"last code point, a noncharacter", "\U0010ffff", R"("\u{10ffff}")"},
        {"spacing mark stands as itself", "\u0915\u0903", "\"\u0915\u0903\""},
        {"Persian kept", "\u0633\u0648\u0644\u0648\u0627\u0646",
         "\"\u0633\u0648\u0644\u0648\u0627\u0646\""},
        {"emoji kept", "\U0001f600", "\"\U0001f600\""},
        {"space and single quote kept", "it's here", R"("it's here")"},
        {"ill-formed byte read as U+FFFD", "a\xff", "\"a\ufffd\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoted_form(c.text), c.expected) << c.what;
    }
}

TEST(QuotedForm, AScriptReadsEveryLiteralBackAsTheText) {
    for (const auto& text : testing::texts_a_literal_must_carry()) {
        const std::string literal = quoted_form(text);
        const auto value = testing::value_of_string_literal(literal);
        ASSERT_TRUE(value) << literal << ": " << value.error();
        EXPECT_EQ(*value, text) << ::testing::PrintToString(literal);
    }
    // Bytes that are not UTF-8 are carried as U+FFFD.
    EXPECT_EQ(testing::value_of_string_literal(quoted_form("a\xff\xc3")), "a\ufffd\ufffd");
}

}  // namespace
}  // namespace solvane::shell
