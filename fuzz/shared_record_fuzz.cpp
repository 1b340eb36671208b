// The stored sign-in record reader: whatever it accepts is a valid record, that record written
// and read again is the same record, and the accepted text with anything but white space after
// it is refused.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "signin/shared_record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace solvane::signin;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto record = shared_record_from_json(text);
    if (!record) {
        return 0;
    }
    if (record->v() != SharedRecord::format_version || !is_valid_user_id(record->user_id()) ||
        !is_valid_refresh_token(record->refresh_token())) {
        std::abort();
    }
    const auto again = shared_record_from_json(record->to_json());
    if (!again || *again != *record) {
        std::abort();
    }
    if (shared_record_from_json(std::string(text) + "x")) {
        std::abort();
    }
    return 0;
}
