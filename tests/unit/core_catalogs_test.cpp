/*
 * Checks the framework's built-in permission catalogs: one per command family, plus "core", whose
 * default set refers to the families' default sets. The tests cover the counts, the rule that
 * derives permission ids from command names, the contents of the default sets, and the agreement
 * between the catalogs and the commands the framework answers. A new core command therefore needs
 * its allow and deny pair in the catalog, and the counts here have to follow.
 */
#include "framework/core_catalogs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "framework/detail/core_commands.hpp"

namespace {

// One expected catalog: its full name, the number of its permissions, and how many entries its
// default set lists.
struct Expected {
    std::string name;
    std::size_t permissions;
    std::size_t default_members;
};

// Permissions come in pairs, so half their number is the number of commands: core:window has 156
// for 78 commands, of which 28 are granted by default. In core:event the four default members
// cover all four commands.
const Expected expected_catalogs[] = {
    {"core", 0, 9},           {"core:app", 30, 8},   {"core:event", 8, 4},
    {"core:image", 10, 5},    {"core:menu", 44, 22}, {"core:path", 16, 8},
    {"core:resources", 2, 1}, {"core:tray", 24, 12}, {"core:webview", 36, 4},
    {"core:window", 156, 28},
};

TEST(CoreCatalogs, HoldTheFamiliesWithTheirCounts) {
    const auto catalogs = framework::core_catalogs();
    // Equal sizes, together with finding each expected name below, rule out an additional catalog.
    ASSERT_EQ(catalogs.size(), std::size(expected_catalogs));
    std::size_t total = 0;
    for (const auto& e : expected_catalogs) {
        ASSERT_TRUE(catalogs.contains(e.name)) << e.name;
        const auto& catalog = catalogs.at(e.name);
        EXPECT_EQ(catalog.permissions.size(), e.permissions) << e.name;
        ASSERT_TRUE(catalog.default_set) << e.name;
        EXPECT_EQ(catalog.default_set->identifier, "default") << e.name;
        EXPECT_EQ(catalog.default_set->description, "") << e.name;
        EXPECT_EQ(catalog.default_set->permissions.size(), e.default_members) << e.name;
        EXPECT_TRUE(catalog.permission_sets.empty()) << e.name;
        EXPECT_FALSE(catalog.has_global_scope_schema) << e.name;
        total += catalog.permissions.size();
    }
    // The sum of the permission column above, which stands for 163 commands.
    EXPECT_EQ(total, 326u);
}

TEST(CoreCatalogs, CoreDefaultNamesTheFamilySetsInOrder) {
    const auto catalogs = framework::core_catalogs();
    const std::vector<std::string> order{
        "core:path:default",      "core:event:default", "core:window:default",
        "core:webview:default",   "core:app:default",   "core:image:default",
        "core:resources:default", "core:menu:default",  "core:tray:default"};
    // Compared as a list, so a changed order fails even if the same sets are named.
    EXPECT_EQ(catalogs.at("core").default_set->permissions, order);
}

// Each command has its allow- and deny- pair, each permission covers one command in one
// list, and a family's default set holds only allow- permissions of that family.
TEST(CoreCatalogs, FollowTheNamingRule) {
    for (const auto& [name, catalog] : framework::core_catalogs()) {
        // Collects the commands by the list they appear in, so that the two sides can be compared
        // once the catalog has been read.
        std::set<std::string> allowed;
        std::set<std::string> denied;
        for (const auto& [id, permission] : catalog.permissions) {
            EXPECT_EQ(id, permission.identifier);
            EXPECT_EQ(id.find('_'), std::string::npos) << id;
            // The sum leaves one command in one list, so exactly one of the two loops below runs,
            // and runs once.
            EXPECT_EQ(permission.allowed_commands.size() + permission.denied_commands.size(), 1u)
                << name << " " << id;
            EXPECT_FALSE(permission.description || permission.has_scope || permission.platforms ||
                         permission.version)
                << name << " " << id;
            for (const auto& command : permission.allowed_commands) {
                // The id is rebuilt from the command, which ties the two together: a misspelling
                // in either one fails here.
                EXPECT_EQ(id, framework::allow_permission_id(command));
                allowed.insert(command);
            }
            for (const auto& command : permission.denied_commands) {
                EXPECT_EQ(id, framework::deny_permission_id(command));
                denied.insert(command);
            }
        }
        EXPECT_EQ(allowed, denied) << name;
        // Sets drop duplicates, so this fails if two permissions allow the same command. For
        // core:event, 4 commands times 2 gives its 8 permissions.
        EXPECT_EQ(allowed.size() * 2, catalog.permissions.size()) << name;
        // The default set of "core" names other sets, such as "core:path:default", which are not
        // found among its own permissions.
        if (name == "core") {
            continue;
        }
        // Members are written without the family prefix, so they can be looked up directly in the
        // same catalog.
        for (const auto& member : catalog.default_set->permissions) {
            ASSERT_TRUE(catalog.permissions.contains(member)) << name << " " << member;
            EXPECT_FALSE(catalog.permissions.at(member).allowed_commands.empty())
                << name << " " << member;
        }
    }
}

// The permissions exist and can be granted by name, but a grant that lists just the default set
// does not get them.
TEST(CoreCatalogs, DefaultSetsLeaveOutWindowAndWebviewChanges) {
    const auto catalogs = framework::core_catalogs();
    const auto& window_default = catalogs.at("core:window").default_set->permissions;
    const auto& webview_default = catalogs.at("core:webview").default_set->permissions;
    for (const char* change : {"allow-set-title", "allow-close", "allow-set-size", "allow-create",
                               "allow-show", "allow-hide", "allow-set-position"}) {
        // Shows that the name is a real permission; with a misspelled one, the absence check below
        // would pass for no reason.
        EXPECT_TRUE(catalogs.at("core:window").permissions.contains(change)) << change;
        EXPECT_EQ(std::ranges::count(window_default, std::string(change)), 0) << change;
    }
    EXPECT_EQ(std::ranges::count(webview_default, std::string("allow-create-webview")), 0);
    // The counterexample: this one does change a window and is still part of the default set.
    EXPECT_EQ(std::ranges::count(window_default, std::string("allow-internal-toggle-maximize")), 1);
}

// A command the framework answers by name and the catalogue of its family list the same name:
// a handler without its permissions could never be granted.
TEST(CoreCatalogs, HoldEveryCommandTheFamiliesAnswer) {
    const auto catalogs = framework::core_catalogs();
    const auto handled = framework::detail::core_command_names();
    // Fewer than the 163 commands in the catalogs, so the check goes one way: an answered command
    // must be listed, but a listed one need not be answered.
    EXPECT_EQ(handled.size(), 59u);
    for (const auto& [family, command] : handled) {
        // Families are named without a prefix here, so "window" is looked up as "core:window".
        const auto catalog = catalogs.find("core:" + std::string(family));
        ASSERT_NE(catalog, catalogs.end()) << family;
        const auto permission =
            catalog->second.permissions.find(framework::allow_permission_id(command));
        // Stops the test before the iterator is dereferenced below.
        ASSERT_NE(permission, catalog->second.permissions.end()) << family << " " << command;
        EXPECT_EQ(permission->second.allowed_commands,
                  std::vector<std::string>{std::string(command)})
            << family << " " << command;
    }
}

// A name without underscores just gets the prefix, as "close" shows.
TEST(PermissionIds, TurnEveryUnderscoreIntoAHyphen) {
    EXPECT_EQ(framework::allow_permission_id("ormel_signin_forget_here"),
              "allow-ormel-signin-forget-here");
    EXPECT_EQ(framework::deny_permission_id("ormel_signin_forget_here"),
              "deny-ormel-signin-forget-here");
    EXPECT_EQ(framework::allow_permission_id("close"), "allow-close");
}

}  // namespace
