// The interface language of a Windows language id: its primary language, whatever the
// sublanguage.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/ui_language.hpp"
#include "title.hpp"
#include "windows_language.hpp"

namespace solvane::platform {
namespace {

// A language id holds the primary language in its low ten bits and the sublanguage in the six
// above. 0x0429, 0x0029 and 0x0C29 all leave 0x29 under the mask 0x3FF, so they must give the same
// answer.
TEST(LanguageOfLangid, IsThePrimaryLanguage) {
    const struct {
        LANGID id;
        std::optional<std::string> language;
    } cases[] = {
        {0x0429, "fa"},  // Persian (Iran)
        {0x0029, "fa"},  // Persian, no sublanguage
        {0x0C29, "fa"},  // Persian with a sublanguage Windows does not name
        {0x0409, "en"}, {0x0809, "en"}, {0x0401, "ar"}, {0x0407, "de"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(primary_language_of_langid(c.id), c.language) << std::hex << c.id;
    }
}

TEST(InterfaceLanguage, IsTheUsersDefaultInterfaceLanguage) {
    // The expected value is worked out from the running system's own setting, so the test does not
    // depend on which language that is.
    EXPECT_EQ(interface_language(), primary_language_of_langid(::GetUserDefaultUILanguage()));
    EXPECT_TRUE(interface_language().has_value());
}

TEST(LocalizedTitle, IsPersianForAnyPersianLanguageId) {
    for (const LANGID id : {LANGID{0x0429}, LANGID{0x0029}}) {
        auto language = primary_language_of_langid(id);
        // The view points into `language`, which outlives the call; an id without a language is
        // passed on as no value.
        EXPECT_EQ(shell::title_for_language(language ? std::optional<std::string_view>(*language)
                                                     : std::nullopt),
                  "\u0633\u0648\u0644\u0648\u0627\u0646");
    }
    // Arabic is among these ids to show that only Persian gets the Persian title.
    for (const LANGID id : {LANGID{0x0409}, LANGID{0x0401}}) {
        auto language = primary_language_of_langid(id);
        EXPECT_EQ(shell::title_for_language(*language), "Solvane");
    }
    EXPECT_EQ(shell::localized_title(),
              shell::title_for_language(primary_language_of_langid(::GetUserDefaultUILanguage())));
}

}  // namespace
}  // namespace solvane::platform
