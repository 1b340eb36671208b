#pragma once
// Access control: permission catalogues, the resolved grant table, the pattern matchers and
// the admission of one command call.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "urlkit/url.hpp"

namespace framework {

struct CommandPermission {
    std::string identifier;
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
    std::optional<std::string> description;
    bool has_scope = false;
    std::optional<std::vector<std::string>> platforms;
    std::optional<std::uint64_t> version;
};

struct PermissionGroup {
    std::string identifier;
    std::string description;
    std::vector<std::string> permissions;  // members, in the order given
};

// Maps keyed by text order their keys by bytes.
struct PermissionCatalog {
    std::optional<PermissionGroup> default_set;
    std::map<std::string, CommandPermission, std::less<>> permissions;
    std::map<std::string, PermissionGroup, std::less<>> permission_sets;
    bool has_global_scope_schema = false;
};

enum class PatternError { malformed };

// A window or webview label glob: "*" matches any run of characters (the empty run too);
// every other character matches only itself.
class LabelPattern {
public:
    static std::expected<LabelPattern, PatternError> parse(std::string_view text);
    bool matches(std::string_view label) const;
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// The subset of URL patterns that a grant uses: a constructor string naming a scheme, a host
// (optionally "*." + domain) and optionally a port, a path, a search and a hash, all literal
// but for a "*" port and a trailing "*" in the path. A missing or empty search or hash is
// "*"; a missing, empty or "/" path is "*". A pattern that names no port admits every port of
// its host, and any user information is admitted, as the pattern names none.
class UrlPattern {
public:
    static std::expected<UrlPattern, PatternError> parse(std::string_view text);
    bool matches(const urlkit::Url& url) const;
    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::string protocol_;  // e.g. "https"
    std::string hostname_;  // literal host, or the domain after "*." when subdomains_
    bool subdomains_ = false;
    std::string port_;      // "" means the default port only, "*" any
    std::string pathname_;  // "*" for any path; otherwise a prefix pattern ending in "*" or exact
    std::string search_;    // "*" for any query; otherwise the exact query, without "?"
    std::string hash_;      // "*" for any fragment; otherwise the exact fragment, without "#"
};

struct LocalOrigin {
    bool operator==(const LocalOrigin&) const = default;
};
struct RemoteOrigin {
    UrlPattern pattern;
};
using CallerOrigin = std::variant<LocalOrigin, RemoteOrigin>;

struct GrantedCall {
    CallerOrigin origin;
    std::vector<LabelPattern> window_patterns;
    std::vector<LabelPattern> webview_patterns;
    std::optional<std::uint64_t> scope;
};

using CommandGrantTable = std::map<std::string, std::vector<GrantedCall>, std::less<>>;

// The page that makes a call: local when served from the framework's embedded-asset scheme.
struct CallingPage {
    bool is_local = false;
    urlkit::Url url;
};

// True when at least one entry of `command` admits the page in a window or webview of these
// labels; a name that is not in the table is never admitted.
bool admits(const CommandGrantTable& table, std::string_view command, const CallingPage& page,
            std::string_view window_label, std::string_view webview_label);

// The framework's wording of a refused call and of an admitted call that no handler takes.
std::string not_allowed_error(std::string_view command);
std::string not_found_error(std::string_view command);

// The catalogue of the application's own commands. Its commands are keyed by their bare
// names in a grant table; a core family's commands by "plugin:<family>|<command>".
inline constexpr std::string_view app_catalog_name = "__app-acl__";

// A grant as designed: which pages (local ones, remote ones by URL pattern) in which windows
// or webviews (by label pattern) may use which permissions. A permission is named by its
// catalogue, ":" and its identifier ("core:default", "core:window:allow-title"), or by its
// bare identifier for the application's own catalogue.
struct AccessGrant {
    bool allow_local = false;
    std::vector<std::string> remote_patterns;
    std::vector<std::string> window_patterns;
    std::vector<std::string> webview_patterns;
    std::vector<std::string> permissions;
};

// The grant resolved into tables: one list of entries per command that a granted permission
// allows (granted) or denies (denied).
struct ResolvedGrant {
    CommandGrantTable granted;
    CommandGrantTable denied;
};

enum class GrantError {
    unknown_permission,  // a permission or set that no catalogue holds
    cyclic_set,          // a permission set that contains itself
    malformed_label_pattern,
    malformed_url_pattern,
};

std::expected<ResolvedGrant, GrantError> resolve_grant(
    const AccessGrant& grant, const std::map<std::string, PermissionCatalog>& catalogs);

}  // namespace framework
