// The speech commands' pure rules: rate percentage, language prefix, the cut by code points,
// white space, and the back end's argument list.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "speech/speech_commands.hpp"

namespace solvane::shell {
namespace {

TEST(SpeechRatePercent, Table) {
    struct Case {
        float rate;
        std::int32_t percent;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {1.0F, 0},        {1.5F, 50},           {2.0F, 100}, {3.0F, 100},  {0.5F, -50},
        {0.1F, -90},      {0.05F, -90},         {0.0F, -90}, {-4.0F, -90}, {1.125F, 13},
        {0.875F, -13},    {1.005F, 0},          {1.13F, 13}, {0.99F, -1},  {infinity, 100},
        {-infinity, -90}, {std::nanf(""), -90},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(speech_rate_percent(c.rate), c.percent) << c.rate;
    }
}

TEST(SpeechRateFromNumber, BeyondSinglePrecisionIsAnInfinity) {
    EXPECT_EQ(speech_rate_from_number(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(speech_rate_from_number(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(speech_rate_from_number(1.005), 1.005F);
    EXPECT_EQ(speech_rate_percent(speech_rate_from_number(1e300)), 100);
    EXPECT_EQ(speech_rate_percent(speech_rate_from_number(-1e300)), -90);
}

TEST(SpeechLanguagePrefix, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"fa-IR", "fa"}, {"en_US", "en"}, {"de", "de"},         {"", ""},
        {"-IR", ""},     {"_US", ""},     {"zh_Hant-TW", "zh"}, {"sr-Latn_RS", "sr"},
    };
    for (const auto& [lang, prefix] : cases) {
        EXPECT_EQ(speech_language_prefix(lang), prefix) << lang;
    }
}

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(FirstCodePoints, CutsAtCodePointsNotBytesOrUtf16Units) {
    struct Case {
        const char* what;
        std::string text;
        std::string kept;
    };
    const Case cases[] = {
        {"500 ASCII letters", repeated("a", 500), repeated("a", 400)},
        {"400 Persian letters (800 bytes) whole", repeated("\u0633", 400), repeated("\u0633", 400)},
        {"450 Persian letters", repeated("\u0633", 450), repeated("\u0633", 400)},
        // 401 astral characters are 802 UTF-16 units; 400 code points are kept, not 200.
        {"401 astral characters", repeated("\U0001F600", 401), repeated("\U0001F600", 400)},
        {"short text", "salaam", "salaam"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(first_code_points(c.text, SPEECH_TEXT_LIMIT), c.kept) << c.what;
    }
}

TEST(IsOnlyWhiteSpace, UsesTheUnicodeProperty) {
    struct Case {
        const char* what;
        std::string text;
        bool blank;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"spaces and line breaks", "  \n\r\n \t", true},
        {"vertical tab and form feed", "\v\f", true},
        {"no-break space", "\u00A0", true},
        {"ideographic space and line separator", "\u3000\u2028", true},
        {"next line", "\u0085", true},
        {"zero width space is not White_Space", "\u200B", false},
        {"a letter among spaces", "  a  ", false},
        {"ill-formed byte", " \xFF ", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_only_white_space(c.text), c.blank) << c.what;
    }
}

TEST(SpeechArguments, RateThenLanguageThenTheTextAsOneArgument) {
    struct Case {
        const char* what;
        float rate;
        std::optional<std::string> lang;
        std::string text;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"no language", 1.0F, std::nullopt, "salaam", {"-r", "0", "salaam"}},
        {"language prefix", 1.5F, "fa-IR", "salaam", {"-r", "50", "-l", "fa", "salaam"}},
        {"empty language gives an empty argument", 0.0F, "", "hi", {"-r", "-90", "-l", "", "hi"}},
        {"rate 5", 5.0F, "en_US", "hi", {"-r", "100", "-l", "en", "hi"}},
        {"text beginning with a dash", 1.0F, std::nullopt, "-C --help", {"-r", "0", "-C --help"}},
        {"quotes and line breaks",
         1.125F,
         "de",
         " \"a\"\n'b' ",
         {"-r", "13", "-l", "de", " \"a\"\n'b' "}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(speech_arguments(c.rate, c.lang, c.text), c.arguments) << c.what;
    }
}

}  // namespace
}  // namespace solvane::shell
