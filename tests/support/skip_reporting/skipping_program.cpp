// A test program whose cases pass, skip with a reason, or fail as its arguments choose (through
// --gtest_filter); the skip reporting of the test entry point is checked against it.
#include <gtest/gtest.h>

TEST(Reporting, Passes) {
    SUCCEED();
}

TEST(Reporting, Skips) {
    GTEST_SKIP() << "needs a part\nthat is missing";
}

TEST(Reporting, Fails) {
    ADD_FAILURE() << "a failure";
}
