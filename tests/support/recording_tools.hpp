#pragma once
// Recording stand-ins for the programs the shell starts by name (which, spd-say): a folder to
// put first on PATH, and the runs the stand-ins logged.

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace solvane::testing {

// Each run as logged: {"program", "args": [...], "streams": [stdin, stdout, stderr targets]}.
class RecordingTools {
public:
    // A fresh folder with one stand-in for each of `programs`; nullopt when it cannot be made.
    static std::optional<RecordingTools> make(const std::vector<std::string>& programs);

    RecordingTools(RecordingTools&& other) noexcept;
    RecordingTools& operator=(RecordingTools&&) = delete;
    RecordingTools(const RecordingTools&) = delete;
    ~RecordingTools();

    const std::filesystem::path& folder() const { return folder_; }
    // The environment variable that tells the stand-ins where to log, and its value.
    static constexpr const char* log_variable = "SOLVANE_TEST_TOOL_LOG";
    std::string log_file() const { return (folder_ / "runs.jsonl").string(); }
    // The folder before `rest` (a PATH value; none leaves only the folder).
    std::string path_before(const std::optional<std::string>& rest) const;

    void remove(const std::string& program) const;
    std::vector<nlohmann::json> runs() const;
    // The runs once there are at least `count` (bounded wait), or as many as came.
    std::vector<nlohmann::json> wait_runs(
        std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    explicit RecordingTools(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::filesystem::path folder_;
};

}  // namespace solvane::testing
