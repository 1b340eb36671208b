/*
 * Pins what the application hands to the framework at startup: its own command catalog, the grant
 * table, the shell configuration, package identity, embedded page and window icon. The earlier
 * tests call the builders one by one, and the last one checks that build_app_context puts their
 * results together. Many expectations are exact counts, so adding a command or a core permission
 * changes several of them at once, in the catalog, the grant table and the assembled context.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "context/access.hpp"
#include "context/built_in_context.hpp"
#include "framework/core_catalogs.hpp"
#include "solvane/build_settings.hpp"

namespace {

using solvane::context::program_commands;

// Fixed hosts, so the expected patterns can be written out literally. The hosts of the actual
// build are covered by the last test.
const solvane::context::GrantHosts hosts{"www.ormel.example", "play.ormel.example",
                                         "ormel.example"};

// The application catalog has no default set, so a grant has to name its permissions one by one.
TEST(AppCatalog, HoldsAnAllowAndADenyPerCommandInTableOrder) {
    const auto catalog = solvane::context::app_catalog();
    EXPECT_FALSE(catalog.default_set);
    EXPECT_TRUE(catalog.permission_sets.empty());
    EXPECT_FALSE(catalog.has_global_scope_schema);
    // Twenty commands with two permissions each.
    ASSERT_EQ(catalog.permissions.size(), 40u);

    // The expected order is the whole allow block followed by the whole deny block, each in the
    // order of program_commands, and not alternating pairs.
    std::vector<std::string> expected;
    expected.reserve(std::size(program_commands));
    for (auto command : program_commands) {
        expected.push_back(framework::allow_permission_id(command));
    }
    for (auto command : program_commands) {
        expected.push_back(framework::deny_permission_id(command));
    }
    std::vector<std::string> order;
    for (const auto& [id, permission] : catalog.permissions) {
        order.push_back(id);
        EXPECT_FALSE(permission.description || permission.has_scope || permission.platforms ||
                     permission.version)
            << id;
        const bool allow = id.starts_with("allow-");
        // Picks the list that the id's prefix says should hold the command. The other list must be
        // empty, so that a permission cannot allow one command and deny another.
        const auto& named = allow ? permission.allowed_commands : permission.denied_commands;
        const auto& other = allow ? permission.denied_commands : permission.allowed_commands;
        ASSERT_EQ(named.size(), 1u) << id;
        EXPECT_TRUE(other.empty()) << id;
        EXPECT_NE(std::ranges::find(program_commands, named.front()), program_commands.end()) << id;
    }
    EXPECT_EQ(order, expected);
    // The id has hyphens, but the stored command keeps its underscores, since that is the name it
    // is granted under.
    EXPECT_EQ(catalog.permissions.at("allow-ormel-signin-forget-here").allowed_commands,
              std::vector<std::string>{"ormel_signin_forget_here"});
    EXPECT_EQ(catalog.permissions.at("deny-ormel-signin-forget-here").denied_commands,
              std::vector<std::string>{"ormel_signin_forget_here"});
}

// The total is the 326 core permissions plus the 40 of the application.
TEST(Catalogs, ElevenCatalogsWith366Permissions) {
    const auto catalogs = solvane::context::all_catalogs();
    std::vector<std::string> names;
    std::size_t permissions = 0;
    for (const auto& [name, catalog] : catalogs) {
        names.push_back(name);
        permissions += catalog.permissions.size();
        // The application catalog is the one without a default set, and "core" the one without
        // permissions: it merely groups the default sets of its families.
        EXPECT_EQ(catalog.default_set.has_value(), name != "__app-acl__") << name;
        EXPECT_EQ(catalog.permissions.empty(), name == "core") << name;
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"__app-acl__", "core", "core:app", "core:event",
                                        "core:image", "core:menu", "core:path", "core:resources",
                                        "core:tray", "core:webview", "core:window"}));
    EXPECT_EQ(permissions, 366u);
}

// One entry is made per origin, so a command has one for local content and one for each of the
// three remote patterns. Nothing is denied, and the window patterns are the same in all four.
TEST(GrantTable, Holds112NamesOfFourEntriesEach) {
    const auto grant = solvane::context::build_grant_table(hosts, solvane::context::all_catalogs());
    ASSERT_TRUE(grant);
    const auto& table = grant->granted;
    EXPECT_TRUE(grant->denied.empty());
    ASSERT_EQ(table.size(), 112u);

    std::map<std::string, std::size_t> per_family;
    for (const auto& [name, entries] : table) {
        if (name.starts_with("plugin:")) {
            // The family name lies between the seven characters of "plugin:" and the bar. In
            // "plugin:app|framework_version" the bar is at index 10, so three characters, "app",
            // are taken. Names without the prefix are the application's own commands.
            per_family[name.substr(7, name.find('|') - 7)]++;
        } else {
            per_family["program"]++;
            EXPECT_NE(std::ranges::find(program_commands, name), program_commands.end()) << name;
        }
        ASSERT_EQ(entries.size(), 4u) << name;
        EXPECT_TRUE(std::holds_alternative<framework::LocalOrigin>(entries[0].origin)) << name;
        const char* remote[] = {"https://www.ormel.example", "https://play.ormel.example",
                                "https://*.ormel.example"};
        // Remote entries follow the local one, hence the offset of one, and keep the order www
        // host, play host, subdomain wildcard.
        for (std::size_t i = 0; i < 3; ++i) {
            const auto* origin = std::get_if<framework::RemoteOrigin>(&entries[i + 1].origin);
            ASSERT_NE(origin, nullptr) << name;
            EXPECT_EQ(origin->pattern.text(), remote[i]) << name;
        }
        for (const auto& entry : entries) {
            ASSERT_EQ(entry.window_patterns.size(), 3u) << name;
            EXPECT_EQ(entry.window_patterns[0].text(), "main");
            EXPECT_EQ(entry.window_patterns[1].text(), "ormel-battle-*");
            EXPECT_EQ(entry.window_patterns[2].text(), "private-*");
            // With no webview patterns, the window patterns are the sole label restriction in an
            // entry.
            EXPECT_TRUE(entry.webview_patterns.empty()) << name;
            EXPECT_FALSE(entry.scope) << name;
        }
    }
    // The core numbers equal the sizes of the families' default sets, for example 28 for window
    // and 22 for menu, so the grant adds no core command beyond the defaults. The nine families
    // give 92, and the 20 program commands bring that to 112.
    EXPECT_EQ(per_family, (std::map<std::string, std::size_t>{{"program", 20},
                                                              {"app", 8},
                                                              {"event", 4},
                                                              {"image", 5},
                                                              {"menu", 22},
                                                              {"path", 8},
                                                              {"resources", 1},
                                                              {"tray", 12},
                                                              {"webview", 4},
                                                              {"window", 28}}));
    EXPECT_TRUE(table.contains("plugin:app|framework_version"));
    EXPECT_TRUE(table.contains("plugin:window|internal_toggle_maximize"));
    EXPECT_TRUE(table.contains("plugin:webview|internal_toggle_devtools"));
}

// The identifier and the icon directory come from the build settings, so they are compared with
// those constants; the other values are fixed text.
TEST(ShellConfig, HasTheShellsValues) {
    const auto config = solvane::context::shell_config();
    EXPECT_EQ(config.product_name, "Ormel-solvane");
    EXPECT_EQ(config.version, "1.0.0");
    EXPECT_EQ(config.identifier, solvane::build::identifier);
    EXPECT_NE(config.identifier.find('.'), std::string::npos);
    EXPECT_FALSE(config.publisher);  // the registry lookup falls back to the identifier
    EXPECT_EQ(config.frontend_dist, "../dist-stub");
    // The order of the icon list is part of the check, with the .ico file last.
    const std::string dir(solvane::build::icon_dir);
    EXPECT_EQ(
        config.bundle_icons,
        (std::vector<std::string>{dir + "/32x32.png", dir + "/128x128.png", dir + "/128x128@2x.png",
                                  dir + "/icon.png", dir + "/icon.ico"}));
    EXPECT_TRUE(config.with_global_api);
    EXPECT_FALSE(config.freeze_prototype);
}

TEST(PackageIdentity, HasTheShellsValues) {
    const auto identity = solvane::context::package_identity();
    EXPECT_EQ(identity.name, "Ormel-solvane");
    EXPECT_EQ(identity.version, (framework::SemVer{1, 0, 0, "", ""}));
    EXPECT_EQ(identity.authors, "Ormel");
    EXPECT_EQ(identity.description, "Ormel desktop standalone \xE2\x80\x94 solvane");
    // The snake-case name is the package name in lower case with its hyphen turned into an
    // underscore.
    EXPECT_EQ(identity.snake_case_name, "ormel_solvane");
}

TEST(EmbeddedAssets, ServeOnlyThePlaceholderPage) {
    const auto table = solvane::context::embedded_asset_table();
    EXPECT_EQ(table.size(), 1u);
    EXPECT_TRUE(table.global_csp_hashes().empty());
    // A trailing space or a capital letter is enough to miss, and "/" is not mapped to the index
    // page.
    for (const char* miss : {"/index.htm", "/", "index.html", "/index.html ", "/Index.html"}) {
        EXPECT_FALSE(table.get(miss)) << miss;
    }
    const auto page = table.get("/index.html");
    ASSERT_TRUE(page);
    // The exact size also catches a changed line ending, which the checks of single lines might
    // not show.
    ASSERT_EQ(page->size(), 472u);
    EXPECT_LT(table.stored("/index.html")->size(), page->size());  // kept compressed

    const std::string text(page->begin(), page->end());
    EXPECT_TRUE(text.ends_with("\n"));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    std::vector<std::string> lines;
    // Splits at newlines and drops them. As the text ends with one, start lands on the text's size
    // after the last line, and no empty eleventh line is added.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The doctype, a comment of an opening line, six lines of text and a closing line, then
    // the html element with its empty body.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "<!DOCTYPE html>");
    EXPECT_EQ(lines[1], "<!--");
    // These six lines sit inside an HTML comment, so a "--" could end it early and leave the rest
    // to be shown as page content.
    for (std::size_t i = 2; i < 8; ++i) {
        EXPECT_FALSE(lines[i].empty()) << i;
        EXPECT_EQ(lines[i].find("--"), std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].find('<'), std::string::npos) << lines[i];
    }
    EXPECT_EQ(lines[8], "-->");
    EXPECT_EQ(lines[9], "<html><body></body></html>");
}

TEST(WindowIcon, IsASixteenSquareRoundedIcon) {
    const auto icon = solvane::context::default_window_icon();
    EXPECT_EQ(icon.width, 16u);
    EXPECT_EQ(icon.height, 16u);
    // Four bytes for each of 16 by 16 pixels.
    ASSERT_EQ(icon.rgba.size(), 1024u);
    const auto alpha = [&icon](std::size_t x, std::size_t y) {
        // Rows are stored one after another, and alpha is the fourth byte of a pixel. For (15, 15)
        // the index is 255 * 4 + 3 = 1023, the last byte.
        return icon.rgba[(y * 16 + x) * 4 + 3];
    };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(15, 0), 0);
    EXPECT_EQ(alpha(0, 15), 0);
    EXPECT_EQ(alpha(15, 15), 0);
    std::size_t transparent = 0;
    std::size_t opaque = 0;
    // Starting at 3 and stepping by 4 visits just the alpha bytes. A comparison adds 1 when it
    // holds and 0 otherwise.
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4) {
        transparent += icon.rgba[i] == 0;
        opaque += icon.rgba[i] == 255;
    }
    EXPECT_EQ(transparent, 4u);
    EXPECT_EQ(opaque, 228u);
    // The four clear pixels are the corners checked above. Of the 256 pixels, 228 are opaque,
    // which leaves 24 partly transparent ones.
    EXPECT_EQ(1024u / 4 - transparent - opaque, 24u);
}

TEST(AppContext, AssemblesEveryPart) {
    auto assets = solvane::context::embedded_asset_table();
    // The address has to be taken before the table is moved away. Finding the same address in the
    // context shows that the stored bytes stayed where they were.
    const auto* stored = assets.stored("/index.html")->data();
    const auto context = solvane::context::build_app_context(std::move(assets));

    EXPECT_EQ(context.config.product_name, "Ormel-solvane");
    EXPECT_EQ(context.package.name, *context.config.product_name);
    EXPECT_EQ(context.assets.stored("/index.html")->data(), stored);  // moved in, not copied
    ASSERT_TRUE(context.default_window_icon);
    EXPECT_EQ(context.default_window_icon->rgba.data(),
              solvane::context::default_window_icon().rgba.data());  // a view, not a copy
    EXPECT_FALSE(context.app_icon);
    // These counts match those of the separate catalog and grant tests, so the context is built
    // from the same catalogs.
    EXPECT_EQ(context.catalogs.size(), 11u);
    EXPECT_EQ(context.granted_commands.size(), 112u);
    EXPECT_TRUE(context.denied_commands.empty());
    EXPECT_TRUE(context.has_app_acl);
    // The scripts go with with_global_api being set in the shell configuration.
    ASSERT_TRUE(context.global_api_scripts);
    ASSERT_EQ(context.global_api_scripts->size(), 1u);
    EXPECT_FALSE(context.global_api_scripts->front().empty());

    // The grant uses this build's hosts.
    const auto& home =
        std::get<framework::RemoteOrigin>(context.granted_commands.at("tts_speak")[1].origin);
    // Entry 0 is the local origin, so entry 1, read above, is the first remote one, and it has to
    // carry the home host of the build settings.
    EXPECT_EQ(home.pattern.text(), "https://" + std::string(solvane::build::home_host));
}

}  // namespace
