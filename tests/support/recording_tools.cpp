/*
 * Gives a test a private temporary folder in which the chosen program names are symlinks to one
 * Python script, and reads back the runs logged there as JSON lines. The object owns the folder
 * from make() until its destructor deletes it, log included, so runs must be read while it lives.
 */
#include "recording_tools.hpp"

#include <stdlib.h>

#include <fstream>
#include <thread>
#include <utility>

namespace solvane::testing {

namespace fs = std::filesystem;

std::optional<RecordingTools> RecordingTools::make(const std::vector<std::string>& programs) {
    std::string pattern = (fs::temp_directory_path() / "recording-tools-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::nullopt;
    }
    // Owned from here on, so that a link failing below still removes the folder on return.
    RecordingTools tools{fs::path(pattern)};
    const fs::path stand_in = fs::path(SOLVANE_SOURCE_DIR) / "tests/support/recording_tool.py";
    std::error_code failed;
    for (const auto& program : programs) {
        fs::create_symlink(stand_in, tools.folder_ / program, failed);
        if (failed) {
            return std::nullopt;
        }
    }
    return tools;
}

// The source is left with an empty path, which its destructor takes as nothing to delete.
RecordingTools::RecordingTools(RecordingTools&& other) noexcept
    : folder_(std::exchange(other.folder_, {})) {}

RecordingTools::~RecordingTools() {
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

// With "/usr/bin" this gives "<folder>:/usr/bin"; without a value no colon is added, since an
// empty PATH entry means the current directory.
std::string RecordingTools::path_before(const std::optional<std::string>& rest) const {
    return rest ? folder_.string() + ":" + *rest : folder_.string();
}

void RecordingTools::remove(const std::string& program) const {
    fs::remove(folder_ / program);
}

std::vector<nlohmann::json> RecordingTools::runs() const {
    std::vector<nlohmann::json> runs;
    std::ifstream in(log_file());
    // A line without its line feed is still being written.
    for (std::string line; std::getline(in, line) && !in.eof();) {
        if (!line.empty()) {
            // Parsing does not throw: a malformed line becomes a discarded value and still counts
            // as a run.
            runs.push_back(nlohmann::json::parse(line, nullptr, false));
        }
    }
    return runs;
}

std::vector<nlohmann::json> RecordingTools::wait_runs(std::size_t count,
                                                      std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto seen = runs();
    while (seen.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        seen = runs();
    }
    return seen;
}

}  // namespace solvane::testing
