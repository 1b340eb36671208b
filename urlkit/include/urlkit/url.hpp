#pragma once
// WHATWG URL parsing and serialisation (https://url.spec.whatwg.org/).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace urlkit {

enum class ParseError {
    failure,  // the standard's "failure": the input is not a URL
};

enum class HostKind { domain, ipv4, ipv6, opaque, empty };

// A parsed URL record. Components are stored as the standard defines them; the getters
// give the forms of the standard's URL API (without its ":" / "?" / "#" decorations where
// noted).
class Url {
public:
    // https://url.spec.whatwg.org/#concept-url-serializer
    std::string href(bool exclude_fragment = false) const;
    // https://url.spec.whatwg.org/#concept-url-origin serialised; "null" for an opaque origin.
    std::string origin() const;

    const std::string& scheme() const { return scheme_; }  // lower case, no ":"
    const std::string& username() const { return username_; }
    const std::string& password() const { return password_; }
    bool has_host() const { return host_.has_value(); }
    std::optional<HostKind> host_kind() const { return host_kind_; }
    // The serialised host (IPv6 in brackets), empty when there is none.
    std::string hostname() const { return host_.value_or(""); }
    // hostname plus ":port" when a port is set.
    std::string host() const;
    std::optional<std::uint16_t> port() const { return port_; }
    // The port, or the scheme's default port when none is set.
    std::optional<std::uint16_t> port_or_default() const;
    std::string pathname() const;
    const std::optional<std::string>& query() const { return query_; }        // no "?"
    const std::optional<std::string>& fragment() const { return fragment_; }  // no "#"
    std::string search() const;                                               // "?query" or ""
    std::string hash() const;                                                 // "#fragment" or ""
    bool is_special() const;
    bool has_opaque_path() const { return opaque_path_; }

    bool operator==(const Url&) const = default;

private:
    friend class Parser;
    std::string scheme_;
    std::string username_;
    std::string password_;
    std::optional<std::string> host_;
    std::optional<HostKind> host_kind_;
    std::optional<std::uint16_t> port_;
    std::vector<std::string> path_;  // one element holds the whole path when opaque_path_
    bool opaque_path_ = false;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

// https://url.spec.whatwg.org/#concept-basic-url-parser, without state override.
// The input is UTF-8; invalid sequences are read as U+FFFD.
std::expected<Url, ParseError> parse(std::string_view input);
std::expected<Url, ParseError> parse(std::string_view input, const Url& base);

// https://url.spec.whatwg.org/#concept-domain-to-ascii (UTS 46 through ICU).
std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain,
                                                       bool be_strict = false);

// https://url.spec.whatwg.org/#default-port; nullopt for a scheme without one.
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace urlkit
