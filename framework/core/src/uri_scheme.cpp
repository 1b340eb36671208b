#include "framework/uri_scheme.hpp"

#include "textkit/ascii.hpp"

namespace framework {

std::string SchemeRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (textkit::equals_ignoring_ascii_case(key, name)) {
            return value;
        }
    }
    return {};
}

}  // namespace framework
