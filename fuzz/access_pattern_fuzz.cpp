// The access grant's patterns. Input: a pattern, a line feed, a subject. The window-label glob
// agrees with a plain reading of its rule; a URL pattern that reads is read the same way twice
// and keeps its text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "framework/acl.hpp"
#include "urlkit/url.hpp"

namespace {

// "*" matches any run of characters, everything else itself: the longest-common-prefix table
// over pattern and label.
bool reference_glob(std::string_view pattern, std::string_view label) {
    std::vector<bool> row(label.size() + 1, false);  // row[j]: pattern[0, i) matches label[0, j)
    row[0] = true;
    for (const char p : pattern) {
        std::vector<bool> next(label.size() + 1, false);
        for (std::size_t j = 0; j <= label.size(); ++j) {
            if (p == '*') {
                next[j] = row[j] || (j > 0 && next[j - 1]);
            } else {
                next[j] = j > 0 && row[j - 1] && label[j - 1] == p;
            }
        }
        row = std::move(next);
    }
    return row[label.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\n');
    const std::string_view pattern = input.substr(0, split);
    const std::string_view subject =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    if (pattern.size() > 256 || subject.size() > 256) {
        return 0;  // the reference is quadratic; longer labels say nothing new
    }

    if (const auto label = framework::LabelPattern::parse(pattern)) {
        if (label->text() != pattern ||
            label->matches(subject) != reference_glob(pattern, subject)) {
            std::abort();
        }
    }

    const auto url_pattern = framework::UrlPattern::parse(pattern);
    const auto second = framework::UrlPattern::parse(pattern);
    if (url_pattern.has_value() != second.has_value()) {
        std::abort();
    }
    if (url_pattern) {
        if (url_pattern->text() != pattern) {
            std::abort();
        }
        if (const auto url = urlkit::parse(subject)) {
            if (url_pattern->matches(*url) != second->matches(*url)) {
                std::abort();
            }
        }
    }
    return 0;
}
