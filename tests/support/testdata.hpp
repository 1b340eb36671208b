#pragma once
// Where the public conformance data is: the folder SOLVANE_TESTDATA_DIR names when set, else
// ../shared/testdata beside the checkout. Tests read it from there and copy none of it.

#include <cstdlib>
#include <filesystem>

namespace solvane::testing {

inline std::filesystem::path testdata_dir() {
    if (const char* dir = std::getenv("SOLVANE_TESTDATA_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    return SOLVANE_DEFAULT_TESTDATA_DIR;
}

}  // namespace solvane::testing
