// urlkit against the web-platform-tests URL data (read from the shared test data folder) and the
// URL behaviour the rest of the shell relies on.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "testdata.hpp"
#include "urlkit/url.hpp"

namespace {

using nlohmann::json;

const std::filesystem::path wpt_url_dir =
    solvane::testing::testdata_dir() / "wpt" / "url" / "resources";

// Gives nothing only if the file cannot be opened, which the tests below turn into a skip. Text
// that is not valid JSON makes json::parse throw, so damaged data fails the test instead of
// skipping it.
std::optional<json> read_json(const std::filesystem::path& path) {
    std::ifstream file(path);
    if (!file) {
        return std::nullopt;
    }
    return json::parse(file);
}

// A data case that is known not to pass, with the reason. Keep empty unless a case cannot pass.
struct KnownFailure {
    // Has to equal the input of the data case byte for byte.
    std::string_view input;
    std::string_view reason;
};
// The size is part of the type, so it has to grow with each entry added. Tally and find_known take
// it as their parameter N.
constexpr std::array<KnownFailure, 0> known_urltestdata_failures{};
constexpr std::array<KnownFailure, 0> known_toascii_failures{};
constexpr std::array<KnownFailure, 0> known_idna_failures{};

template <std::size_t N>
const KnownFailure* find_known(const std::array<KnownFailure, N>& table, std::string_view input) {
    for (const auto& known : table) {
        // Only the input is compared, so one entry stands for all cases of a file that share it,
        // whatever their base. The pointer returned points into the table.
        if (known.input == input) {
            return &known;
        }
    }
    return nullptr;
}

// Empty if the URL stores no port, which includes a port equal to the scheme's default.
std::string port_string(const urlkit::Url& url) {
    return url.port() ? std::to_string(*url.port()) : std::string{};
}

// Compares every field of `url` with the expectations of a urltestdata case; returns the first
// difference, or nothing when all match.
std::optional<std::string> first_difference(const urlkit::Url& url, const json& expected) {
    // The names are the keys of the data file. Its protocol ends in a colon, which scheme() leaves
    // out, so the colon is added here.
    const std::pair<const char*, std::string> fields[] = {
        {"href", url.href()},         {"protocol", url.scheme() + ":"},
        {"username", url.username()}, {"password", url.password()},
        {"host", url.host()},         {"hostname", url.hostname()},
        {"port", port_string(url)},   {"pathname", url.pathname()},
        {"search", url.search()},     {"hash", url.hash()},
        {"origin", url.origin()},
    };
    for (const auto& [name, actual] : fields) {
        // This skips whichever field a case does not give, so a misspelt name in the list above
        // would go unchecked without an error.
        if (!expected.contains(name)) {
            continue;  // origin is absent where the standard leaves it open
        }
        const auto& want = expected[name].get_ref<const std::string&>();
        if (actual != want) {
            return std::string(name)
                .append(R"(: got ")")
                .append(actual)
                .append(R"(", want ")")
                .append(want)
                .append("\"");
        }
    }
    return std::nullopt;
}

// Runs one urltestdata case; returns a description of what went wrong, or nothing.
std::optional<std::string> run_urltestdata_case(const json& test) {
    const auto& input = test["input"].get_ref<const std::string&>();
    // Cases that should parse carry no "failure" key, so its absence means false.
    const bool want_failure = test.value("failure", false);
    std::optional<urlkit::Url> base;
    // operator[] on a const json does not add a missing key and needs it to exist, so each case
    // must have a "base", if only null.
    if (!test["base"].is_null()) {
        auto parsed_base = urlkit::parse(test["base"].get_ref<const std::string&>());
        // Comes before want_failure is looked at: a base that does not parse is a problem even in
        // a case that expects failure, and cannot pass for the refusal that was wanted.
        if (!parsed_base) {
            return "the base did not parse";
        }
        base = std::move(*parsed_base);
    }
    const auto url = base ? urlkit::parse(input, *base) : urlkit::parse(input);
    // For a case that wants failure the refusal is the whole expectation, so no field is compared.
    if (want_failure) {
        if (url) {
            return "parsed as \"" + url->href() + "\", want failure";
        }
        return std::nullopt;
    }
    if (!url) {
        return "failed, want \"" + test["href"].get<std::string>() + "\"";
    }
    return first_difference(*url, test);
}

// Counts the cases of one data file and reports each unexpected outcome.
template <std::size_t N>
class Tally {
public:
    // N is deduced from the table, so callers write plain Tally. The object keeps a view of the
    // name and a reference to the table, so both must outlive it; the tests pass a literal and a
    // constant at namespace scope.
    Tally(std::string_view name, const std::array<KnownFailure, N>& known)
        : name_(name), known_(known) {}
    // Printing in the destructor gives the totals however the test body is left, also when an
    // exception from the JSON library unwinds it.
    ~Tally() { std::cout << name_ << ": " << passed_ << " passed, " << failed_ << " failed\n"; }
    // A copy would print a second line of totals when destroyed.
    Tally(const Tally&) = delete;
    Tally& operator=(const Tally&) = delete;

    // Four outcomes are possible. A problem with an unlisted input fails the test, and with a
    // listed one is only counted. A pass of an unlisted input is only counted, and of a listed one
    // fails the test, so that the table cannot keep stale entries. ADD_FAILURE does not stop the
    // test, so one run reports every bad case.
    void record(std::string_view input, const std::optional<std::string>& problem) {
        const KnownFailure* known = find_known(known_, input);
        if (problem) {
            ++failed_;
            if (known == nullptr) {
                ADD_FAILURE() << name_ << " input \"" << input << "\": " << *problem;
            }
        } else {
            ++passed_;
            if (known != nullptr) {
                ADD_FAILURE() << name_ << " input \"" << input << "\" passes now; remove it from "
                              << "the known failures (" << known->reason << ")";
            }
        }
    }

private:
    std::string_view name_;
    const std::array<KnownFailure, N>& known_;
    int passed_ = 0;
    // Counts listed failures too, so the printed total can be above zero in a test that passes.
    int failed_ = 0;
};

TEST(UrlTestData, EveryCaseParsesAsTheDataSays) {
    const auto data = read_json(wpt_url_dir / "urltestdata.json");
    if (!data) {
        GTEST_SKIP() << "urltestdata.json is not in " << wpt_url_dir << "; this test needs it";
    }
    Tally tally("url", known_urltestdata_failures);
    for (const auto& test : *data) {
        if (test.is_string()) {
            continue;  // comments
        }
        const auto& input = test["input"].get_ref<const std::string&>();
        auto problem = run_urltestdata_case(test);
        if (problem) {
            // The base goes into the message because the same input can occur with different bases
            // and give different results.
            const std::string base =
                test["base"].is_null() ? "null" : test["base"].get<std::string>();
            *problem = "(base \"" + base + "\") " + *problem;
        }
        tally.record(input, problem);
    }
}

// Compares the host of "https://<input>/x" with the expected ASCII form (nullopt: failure).
std::optional<std::string> check_host_through_url(const std::string& input,
                                                  const std::optional<std::string>& want) {
    // The host goes through the full parser, so percent-decoding and address parsing apply as
    // well. The input must not hold a character that ends a host: "a/b" would be read as host "a"
    // with path "/b/x".
    const auto url = urlkit::parse("https://" + input + "/x");
    if (want && !url) {
        return "parse failed, want \"" + *want + "\"";
    }
    if (!want && url) {
        return "parsed with host \"" + url->hostname() + "\", want failure";
    }
    if (want && url->hostname() != *want) {
        return "hostname \"" + url->hostname() + "\", want \"" + *want + "\"";
    }
    return std::nullopt;
}

std::optional<std::string> check_domain_to_ascii(const std::string& input,
                                                 const std::optional<std::string>& want) {
    const auto ascii = urlkit::domain_to_ascii(input);
    // Agreement means that both are empty, or both hold a value and the values are equal. Once the
    // first comparison holds, a present want implies a present ascii, so dereferencing it is
    // valid.
    if (ascii.has_value() == want.has_value() && (!want || *ascii == *want)) {
        return std::nullopt;
    }
    return "domain_to_ascii gave \"" + ascii.value_or("<failure>") + "\", want \"" +
           want.value_or("<failure>") + "\"";
}

std::optional<std::string> expected_output(const json& test) {
    // A null output is how the data says that the conversion must fail.
    if (test["output"].is_null()) {
        return std::nullopt;
    }
    return test["output"].get<std::string>();
}

TEST(ToAsciiData, EveryHostConvertsAsTheDataSays) {
    const auto data = read_json(wpt_url_dir / "toascii.json");
    if (!data) {
        GTEST_SKIP() << "toascii.json is not in " << wpt_url_dir << "; this test needs it";
    }
    Tally tally("toascii", known_toascii_failures);
    for (const auto& test : *data) {
        if (test.is_string()) {
            continue;
        }
        const auto& input = test["input"].get_ref<const std::string&>();
        const auto want = expected_output(test);
        // The result through the URL comes first; the direct conversion below is tried only if
        // this found no problem, so each case is recorded once.
        auto problem = check_host_through_url(input, want);
        // Domain to ASCII alone must agree where the host parser adds nothing to it (no percent
        // decoding, no IPv4 or IPv6 address).
        const auto url = urlkit::parse("https://" + input + "/x");
        // The order of the conditions matters. No problem together with an expected value means
        // that the URL parsed, and only then may url be dereferenced for its host kind.
        if (!problem && want && url->host_kind() == urlkit::HostKind::domain &&
            input.find('%') == std::string::npos) {
            problem = check_domain_to_ascii(input, want);
        }
        tally.record(input, problem);
    }
}

// UTS 46 conformance data. Inputs holding a code point that ends a host inside a URL, or "%",
// go to domain_to_ascii directly.
TEST(IdnaTestData, EveryDomainConvertsAsTheDataSays) {
    const auto data = read_json(wpt_url_dir / "IdnaTestV2.json");
    if (!data) {
        GTEST_SKIP() << "IdnaTestV2.json is not in " << wpt_url_dir << "; this test needs it";
    }
    Tally tally("idna", known_idna_failures);
    for (const auto& test : *data) {
        if (test.is_string()) {
            continue;
        }
        const auto& input = test["input"].get_ref<const std::string&>();
        if (input.empty()) {
            continue;  // a URL cannot carry an empty domain, and domain to ASCII refuses it
        }
        const auto want = expected_output(test);
        // For example, "@" would turn the text before it into a user name and ":" would start a
        // port, so the host compared would not be the input.
        const bool url_safe = input.find_first_of("%/?#\\:@[]") == std::string::npos;
        tally.record(input, url_safe ? check_host_through_url(input, want)
                                     : check_domain_to_ascii(input, want));
    }
}

struct ParseCase {
    const char* name;
    // The views point at string literals, which lets the table below be constexpr.
    std::string_view input;
    std::string_view href;
    std::string_view scheme;
    std::string_view hostname;
    std::string_view origin;
};

// Panel and sign-in addresses as the shell receives them.
constexpr ParseCase parse_cases[] = {
    {"upper_case_scheme_and_host_with_leading_blanks_are_lowered",
     "  \t HTTPS://WWW.Ormel.EXAMPLE/Panel?Q=1", "https://www.ormel.example/Panel?Q=1", "https",
     "www.ormel.example", "https://www.ormel.example"},
    {"default_port_is_dropped_from_href_and_origin", "https://www.ormel.example:443/a",
     "https://www.ormel.example/a", "https", "www.ormel.example", "https://www.ormel.example"},
    {"other_port_stays_in_origin", "https://localhost:8443/", "https://localhost:8443/", "https",
     "localhost", "https://localhost:8443"},
    {"loopback_ipv4_in_hex_is_normalised", "http://0x7f.1/", "http://127.0.0.1/", "http",
     "127.0.0.1", "http://127.0.0.1"},
    {"ipv6_loopback_keeps_brackets", "https://[0:0::1]:9000/x", "https://[::1]:9000/x", "https",
     "[::1]", "https://[::1]:9000"},
    {"unicode_host_becomes_punycode", "https://bücher.example/", "https://xn--bcher-kva.example/",
     "https", "xn--bcher-kva.example", "https://xn--bcher-kva.example"},
    {"query_and_fragment_are_percent_encoded", "https://h.example/p?a b#c d",
     "https://h.example/p?a%20b#c%20d", "https", "h.example", "https://h.example"},
    {"custom_scheme_has_opaque_origin", "solvane-asset://local/index.html",
     "solvane-asset://local/index.html", "solvane-asset", "local", "null"},
};

// Several spellings lead to one form. In "0x7f.1" the first part is 127 and the last fills the
// remaining 24 bits, giving 127.0.0.1. "[0:0::1]" shortens to "[::1]", port 443 disappears for
// https, and a scheme the URL standard does not treat as special has the origin "null".
TEST(Parse, ProjectAddressesParseToTheirCanonicalForm) {
    for (const auto& test : parse_cases) {
        // Adds the case name to each failure message in this pass, since the checks below do not
        // print it.
        SCOPED_TRACE(test.name);
        const auto url = urlkit::parse(test.input);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->href(), test.href);
        EXPECT_EQ(url->scheme(), test.scheme);
        EXPECT_EQ(url->hostname(), test.hostname);
        EXPECT_EQ(url->origin(), test.origin);
    }
}

TEST(Parse, InvalidAddressesAreRefused) {
    constexpr std::string_view refused[] = {
        "",
        "www.ormel.example/panel",
        "https://",
        "https://exa mple.com/",
        "https://h:99999/",
        "https://[::1/",
        "https://1.2.3.256/",
        "https://xn--a.example/",
        "https://a%00b/",
    };
    for (const auto input : refused) {
        EXPECT_FALSE(urlkit::parse(input).has_value()) << input;
    }
}

TEST(Parse, HostsCompareByTheirCanonicalForm) {
    const auto a = urlkit::parse("https://WWW.ORMEL.example./x");
    const auto b = urlkit::parse("https://www.ormel.example./y");
    const auto c = urlkit::parse("https://www.ormel.example/y");
    const auto v4 = urlkit::parse("http://127.1/");
    const auto v4_dotted = urlkit::parse("http://127.0.0.1/");
    // Stops the test if one of the five is empty, because the checks below dereference them all.
    ASSERT_TRUE(a && b && c && v4 && v4_dotted);
    EXPECT_EQ(a->hostname(), b->hostname());
    EXPECT_NE(b->hostname(), c->hostname()) << "a trailing dot makes a different host";
    EXPECT_EQ(v4->hostname(), v4_dotted->hostname());
    EXPECT_EQ(v4->host_kind(), urlkit::HostKind::ipv4);
    EXPECT_EQ(c->host_kind(), urlkit::HostKind::domain);
}

TEST(Parse, DefaultPortIsKnownButNotStored) {
    const auto url = urlkit::parse("https://www.ormel.example:443/");
    ASSERT_TRUE(url);
    // An empty port() means the scheme's default and not an unknown port. Code that needs a number
    // to connect to has to ask port_or_default(), which gives 443 here.
    EXPECT_EQ(url->port(), std::nullopt);
    EXPECT_EQ(url->port_or_default(), 443);
    EXPECT_EQ(url->host(), "www.ormel.example");
    EXPECT_EQ(url->origin(), "https://www.ormel.example");
}

TEST(Parse, RelativeReferenceResolvesAgainstBase) {
    const auto base = urlkit::parse("https://www.ormel.example/a/b/c?q#f");
    ASSERT_TRUE(base);
    // Against "/a/b/c" the last segment "c" is dropped and ".." removes "b", which leaves "/a/d".
    // The base's "?q" and "#f" are not carried over, because the reference has a path of its own.
    const auto url = urlkit::parse("../d?x=1", *base);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->href(), "https://www.ormel.example/a/d?x=1");
    EXPECT_EQ(url->href(true), "https://www.ormel.example/a/d?x=1");
    const auto with_fragment = urlkit::parse("#top", *base);
    ASSERT_TRUE(with_fragment);
    // A reference that is only a fragment keeps the base's path and query. Passing true leaves the
    // fragment out of the result, and fragment() gives it without the "#".
    EXPECT_EQ(with_fragment->href(true), "https://www.ormel.example/a/b/c?q");
    EXPECT_EQ(with_fragment->fragment(), "top");
}

TEST(Parse, IllFormedUtf8ReadsAsReplacementCharacter) {
    // C3 announces one more byte, but "(" cannot be it, so C3 alone is replaced and "(" stays. E2
    // 82 is a three-byte sequence cut off at the end and counts as one error, not two. Each
    // replacement is U+FFFD, which percent-encodes as %EF%BF%BD.
    const auto url = urlkit::parse("https://h.example/\xC3(\xE2\x82");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->pathname(), "/%EF%BF%BD(%EF%BF%BD");
}

}  // namespace
