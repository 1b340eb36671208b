/*
 * Checks how an access grant is turned into a decision about a command: label globs, URL patterns,
 * and resolve_grant, which combines a grant with permission catalogs into a granted and a denied
 * table keyed by command. The two pattern tests run tables of pattern, input and expected answer
 * through parse and then matches, so a pattern has to be accepted before its matching is judged.
 * The error cases of resolve_grant spoil one part of an otherwise valid grant at a time, so the
 * error returned points at that part.
 */
#include "framework/acl.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core_catalogs.hpp"
#include "urlkit/url.hpp"

namespace {

using framework::LabelPattern;
using framework::UrlPattern;

// The whole label has to be consumed, so text left over on either side of the literal parts is a
// mismatch. The pattern and the label are not symmetric: a "*" inside a label is an ordinary
// character, as in "private-a-b-*".
TEST(LabelPattern, GlobMatchesOnlyStarRunsAndExactCharacters) {
    struct Case {
        std::string_view pattern;
        std::string_view label;
        bool matches;
    };
    // Two rows catch a matcher that settles for the first fit. In "abcbc" the "c" at index 2
    // leaves "bc" unread, so the second star has to widen to "cb" and let the final "c" land on
    // index 4. In "x-end-end" the star has to take "x-end", not just "x".
    const Case cases[] = {
        {"main", "main", true},
        {"main", "Main", false},   // case counts
        {"main", "main1", false},  // no implicit trailing wildcard
        {"main", "mai", false},
        {"private-*", "private-", true},  // star matches the empty run
        {"private-*", "private-x", true},
        {"private-*", "private-a-b-*", true},
        {"private-*", "private", false},
        {"private-*", "xprivate-a", false},
        {"*", "", true},
        {"*", "anything", true},
        {"a*b*c", "abc", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"a*b*c", "abcbc", true},  // needs backtracking past the first "b"
        {"*-end", "x-end-end", true},
        {"a?c", "abc", false},  // "?" is a plain character
        {"a?c", "a?c", true},
    };
    for (const auto& c : cases) {
        const auto pattern = LabelPattern::parse(c.pattern);
        // A failed parse ends the test here, because the next line dereferences the result; a
        // wrong match is only recorded and the remaining rows still run.
        ASSERT_TRUE(pattern) << c.pattern;
        EXPECT_EQ(pattern->matches(c.label), c.matches) << c.pattern << " vs " << c.label;
    }
    // An empty pattern is an error and not a pattern for the empty label. "*" is the way to admit
    // an empty label.
    EXPECT_FALSE(LabelPattern::parse(""));
}

// Parses a test URL, and on failure records it and goes on with an empty Url. EXPECT is needed
// here because the ASSERT macros return without a value, which a function with a result cannot do.
urlkit::Url url(std::string_view text) {
    auto parsed = urlkit::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(urlkit::Url{});
}

// A component that the pattern leaves out admits whatever the URL has there, while one that is
// written must match. The URL goes through the real parser first, so the comparison is against its
// normalised components and not the typed text.
TEST(UrlPattern, MatchesTheUrlsItsComponentsAdmit) {
    struct Case {
        std::string_view pattern;
        std::string_view url;
        bool matches;
    };
    const Case cases[] = {
        // Host only: every path, query, fragment and port on that host.
        {"https://www.ormel.example", "https://www.ormel.example/", true},
        {"https://www.ormel.example", "https://www.ormel.example/app/solvane?standalone=1#x", true},
        {"https://www.ormel.example", "https://www.ormel.example:443/", true},
        {"https://www.ormel.example", "https://www.ormel.example:8443/", true},
        {"https://www.ormel.example", "http://www.ormel.example/", false},
        {"https://www.ormel.example", "https://ormel.example/", false},
        {"https://www.ormel.example", "https://evil.www.ormel.example/", false},
        {"https://www.ormel.example", "https://www.ormel.example.evil/", false},
        {"https://www.ormel.example", "https://user:pw@www.ormel.example/", true},  // names none
        {"HTTPS://WWW.Ormel.Example", "https://www.ormel.example/", true},          // canonicalised
        // Subdomains at any depth, never the bare domain.
        {"https://*.ormel.example", "https://a.ormel.example/", true},
        {"https://*.ormel.example", "https://a.b.c.ormel.example/p?q#h", true},
        {"https://*.ormel.example", "https://ormel.example/", false},
        {"https://*.ormel.example", "https://xormel.example/", false},
        {"https://*.ormel.example", "https://a.ormel.example.evil/", false},
        {"https://*.ormel.example", "https://a.ormel.example:444/", true},
        // Ports.
        {"https://localhost:8443", "https://localhost:8443/", true},
        {"https://localhost:8443", "https://localhost/", false},
        {"https://localhost:*", "https://localhost:1/", true},
        {"https://localhost:*", "https://localhost/", true},
        {"http://localhost:80", "http://localhost/", true},  // 80 is http's default
        // Paths, search and hash.
        {"https://h.example/", "https://h.example/any/path", true},
        {"https://h.example/app/*", "https://h.example/app/", true},
        {"https://h.example/app/*", "https://h.example/app/solvane", true},
        {"https://h.example/app/*", "https://h.example/apps", false},
        {"https://h.example/app", "https://h.example/app", true},
        {"https://h.example/app", "https://h.example/app/", false},
        {"https://h.example/?a=1", "https://h.example/x?a=1", true},
        {"https://h.example/?a=1", "https://h.example/x?a=2", false},
        {"https://h.example/#top", "https://h.example/#top", true},
        {"https://h.example/#top", "https://h.example/", false},
        {"https://h.example/?#", "https://h.example/?z#y", true},  // empty means any
        {"https://h.example/caf%C3%A9", "https://h.example/caf\u00e9", true},
        {"https://h.example/?q=%22", "https://h.example/?q=\"", true},
        // IP hosts.
        {"https://127.0.0.1", "https://127.0.0.1/", true},
        {"https://[::1]:8443", "https://[::1]:8443/", true},
    };
    for (const auto& c : cases) {
        const auto pattern = UrlPattern::parse(c.pattern);
        ASSERT_TRUE(pattern) << c.pattern;
        EXPECT_EQ(pattern->matches(url(c.url)), c.matches) << c.pattern << " vs " << c.url;
    }
}

// Refusal happens in parse, so a grant holding such a pattern fails as a whole instead of carrying
// an entry that matches nothing or something unintended.
TEST(UrlPattern, FormsOutsideTheReadSubsetAreRefused) {
    const std::string_view cases[] = {
        "",
        "www.ormel.example",         // no scheme
        "https:www.ormel.example",   // no authority
        "https://",                  // no host
        "https://*",                 // a bare wildcard host
        "https://a*.ormel.example",  // wildcard inside a label
        "https://*.",                // no domain after "*."
        "https://*.127.0.0.1",       // an address has no subdomains
        "https://user@h.example",    // user information
        "https://h.example:99999",   // port out of range
        "https://h.example:8x",
        "https://h.example/:id",     // named group
        "https://h.example/(a|b)",   // regular-expression group
        "https://h.example/a*b",     // wildcard inside a path
        "https://h.example/{x}?",    // group with modifier
        "1https://h.example",        // scheme must start with a letter
        "https://[::1",              // unterminated address
        "https://h .example",        // not a host
        "https://h\\x.example",      // the parser would read the backslash as a slash
        "https://ho\tst.example",    // the parser would drop the tab
        "https://h.example:80:443",  // a second port
        "https://h.example/?a?b",    // a modifier in the search
        // Literals the parser would rewrite could never equal a parsed URL's component.
        "https://h.example/caf\u00e9",
        "https://h.example/a/../b",
        "https://h.example/?q=\"",
        "https://h.example/#a<b",
    };
    for (std::string_view text : cases) {
        // The quotes in the message keep the empty pattern and the one with a tab visible when
        // they fail.
        EXPECT_FALSE(UrlPattern::parse(text)) << '"' << text << '"';
    }
}

// The permissions are tested with valid patterns, and the patterns with a valid permission, so no
// case depends on which of the two is checked first.
TEST(ResolveGrant, RefusesUnknownPermissionsCyclesAndBadPatterns) {
    // A mutable copy, because a catalog with a cycle is added to it below.
    std::map<std::string, framework::PermissionCatalog> catalogs = framework::core_catalogs();
    framework::PermissionCatalog loop;
    // Set "a" contains "b" and "b" contains "a". The members carry no prefix and are looked up in
    // their own catalog; otherwise the result would be an unknown permission and not a cycle.
    loop.permission_sets.emplace("a", framework::PermissionGroup{"a", "", {"b"}});
    loop.permission_sets.emplace("b", framework::PermissionGroup{"b", "", {"a"}});
    catalogs.emplace("loop", loop);

    // Builds a grant that is valid except, possibly, for the permissions passed in.
    const auto grant = [](std::vector<std::string> permissions) {
        return framework::AccessGrant{.allow_local = true,
                                      .remote_patterns = {"https://h.example"},
                                      .window_patterns = {"main"},
                                      .webview_patterns = {},
                                      .permissions = std::move(permissions)};
    };
    using framework::GrantError;
    // These three fail at different points: a known catalog without that permission, a prefix that
    // names no catalog, and an id without a prefix.
    EXPECT_EQ(framework::resolve_grant(grant({"core:window:allow-nope"}), catalogs).error(),
              GrantError::unknown_permission);
    EXPECT_EQ(framework::resolve_grant(grant({"nowhere:default"}), catalogs).error(),
              GrantError::unknown_permission);
    EXPECT_EQ(framework::resolve_grant(grant({"allow-x"}), catalogs).error(),
              GrantError::unknown_permission);  // no application catalogue here
    // Expansion goes from "a" to "b" and back to "a", and has to stop with an error there instead
    // of recursing without end.
    EXPECT_EQ(framework::resolve_grant(grant({"loop:a"}), catalogs).error(),
              GrantError::cyclic_set);

    auto bad_url = grant({"core:default"});
    // The bad pattern is added after a good one, so one malformed entry is enough to fail the
    // whole grant.
    bad_url.remote_patterns.emplace_back("https://a*.h.example");
    EXPECT_EQ(framework::resolve_grant(bad_url, catalogs).error(),
              GrantError::malformed_url_pattern);
    auto bad_label = grant({"core:default"});
    bad_label.window_patterns.emplace_back("");
    EXPECT_EQ(framework::resolve_grant(bad_label, catalogs).error(),
              GrantError::malformed_label_pattern);
}

// A deny permission adds its command to the denied table and leaves no trace of it in the granted
// one.
TEST(ResolveGrant, DenyPermissionsFillTheDeniedTableOnly) {
    const auto catalogs = framework::core_catalogs();
    const framework::AccessGrant grant{
        .allow_local = false,
        .remote_patterns = {"https://h.example"},
        .window_patterns = {"main"},
        .webview_patterns = {},
        .permissions = {"core:window:allow-title", "core:window:deny-set-title"}};
    // The keys come from the commands a permission lists, not from its id:
    // "core:window:deny-set-title" yields "plugin:window|set_title", with the underscore back in
    // place.
    const auto resolved = framework::resolve_grant(grant, catalogs);
    ASSERT_TRUE(resolved);
    ASSERT_EQ(resolved->granted.size(), 1u);
    EXPECT_TRUE(resolved->granted.contains("plugin:window|title"));
    ASSERT_EQ(resolved->denied.size(), 1u);
    EXPECT_TRUE(resolved->denied.contains("plugin:window|set_title"));
    // allow_local false: only the remote entry.
    ASSERT_EQ(resolved->granted.at("plugin:window|title").size(), 1u);
}

// Pins the full text, including the backquotes around the command name.
TEST(AclErrors, NameTheCommand) {
    EXPECT_EQ(framework::not_allowed_error("ormel_x"),
              "command `ormel_x` not allowed by the access grant");
    EXPECT_EQ(framework::not_found_error("zelk_devtools"), "command `zelk_devtools` not found");
}

}  // namespace
