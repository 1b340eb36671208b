#include "framework/acl.hpp"

#include <algorithm>
#include <charconv>
#include <set>
#include <tuple>
#include <utility>

#include "textkit/ascii.hpp"

namespace framework {

namespace {

constexpr std::string_view any = "*";

using textkit::is_ascii_alpha;
using textkit::is_ascii_digit;
using textkit::to_ascii_lower;

// Glob match where "*" stands for any run of characters, the empty run included. Walks both
// texts once, going back only to the last star seen.
bool glob_match(std::string_view pattern, std::string_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::string_view::npos;
    std::size_t star_text = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_text = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++star_text;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

// A URL scheme: an ASCII letter, then letters, digits, "+", "-" or ".".
bool valid_scheme(std::string_view scheme) {
    if (scheme.empty() || !is_ascii_alpha(scheme.front())) {
        return false;
    }
    return std::ranges::all_of(scheme, [](char c) {
        return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
    });
}

// Characters that the pattern syntax gives a meaning (groups, modifiers, escapes). This
// reader takes only literal text and the one trailing or leading "*" described below, so a
// component that holds one of these is refused rather than read some other way.
bool has_pattern_syntax(std::string_view text) {
    return text.find_first_of("*?(){}:+\\") != std::string_view::npos;
}

// Reads a port component into its canonical form: "" for the scheme's default port, "*" for
// any, otherwise the decimal number.
std::expected<std::string, PatternError> canonical_port(std::string_view text,
                                                        std::string_view protocol) {
    if (text == any) {
        return std::string(any);
    }
    if (text.empty() || !std::ranges::all_of(text, is_ascii_digit)) {
        return std::unexpected(PatternError::malformed);
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value > 65535) {
        return std::unexpected(PatternError::malformed);
    }
    if (urlkit::default_port(protocol) == value) {
        return std::string();
    }
    return std::to_string(value);
}

}  // namespace

std::expected<LabelPattern, PatternError> LabelPattern::parse(std::string_view text) {
    // An empty pattern would admit only an unlabelled window, which no grant means.
    if (text.empty()) {
        return std::unexpected(PatternError::malformed);
    }
    LabelPattern pattern;
    pattern.text_ = std::string(text);
    return pattern;
}

bool LabelPattern::matches(std::string_view label) const {
    return glob_match(text_, label);
}

// Reads the constructor-string form "protocol://hostname[:port][/pathname][?search][#hash]".
// Left out of this reading: user information, named groups, regular-expression groups,
// modifiers and wildcards other than a leading "*." in the hostname, a "*" port and a
// trailing "*" in the pathname, and literals that the URL parser would rewrite
// (percent-encoding, dot segments); a pattern that uses them is refused as malformed.
// The components that the string leaves out follow the standard: any username and password.
// Deliberate deviation: a pattern without a port admits any port (the standard would admit
// only the default one); an explicit port admits only itself, and the scheme's default port
// given explicitly means no port. A missing or empty search or hash, and a missing, empty or
// "/" pathname, admit anything.
std::expected<UrlPattern, PatternError> UrlPattern::parse(std::string_view text) {
    // The URL parser would silently drop or reinterpret these; a pattern must mean what it
    // says, so they are refused instead.
    const bool altered_by_parser = std::ranges::any_of(text, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f || c == '\\';
    });
    const std::size_t scheme_end = text.find("://");
    if (altered_by_parser || scheme_end == std::string_view::npos ||
        !valid_scheme(text.substr(0, scheme_end))) {
        return std::unexpected(PatternError::malformed);
    }
    UrlPattern pattern;
    pattern.text_ = std::string(text);
    for (char c : text.substr(0, scheme_end)) {
        pattern.protocol_ += to_ascii_lower(c);
    }

    std::string_view rest = text.substr(scheme_end + 3);
    const std::size_t authority_end = std::min(rest.find_first_of("/?#"), rest.size());
    const std::string_view authority = rest.substr(0, authority_end);
    rest = rest.substr(authority_end);
    if (authority.find('@') != std::string_view::npos) {
        return std::unexpected(PatternError::malformed);
    }

    std::string_view host = authority;
    std::string_view port;
    if (authority.starts_with('[')) {
        const std::size_t host_end = authority.find(']');
        if (host_end == std::string_view::npos) {
            return std::unexpected(PatternError::malformed);
        }
        host = authority.substr(0, host_end + 1);
        const std::string_view after = authority.substr(host_end + 1);
        if (!after.empty() && !after.starts_with(':')) {
            return std::unexpected(PatternError::malformed);
        }
        port = after.empty() ? after : after.substr(1);
    } else if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.starts_with("*.")) {
        pattern.subdomains_ = true;
        host.remove_prefix(2);
    }
    if (host.empty() || host.find('*') != std::string_view::npos) {
        return std::unexpected(PatternError::malformed);
    }

    // A pattern that names no port admits every port of its host: the shell's own home-host
    // checks compare scheme and host only, and the grant follows them.
    if (port.empty()) {
        pattern.port_ = std::string(any);
    } else if (auto canonical = canonical_port(port, pattern.protocol_)) {
        pattern.port_ = std::move(*canonical);
    } else {
        return std::unexpected(canonical.error());
    }

    std::string_view hash;
    if (const std::size_t at = rest.find('#'); at != std::string_view::npos) {
        hash = rest.substr(at + 1);
        rest = rest.substr(0, at);
    }
    std::string_view search;
    if (const std::size_t at = rest.find('?'); at != std::string_view::npos) {
        search = rest.substr(at + 1);
        rest = rest.substr(0, at);
    }
    const std::string_view path = rest;

    // The literal parts, put back together behind the host, make one URL whose parse gives
    // the canonical host and shows that each literal is already in the parser's form, the
    // form of the URLs it is matched against.
    std::string probe = pattern.protocol_ + "://" + std::string(host);
    std::string_view path_literal;
    if (path.empty() || path == "/") {
        pattern.pathname_ = std::string(any);
        probe += '/';
    } else {
        path_literal = path.ends_with('*') ? path.substr(0, path.size() - 1) : path;
        if (!path_literal.starts_with('/') || has_pattern_syntax(path_literal)) {
            return std::unexpected(PatternError::malformed);
        }
        pattern.pathname_ = std::string(path);
        probe += path_literal;
    }
    for (auto [component, prefix, out] :
         {std::tuple{search, '?', &pattern.search_}, std::tuple{hash, '#', &pattern.hash_}}) {
        if (component.empty() || component == any) {
            *out = std::string(any);
        } else if (has_pattern_syntax(component)) {
            return std::unexpected(PatternError::malformed);
        } else {
            *out = std::string(component);
            probe += prefix;
            probe += component;
        }
    }

    const auto url = urlkit::parse(probe);
    if (!url || !url->has_host() || url->hostname().empty() ||
        (!path_literal.empty() && url->pathname() != path_literal) ||
        (pattern.search_ != any && url->query() != pattern.search_) ||
        (pattern.hash_ != any && url->fragment() != pattern.hash_)) {
        return std::unexpected(PatternError::malformed);
    }
    // Only a domain has subdomains.
    if (pattern.subdomains_ && url->host_kind() != urlkit::HostKind::domain) {
        return std::unexpected(PatternError::malformed);
    }
    pattern.hostname_ = url->hostname();
    return pattern;
}

bool UrlPattern::matches(const urlkit::Url& url) const {
    if (url.scheme() != protocol_ || !url.has_host()) {
        return false;
    }
    const std::string host = url.hostname();
    if (subdomains_) {
        // Any depth below the domain, never the domain itself.
        if (url.host_kind() != urlkit::HostKind::domain || host.size() <= hostname_.size() + 1 ||
            !host.ends_with(hostname_) || host[host.size() - hostname_.size() - 1] != '.') {
            return false;
        }
    } else if (host != hostname_) {
        return false;
    }
    if (port_ != any) {
        const auto port = url.port();
        if (port_.empty() ? port.has_value() : (!port || std::to_string(*port) != port_)) {
            return false;
        }
    }
    if (pathname_ != any) {
        const std::string path = url.pathname();
        if (pathname_.ends_with('*')) {
            if (!path.starts_with(std::string_view(pathname_).substr(0, pathname_.size() - 1))) {
                return false;
            }
        } else if (path != pathname_) {
            return false;
        }
    }
    if (search_ != any && url.query().value_or("") != search_) {
        return false;
    }
    if (hash_ != any && url.fragment().value_or("") != hash_) {
        return false;
    }
    return true;
}

bool admits(const CommandGrantTable& table, std::string_view command, const CallingPage& page,
            std::string_view window_label, std::string_view webview_label) {
    const auto it = table.find(command);
    if (it == table.end()) {
        return false;
    }
    const auto origin_agrees = [&page](const CallerOrigin& origin) {
        if (page.is_local) {
            return std::holds_alternative<LocalOrigin>(origin);
        }
        const auto* remote = std::get_if<RemoteOrigin>(&origin);
        return remote != nullptr && remote->pattern.matches(page.url);
    };
    const auto any_match = [](const std::vector<LabelPattern>& patterns, std::string_view label) {
        return std::ranges::any_of(patterns,
                                   [label](const LabelPattern& p) { return p.matches(label); });
    };
    return std::ranges::any_of(it->second, [&](const GrantedCall& entry) {
        return origin_agrees(entry.origin) && (any_match(entry.webview_patterns, webview_label) ||
                                               any_match(entry.window_patterns, window_label));
    });
}

std::string not_allowed_error(std::string_view command) {
    return "command `" + std::string(command) + "` not allowed by the access grant";
}

std::string not_found_error(std::string_view command) {
    return "command `" + std::string(command) + "` not found";
}

namespace {

using Catalogs = std::map<std::string, PermissionCatalog>;

// Walks permission references down to commands, collecting each command's table key.
class GrantResolver {
public:
    explicit GrantResolver(const Catalogs& catalogs) : catalogs_(catalogs) {}

    std::expected<void, GrantError> add(std::string_view reference, std::string_view own_catalog) {
        std::string_view catalog_name = own_catalog;
        std::string_view identifier = reference;
        if (const std::size_t colon = reference.rfind(':'); colon != std::string_view::npos) {
            catalog_name = reference.substr(0, colon);
            identifier = reference.substr(colon + 1);
        }
        const auto catalog = catalogs_.find(std::string(catalog_name));
        if (catalog == catalogs_.end()) {
            return std::unexpected(GrantError::unknown_permission);
        }
        if (const auto permission = catalog->second.permissions.find(identifier);
            permission != catalog->second.permissions.end()) {
            for (const std::string& command : permission->second.allowed_commands) {
                allowed.insert(table_key(catalog_name, command));
            }
            for (const std::string& command : permission->second.denied_commands) {
                denied.insert(table_key(catalog_name, command));
            }
            return {};
        }
        const PermissionGroup* group = nullptr;
        if (identifier == "default" && catalog->second.default_set) {
            group = &*catalog->second.default_set;
        } else if (const auto set = catalog->second.permission_sets.find(identifier);
                   set != catalog->second.permission_sets.end()) {
            group = &set->second;
        }
        if (group == nullptr) {
            return std::unexpected(GrantError::unknown_permission);
        }
        const std::string set_name = std::string(catalog_name) + ":" + std::string(identifier);
        if (!visiting_.insert(set_name).second) {
            return std::unexpected(GrantError::cyclic_set);
        }
        for (const std::string& member : group->permissions) {
            if (auto added = add(member, catalog_name); !added) {
                return added;
            }
        }
        visiting_.erase(set_name);
        return {};
    }

    std::set<std::string> allowed;
    std::set<std::string> denied;

private:
    static std::string table_key(std::string_view catalog, std::string_view command) {
        if (catalog == app_catalog_name) {
            return std::string(command);
        }
        constexpr std::string_view core_prefix = "core:";
        const std::string_view plugin =
            catalog.starts_with(core_prefix) ? catalog.substr(core_prefix.size()) : catalog;
        return "plugin:" + std::string(plugin) + "|" + std::string(command);
    }

    const Catalogs& catalogs_;
    std::set<std::string, std::less<>> visiting_;
};

template <class Pattern>
std::expected<std::vector<Pattern>, GrantError> parse_all(const std::vector<std::string>& texts,
                                                          GrantError on_failure) {
    std::vector<Pattern> out;
    out.reserve(texts.size());
    for (const std::string& text : texts) {
        auto pattern = Pattern::parse(text);
        if (!pattern) {
            return std::unexpected(on_failure);
        }
        out.push_back(std::move(*pattern));
    }
    return out;
}

}  // namespace

std::expected<ResolvedGrant, GrantError> resolve_grant(const AccessGrant& grant,
                                                       const Catalogs& catalogs) {
    GrantResolver resolver(catalogs);
    for (const std::string& permission : grant.permissions) {
        if (auto added = resolver.add(permission, app_catalog_name); !added) {
            return std::unexpected(added.error());
        }
    }
    const auto windows =
        parse_all<LabelPattern>(grant.window_patterns, GrantError::malformed_label_pattern);
    if (!windows) {
        return std::unexpected(windows.error());
    }
    const auto webviews =
        parse_all<LabelPattern>(grant.webview_patterns, GrantError::malformed_label_pattern);
    if (!webviews) {
        return std::unexpected(webviews.error());
    }
    const auto remotes =
        parse_all<UrlPattern>(grant.remote_patterns, GrantError::malformed_url_pattern);
    if (!remotes) {
        return std::unexpected(remotes.error());
    }

    // Every entry owns its patterns: local first when allowed, then one per remote pattern.
    std::vector<GrantedCall> entries;
    if (grant.allow_local) {
        entries.push_back({LocalOrigin{}, *windows, *webviews, std::nullopt});
    }
    for (const UrlPattern& remote : *remotes) {
        entries.push_back({RemoteOrigin{remote}, *windows, *webviews, std::nullopt});
    }

    ResolvedGrant resolved;
    for (const std::string& command : resolver.allowed) {
        resolved.granted.emplace(command, entries);
    }
    for (const std::string& command : resolver.denied) {
        resolved.denied.emplace(command, entries);
    }
    return resolved;
}

}  // namespace framework
