// The window title by interface language.

#include <gtest/gtest.h>

#include <cstdlib>

#include "title.hpp"

namespace solvane::shell {
namespace {

constexpr const char* persian = "\u0633\u0648\u0644\u0648\u0627\u0646";

TEST(TitleForLanguage, PersianOnlyForFa) {
    EXPECT_EQ(title_for_language("fa"), persian);
    EXPECT_EQ(title_for_language("en"), "Solvane");
    EXPECT_EQ(title_for_language("ar"), "Solvane");
    EXPECT_EQ(title_for_language("far"), "Solvane");
    EXPECT_EQ(title_for_language(std::nullopt), "Solvane");
}

TEST(LocalizedTitle, FollowsTheLocale) {
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_MESSAGES");
    ::unsetenv("LANG");
    ::setenv("LC_ALL", "fa_IR.UTF-8", 1);
    EXPECT_EQ(localized_title(), persian);
    ::setenv("LC_ALL", "ar_EG.UTF-8", 1);
    EXPECT_EQ(localized_title(), "Solvane");
    ::unsetenv("LC_ALL");
    EXPECT_EQ(localized_title(), "Solvane");
}

}  // namespace
}  // namespace solvane::shell
