// The sign-out marker read from a real file: whatever the file holds, the reader gives 0 or the
// stamp that the file's text, trimmed of white space, writes in decimal.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "scratch_dir.hpp"
#include "signin/signout_marker.hpp"
#include "textkit/white_space.hpp"

namespace {

// Whether `text` writes `stamp`: an optional sign, then its digits, leading zeros allowed.
bool writes_stamp(std::string_view text, std::int64_t stamp) {
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) {
        text.remove_prefix(1);
    }
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
    std::string digits = std::to_string(stamp);
    if (stamp < 0) {
        digits.erase(0, 1);
    }
    return negative == (stamp < 0) && text == digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const auto& dir = solvane::fuzzing::scratch_dir("marker-fuzz");
    std::ofstream(dir / "signed-out-at", std::ios::binary | std::ios::trunc) << content;
    const std::int64_t stamp = solvane::signin::read_signed_out_at(dir);
    if (stamp != 0 && !writes_stamp(textkit::trim_white_space(content), stamp)) {
        std::abort();
    }
    return 0;
}
