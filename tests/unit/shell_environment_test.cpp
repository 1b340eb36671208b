// The WebKit environment defaults: set to "1" only when absent.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "environment.hpp"

namespace solvane::shell {
namespace {

// Runs apply_webkit_environment_defaults over a table of before and after states for two
// variables, to show that it fills in a variable only where none is set. get and put both use
// nullopt for an absent variable, which keeps an empty value distinct from no value. The variables
// belong to the whole process, so the test reads them first and puts them back at the end.
std::optional<std::string> get(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void put(const char* name, std::optional<std::string> value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

TEST(WebkitEnvironmentDefaults, Table) {
    constexpr const char* dmabuf = "WEBKIT_DISABLE_DMABUF_RENDERER";
    constexpr const char* compositing = "WEBKIT_DISABLE_COMPOSITING_MODE";
    struct Case {
        const char* what;
        std::optional<std::string> dmabuf_before, compositing_before;
        std::optional<std::string> dmabuf_after, compositing_after;
    };
    const Case cases[] = {
        {"both absent", std::nullopt, std::nullopt, "1", "1"},
        {"empty stays empty", "", std::nullopt, "", "1"},
        {"zero stays zero", std::nullopt, "0", "1", "0"},
        {"both present", "yes", "", "yes", ""},
    };
    const auto saved_dmabuf = get(dmabuf);
    const auto saved_compositing = get(compositing);
    for (const auto& c : cases) {
        // Both variables are set or removed for each row, so nothing left by the previous row
        // reaches this one.
        put(dmabuf, c.dmabuf_before);
        put(compositing, c.compositing_before);
        apply_webkit_environment_defaults();
        EXPECT_EQ(get(dmabuf), c.dmabuf_after) << c.what;
        EXPECT_EQ(get(compositing), c.compositing_after) << c.what;
    }
    put(dmabuf, saved_dmabuf);
    put(compositing, saved_compositing);
}

}  // namespace
}  // namespace solvane::shell
