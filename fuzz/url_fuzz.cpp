// The URL parser: a parsed URL serialises to a text that parses again to the same URL and the
// same text, alone and against a base.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "urlkit/url.hpp"

namespace {

void check_round_trip(const urlkit::Url& url) {
    const std::string text = url.href();
    const auto again = urlkit::parse(text);
    if (!again || again->href() != text || *again != url) {
        std::abort();
    }
    (void)url.origin();
    (void)url.host();
    (void)url.pathname();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto url = urlkit::parse(input)) {
        check_round_trip(*url);
    }
    static const auto base = urlkit::parse("https://home.example:8443/app/solvane?x=1#f");
    if (const auto url = urlkit::parse(input, *base)) {
        check_round_trip(*url);
    }
    return 0;
}
