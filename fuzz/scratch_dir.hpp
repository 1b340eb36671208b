#pragma once
// A private folder of the fuzzing process for targets that read real files; removed when the
// process ends normally.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files.hpp"
#include "platform/process.hpp"

namespace solvane::fuzzing {

// One folder per process; the first call names and makes it.
inline const std::filesystem::path& scratch_dir(std::string_view name) {
    static const std::filesystem::path dir = [name] {
        auto path =
            std::filesystem::temp_directory_path() /
            ("solvane-" + std::string(name) + "-" + std::to_string(platform::current_process_id()));
        if (!platform::create_private_directory(path)) {
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch_dir({}), ignored);
        });
        return path;
    }();
    return dir;
}

}  // namespace solvane::fuzzing
