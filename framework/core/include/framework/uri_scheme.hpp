#pragma once
// An application's own custom URI scheme, answered synchronously on the UI thread. The scheme
// is registered as secure and CORS-enabled, like the framework's own two.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace framework {

struct SchemeRequest {
    std::string method;
    std::string uri;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::uint8_t> body;

    // The first header of that name (compared without regard to case), or "".
    std::string header(std::string_view name) const;
};

struct SchemeResponse {
    int status = 200;
    std::string content_type = "application/octet-stream";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

using SchemeHandler = std::function<SchemeResponse(const SchemeRequest&)>;

struct UriScheme {
    std::string name;
    SchemeHandler handler;
};

}  // namespace framework
