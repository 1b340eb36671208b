// The sign-in flags' detection: whole arguments, in any position.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_signin/signin_flags.hpp"

namespace solvane::shell::shell_signin {
namespace {

// Checks that has_signin_flag looks at each argument as a whole, wherever it stands, the first
// place included. An added value, a leading blank or capitals make it a different argument.
TEST(HasSigninFlag, WholeArgumentsInAnyPosition) {
    struct Case {
        std::vector<std::string> arguments;
        bool expected;
    };
    const Case cases[] = {
        {{"prog"}, false},
        {{"prog", "--ormel-signin-state"}, true},
        {{"prog", "https://localhost/", "--ormel-signout"}, true},
        {{"--ormel-signout"}, true},
        {{"prog", "--ormel-signin-state=1"}, false},
        {{"prog", " --ormel-signout"}, false},
        {{"prog", "--ORMEL-SIGNOUT"}, false},
    };
    for (const auto& c : cases) {
        // The last argument names the failing row, so each row needs at least one.
        EXPECT_EQ(has_signin_flag(c.arguments), c.expected) << c.arguments.back();
    }
}

}  // namespace
}  // namespace solvane::shell::shell_signin
