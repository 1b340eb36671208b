// The own folder on Windows under wine: its file steps, and that what it holds stays put.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/own_folder.hpp"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps Windows from translating line ends, so the comparisons see the exact bytes. A
// file that cannot be opened reads as an empty string.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The span borrows the text's memory, so the text must outlive it; the string literals passed here
// do.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class WindowsOwnFolder : public ::testing::Test {
protected:
    void SetUp() override {
        auto temp = temp_folder();
        ASSERT_TRUE(temp) << temp.error().describe();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test gets a folder named after itself, and whatever an aborted run left there is
        // cleared first.
        base_ = *temp / (std::string("solvane-own-") + info->name());
        fs::remove_all(base_);
        // Neither "a" nor "own" exists at this point, so the call has to make the parent as well.
        auto folder = OwnFolder::open_or_create(base_ / "a" / "own");
        ASSERT_TRUE(folder) << folder.error().describe();
        folder_.emplace(std::move(*folder));
    }
    void TearDown() override {
        // The folder is let go before its tree is deleted, because a held folder resists changes
        // made through its path.
        folder_.reset();
        fs::remove_all(base_);
    }

    fs::path base_;
    std::optional<OwnFolder> folder_;
};

TEST_F(WindowsOwnFolder, MakesWritesAndHoldsItsFiles) {
    EXPECT_EQ(folder_->path(), base_ / "a" / "own");
    EXPECT_TRUE(is_own_directory(folder_->path()));
    ASSERT_TRUE(folder_->create_empty_file("Setup.exe"));
    ASSERT_TRUE(folder_->append_to_file("Setup.exe", bytes_of("ABC")));
    ASSERT_TRUE(folder_->append_to_file("Setup.exe", bytes_of("DE")));
    EXPECT_EQ(read_text(folder_->path() / "Setup.exe"), "ABCDE");
    // Creating a name that already exists empties the file: its five bytes become none.
    ASSERT_TRUE(folder_->create_empty_file("Setup.exe"));
    EXPECT_EQ(read_text(folder_->path() / "Setup.exe"), "");

    EXPECT_FALSE(folder_->append_to_file("missing", bytes_of("x")));
    EXPECT_FALSE(fs::exists(folder_->path() / "missing")) << "an append never creates a file";
    // A name must be one plain component: empty names, the parent folder and both kinds of
    // separator are refused.
    for (const char* name : {"", "..", "..\\outside", "a/b"}) {
        EXPECT_FALSE(folder_->create_empty_file(name)) << name;
    }
    fs::create_directory(folder_->path() / "dir");
    EXPECT_FALSE(folder_->hold_file("dir"));
}

TEST_F(WindowsOwnFolder, NeitherTheFolderNorAHeldFileCanBeReplacedWhileHeld) {
    ASSERT_TRUE(folder_->create_empty_file("Setup.exe"));
    ASSERT_TRUE(folder_->append_to_file("Setup.exe", bytes_of("ABC")));
    auto held = folder_->hold_file("Setup.exe");
    ASSERT_TRUE(held) << held.error().describe();
    EXPECT_EQ(held->size(), 3u);
    EXPECT_EQ(held->path(), folder_->path() / "Setup.exe");

    // The temporary stream closes at the end of this statement, so an open source file cannot be
    // why the rename fails.
    std::ofstream(base_ / "other.exe") << "other";
    std::error_code failure;
    fs::rename(base_ / "other.exe", held->path(), failure);
    EXPECT_TRUE(failure) << "a held file was replaced";
    // The call sets the error code anew, so the first failure does not carry over into this check.
    fs::rename(folder_->path(), base_ / "moved", failure);
    EXPECT_TRUE(failure) << "a held folder was renamed";
    EXPECT_FALSE(folder_->append_to_file("Setup.exe", bytes_of("D"))) << "a held file was written";
    EXPECT_TRUE(held->unchanged());
    EXPECT_TRUE(held->still_at_path());
}

}  // namespace
}  // namespace solvane::platform
