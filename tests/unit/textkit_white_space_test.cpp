// The White_Space table against ICU's property data, over every code point.

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "textkit/white_space.hpp"

namespace textkit {
namespace {

TEST(WhiteSpace, IsIcusWhiteSpacePropertyForEveryCodePoint) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        ASSERT_EQ(is_white_space(c), u_isUWhiteSpace(static_cast<UChar32>(c)) != 0)
            << "U+" << std::hex << static_cast<unsigned>(c);
    }
}

}  // namespace
}  // namespace textkit
