// Serialisation, origins and the URL API getters of a parsed URL record.

#include "urlkit/url.hpp"

#include <charconv>
#include <string>

namespace urlkit {
namespace {

void append_port(std::string& out, std::uint16_t port) {
    char digits[5];
    auto* const end = std::to_chars(digits, digits + 5, port).ptr;
    out.push_back(':');
    out.append(digits, end);
}

}  // namespace

// https://url.spec.whatwg.org/#default-port
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    if (scheme == "https" || scheme == "wss") {
        return 443;
    }
    if (scheme == "ftp") {
        return 21;
    }
    return std::nullopt;
}

// https://url.spec.whatwg.org/#is-special
bool Url::is_special() const {
    return scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" ||
           scheme_ == "ftp" || scheme_ == "file";
}

// The port, falling back to https://url.spec.whatwg.org/#default-port.
std::optional<std::uint16_t> Url::port_or_default() const {
    return port_ ? port_ : default_port(scheme_);
}

// https://url.spec.whatwg.org/#dom-url-host
std::string Url::host() const {
    std::string result = hostname();
    if (host_ && port_) {
        append_port(result, *port_);
    }
    return result;
}

// https://url.spec.whatwg.org/#url-path-serializer
std::string Url::pathname() const {
    if (opaque_path_) {
        return path_.empty() ? std::string{} : path_.front();
    }
    std::size_t size = 0;
    for (const auto& segment : path_) {
        size += segment.size() + 1;
    }
    std::string result;
    result.reserve(size);
    for (const auto& segment : path_) {
        result.push_back('/');
        result.append(segment);
    }
    return result;
}

// https://url.spec.whatwg.org/#dom-url-search: empty when the query is null or empty.
std::string Url::search() const {
    if (!query_ || query_->empty()) {
        return {};
    }
    return "?" + *query_;
}

// https://url.spec.whatwg.org/#dom-url-hash: empty when the fragment is null or empty.
std::string Url::hash() const {
    if (!fragment_ || fragment_->empty()) {
        return {};
    }
    return "#" + *fragment_;
}

// https://url.spec.whatwg.org/#concept-url-serializer
std::string Url::href(bool exclude_fragment) const {
    std::string output;
    std::size_t size = scheme_.size() + 3 + username_.size() + password_.size() + 2 +
                       (host_ ? host_->size() : 0) + 6 + (query_ ? query_->size() + 1 : 0) +
                       (fragment_ ? fragment_->size() + 1 : 0);
    for (const auto& segment : path_) {
        size += segment.size() + 1;
    }
    output.reserve(size + 2);
    output.append(scheme_);
    output.push_back(':');
    if (host_) {
        output.append("//");
        if (!username_.empty() || !password_.empty()) {
            output.append(username_);
            if (!password_.empty()) {
                output.push_back(':');
                output.append(password_);
            }
            output.push_back('@');
        }
        output.append(*host_);
        if (port_) {
            append_port(output, *port_);
        }
    }
    if (opaque_path_) {
        if (!path_.empty()) {
            output.append(path_.front());
        }
    } else {
        // Without a host, a path starting with an empty segment would read back as an authority.
        if (!host_ && path_.size() > 1 && path_.front().empty()) {
            output.append("/.");
        }
        for (const auto& segment : path_) {
            output.push_back('/');
            output.append(segment);
        }
    }
    if (query_) {
        output.push_back('?');
        output.append(*query_);
    }
    if (!exclude_fragment && fragment_) {
        output.push_back('#');
        output.append(*fragment_);
    }
    return output;
}

// https://url.spec.whatwg.org/#concept-url-origin, serialised by
// https://html.spec.whatwg.org/multipage/browsers.html#ascii-serialisation-of-an-origin.
// Deviations: blob URLs have no URL store here, so a blob URL's origin comes from its path alone;
// file URLs get an opaque origin (the standard leaves it to the implementation).
std::string Url::origin() const {
    if (scheme_ == "blob") {
        const auto path_url = parse(pathname());
        if (path_url && (path_url->scheme_ == "http" || path_url->scheme_ == "https")) {
            return path_url->origin();
        }
        return "null";
    }
    if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" ||
        scheme_ == "ftp") {
        std::string result = scheme_;
        result.append("://");
        result.append(host_.value_or(""));
        if (port_) {
            append_port(result, *port_);
        }
        return result;
    }
    return "null";
}

}  // namespace urlkit
