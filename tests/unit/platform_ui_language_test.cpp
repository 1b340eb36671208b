// The interface language from the locale variables.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/ui_language.hpp"

namespace solvane::platform {
namespace {

TEST(PrimaryLanguageOfLocale, Table) {
    struct Case {
        const char* locale;
        std::optional<std::string> language;
    };
    const Case cases[] = {
        {"fa_IR.UTF-8", "fa"},   {"fa", "fa"},
        {"fa_IR", "fa"},         {"en_US.UTF-8@euro", "en"},
        {"de-DE", "de"},         {"FA_ir", "fa"},
        {"fa:en_US", "fa"},  // a LANGUAGE list: its first name
        {":ar:en", "ar"},    // an empty first name is skipped
        {"sr@latin", "sr"},      {"ast_ES", "ast"},
        {"C", std::nullopt},     {"C.UTF-8", std::nullopt},
        {"POSIX", std::nullopt}, {"", std::nullopt},
        {"_IR", std::nullopt},   {"f", std::nullopt},
        {"1a_IR", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(primary_language_of_locale(c.locale), c.language) << "locale " << c.locale;
    }
}

// Sets the four locale variables for one test and restores them.
class LocaleEnvironment {
public:
    static constexpr std::array<const char*, 4> names{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

    LocaleEnvironment(std::array<const char*, 4> values) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (const char* old = std::getenv(names[i])) {
                saved_[i] = old;
            }
            set(names[i], values[i]);
        }
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;
    ~LocaleEnvironment() {
        for (std::size_t i = 0; i < names.size(); ++i) {
            set(names[i], saved_[i] ? saved_[i]->c_str() : nullptr);
        }
    }

private:
    static void set(const char* name, const char* value) {
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    std::array<std::optional<std::string>, 4> saved_;
};

TEST(InterfaceLanguage, FirstSetAndNonEmptyVariableDecides) {
    struct Case {
        const char* what;
        std::array<const char*, 4> values;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
        std::optional<std::string> language;
    };
    const Case cases[] = {
        {"LANGUAGE first", {"fa", "en_US.UTF-8", "de_DE", "ar_EG"}, "fa"},
        {"empty LANGUAGE skipped", {"", "fa_IR.UTF-8", "de_DE", "en_US"}, "fa"},
        {"LC_ALL before LC_MESSAGES", {nullptr, "ar_EG", "fa_IR", "en_US"}, "ar"},
        {"LC_MESSAGES before LANG", {nullptr, nullptr, "fa_IR.UTF-8", "en_US"}, "fa"},
        {"LANG last", {nullptr, nullptr, nullptr, "fa_IR.UTF-8"}, "fa"},
        {"C decides and names none", {nullptr, "C", nullptr, "fa_IR.UTF-8"}, std::nullopt},
        {"nothing set", {nullptr, nullptr, nullptr, nullptr}, std::nullopt},
    };
    for (const auto& c : cases) {
        LocaleEnvironment environment(c.values);
        EXPECT_EQ(interface_language(), c.language) << c.what;
    }
}

}  // namespace
}  // namespace solvane::platform
