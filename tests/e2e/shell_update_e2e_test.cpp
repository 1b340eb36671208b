// The installer hand-over from a page in the real webview: the panel announces a signed
// AppImage, sends it in pieces while listening to the progress events, asks for it to be
// installed, and the shell starts it and exits with code 0 shortly after.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "installer_fixtures.hpp"
#include "shell_harness.hpp"

namespace solvane::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string progress(std::uint64_t received, std::uint64_t total, int percent) {
    return R"({"received":)" + std::to_string(received) + R"(,"total":)" + std::to_string(total) +
           R"(,"percent":)" + std::to_string(percent) + "}";
}

// The installer is sent in pieces of 3072 bytes (4096 base64 characters), sixteen of them:
// the progress after each, halves rounded away from zero.
constexpr std::uint64_t installer_size = std::uint64_t{16} * 3072;
constexpr int percent_after_piece[16] = {6,  13, 19, 25, 31, 38, 44, 50,
                                         56, 63, 69, 75, 81, 88, 94, 100};

using ShellUpdate = ShellE2eTest;

TEST_F(ShellUpdate, APageHandsOverASignedAppImageThatStartsAndTheShellExits) {
    const fs::path folder =
        fs::temp_directory_path() / ("solvane-e2e-update-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path fixture = folder / "fixture.AppImage";
    ASSERT_TRUE(make_appimage(fixture, publisher_signer(), installer_size));
    const std::string bytes = read_file(fixture);
    ASSERT_EQ(bytes.size(), installer_size);
    server_->script({.method = "GET",
                     .path = "/fixture/installer.b64",
                     .body = base64(bytes),
                     .headers = {{"Content-Type", "text/plain"}}});

    const fs::path ran_file = folder / "ran.txt";
    auto run = ShellRun::start(
        {"https://localhost/pages/shell_update.html?size=" + std::to_string(bytes.size())},
        {{"TMPDIR", folder.string()}, {"SOLVANE_FIXTURE_RAN_FILE", ran_file.string()}});
    ASSERT_TRUE(run);

    const auto update = report("update", *run);
    ASSERT_TRUE(update);
    const fs::path downloaded = folder / "ormel-update" / "Shell.AppImage";
    EXPECT_EQ((*update)["begin"], (json{{"ok", downloaded.string()}}));
    const auto& chunks = (*update)["chunks"];
    const auto& events = (*update)["events"];
    const std::size_t pieces = std::size(percent_after_piece);
    ASSERT_EQ(chunks.size(), pieces + 1);
    ASSERT_EQ(events.size(), pieces + 1) << events.dump();
    for (std::size_t i = 0; i < pieces; ++i) {
        const std::uint64_t received = (i + 1) * 3072;
        EXPECT_EQ(chunks[i], (json{{"ok", received}})) << i;
        EXPECT_EQ(events[i], progress(received, installer_size, percent_after_piece[i])) << i;
    }
    // A piece of white space only still counts as a chunk: same count, one more event.
    EXPECT_EQ(chunks[pieces], (json{{"ok", installer_size}}));
    EXPECT_EQ(events[pieces], progress(installer_size, installer_size, 100));

    const auto install = report("install", *run);
    const auto reported = std::chrono::steady_clock::now();
    ASSERT_TRUE(install);
    EXPECT_EQ((*install)["install"], (json{{"ok", downloaded.string()}}));
    EXPECT_EQ((*install)["again"], (json{{"ok", downloaded.string()}}));

    const auto status = run->wait_for_exit(15000);
    const auto exited = std::chrono::steady_clock::now();
    ASSERT_TRUE(status) << "the shell did not exit; it wrote:\n" << run->log();
    EXPECT_EQ(*status, 0);
    // It waits after the install before it exits (the report itself came in after the reply).
    EXPECT_GE(exited - reported, 300ms);

    EXPECT_EQ(read_file(downloaded), bytes);
    struct stat status_of_file {};
    ASSERT_EQ(::stat(downloaded.c_str(), &status_of_file), 0);
    EXPECT_EQ(status_of_file.st_mode & 0777, 0744u) << "executable by its owner only";
    // Both installs started the installer.
    for (int i = 0; i < 100 && read_file(ran_file).size() < std::size_t{2} * 21; ++i) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(read_file(ran_file), "ran with 0 arguments\nran with 0 arguments\n");
    fs::remove_all(folder);
}

}  // namespace
}  // namespace solvane::testing
