/*
 * Covers the handoff of a sign-in ticket by URL. safe_next_path() reduces an address to a path
 * that stays on the origin it is opened from, and session_url() puts that kind of path and the
 * ticket into a query, both percent-encoded. The path cases are checked twice: against fixed
 * texts, and by resolving the result with the URL parser to see which host it reaches.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signin/handoff.hpp"
#include "solvane/build_settings.hpp"
#include "urlkit/url.hpp"

namespace solvane::signin {
namespace {

TEST(PercentEncode, KeepsUnreservedBytesAndEncodesTheRest) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    // Encoding goes byte by byte with upper-case hex digits, so the two UTF-8 bytes C3 A9 become
    // %C3%A9. The case with control bytes passes its length, 3, because its first byte is a NUL.
    const std::vector<Case> cases = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b&c=d", "a%20b%26c%3Dd"},
        {"/", "%2F"},
        {"\xC3\xA9", "%C3%A9"},
        {std::string("\0\x0f\x7f", 3), "%00%0F%7F"},
        {"+%?#!*'()", "%2B%25%3F%23%21%2A%27%28%29"},
        {"/app/solvane?standalone=1&sv=1.0.0.2",
         "%2Fapp%2Fsolvane%3Fstandalone%3D1%26sv%3D1.0.0.2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(percent_encode(c.text), c.encoded) << c.text;
    }
}

TEST(SafeNextPath, KeepsOnlyAPathOnTheSameOrigin) {
    const std::string home = "https://" + std::string(build::home_host);
    struct Case {
        std::string address;
        std::string path;
    };
    const std::vector<Case> cases = {
        {home + "/app/solvane?standalone=1&sv=1.0.0.2", "/app/solvane?standalone=1&sv=1.0.0.2"},
        {"  " + home + "/app/solvane?standalone=1&sv=1.0.0.2 \n",
         "/app/solvane?standalone=1&sv=1.0.0.2"},
        {"\xE3\x80\x80" + home + "/x\xC2\xA0", "/x"},
        {home, "/"},
        {home + "?x=1", "/?x=1"},
        {home + "#f", "/#f"},
        {home + "//other/x", "/other/x"},
        {home + "///other/x", "/other/x"},
        {"//other/x", "/other/x"},
        {"//", "/"},
        {"a/b", "/b"},
        {"#f", "/#f"},
        {"?q", "/?q"},
        {"", "/"},
        {"   ", "/"},
        {"no-separators", "/"},
        {"https://a.example/p://q/r", "/p://q/r"},
        {"javascript://%0Aalert(1)", "/"},
        {"https://evil.example\\@x/y", "/y"},
        // Browsers read a backslash as a slash and drop tabs and line breaks: none of these may
        // name another host.
        {home + "/\\evil.example/x", "/evil.example/x"},
        {home + "/\\\\evil.example/x", "/evil.example/x"},
        {home + "/\t/evil.example/x", "/evil.example/x"},
        {home + "/\n\r/evil.example/x", "/evil.example/x"},
        {home + "?a\\b", "/?a/b"},
        {"\\\\evil.example/x", "/x"},
        // Dot segments are resolved before the one-leading-slash rule: "/..//evil.example"
        // reads as the path "//evil.example".
        {home + "/..//evil.example", "/evil.example"},
        {home + "/./\\evil.example", "/evil.example"},
        {home + "/.//evil.example/x", "/evil.example/x"},
        {home + "/%2e%2E//evil.example", "/evil.example"},
        {home + "/a/b/../../..//evil.example?q#f", "/evil.example?q#f"},
        {home + "/a/./b/../c?x=/../y", "/a/c?x=/../y"},
        {home + "/app/../app/solvane", "/app/solvane"},
        {home + "/.", "/"},
        {home + "/..", "/"},
        {home + "/a b", "/a%20b"},
    };
    for (const auto& c : cases) {
        const auto path = safe_next_path(c.address);
        EXPECT_EQ(path, c.path) << c.address;
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path[0], '/');
        // A reference starting with "//" names a new host and takes only the scheme from the page
        // it is resolved against.
        EXPECT_FALSE(path.starts_with("//")) << c.address;
    }
}

// The forms next_path_fuzz found, read back as the main window reads them: the URL parser takes
// "\" for "/" in an https address, drops tabs and line breaks and resolves dot segments.
TEST(SafeNextPath, ABackslashOrATabNeverLeadsToAnotherHost) {
    const auto base = urlkit::parse("https://" + std::string(build::home_host) + "/");
    ASSERT_TRUE(base);
    for (const std::string address :
         {"/\\//\\/a/../", "https://h.example/\\evil.example/x", "/\\evil.example",
          "https://h.example/..//evil.example", "https://h.example/./\\evil.example",
          "/a/..//evil.example", "/.\t/\\evil.example", "/\t/evil.example", "/\n/evil.example",
          "https://h.example/\r\\evil.example"}) {
        const auto path = safe_next_path(address);
        // Resolves the path as a relative reference. Had it come out as "//evil.example", the
        // hostname here would be evil.example and not that of the base.
        const auto url = urlkit::parse(path, *base);
        ASSERT_TRUE(url) << path;
        EXPECT_EQ(url->hostname(), base->hostname()) << address << " gives " << path;
        EXPECT_FALSE(url->pathname().starts_with("//")) << address << " gives " << path;
    }
}

TEST(SessionUrl, CarriesTheEncodedTicketAndNextPath) {
    // Unencoded, the "&" inside the next path would end that parameter and turn "sv" into one of
    // its own, and a form decoder would read the "+" of the ticket as a space.
    EXPECT_EQ(
        session_url("https://localhost:8443", "t+k/=", "/app/solvane?standalone=1&sv=1.0.0.2"),
        "https://localhost:8443/api/sso/session?ticket=t%2Bk%2F%3D&next="
        "%2Fapp%2Fsolvane%3Fstandalone%3D1%26sv%3D1.0.0.2");
    EXPECT_EQ(session_url("https://h.example", "abc", "/"),
              "https://h.example/api/sso/session?ticket=abc&next=%2F");
}

}  // namespace
}  // namespace solvane::signin
