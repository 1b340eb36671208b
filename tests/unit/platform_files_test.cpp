// The temporary folder and the program's own executable.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "env_override.hpp"
#include "platform/executable.hpp"
#include "platform/files.hpp"
#include "platform/user_folders.hpp"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;

using test_support::EnvOverride;

TEST(TempFolder, IsTmpdirWhenSet) {
    auto dir = fs::current_path();
    EnvOverride tmpdir("TMPDIR", dir.c_str());
    auto folder = temp_folder();
    ASSERT_TRUE(folder) << folder.error().text;
    EXPECT_EQ(*folder, dir);
}

TEST(TempFolder, IsTheSystemDefaultWithoutTmpdir) {
    EnvOverride tmpdir("TMPDIR", nullptr);
    auto folder = temp_folder();
    ASSERT_TRUE(folder) << folder.error().text;
    EXPECT_EQ(*folder, fs::path("/tmp"));
}

TEST(TempFolder, AnEmptyTmpdirCountsAsUnset) {
    EnvOverride tmpdir("TMPDIR", "");
    auto folder = temp_folder();
    ASSERT_TRUE(folder) << folder.error().text;
    EXPECT_EQ(*folder, fs::path("/tmp"));
}

TEST(TempFolder, OnlyTmpdirIsConsulted) {
    EnvOverride tmpdir("TMPDIR", nullptr);
    for (const char* name : {"TMP", "TEMP", "TEMPDIR"}) {
        EnvOverride other(name, "/nonexistent/solvane-tmp");
        auto folder = temp_folder();
        ASSERT_TRUE(folder) << name << ": " << folder.error().text;
        EXPECT_EQ(*folder, fs::path("/tmp")) << name;
    }
}

TEST(TempFolder, ATmpdirThatIsNoFolderFailsWithTheSystemsText) {
    const std::string this_binary = fs::read_symlink("/proc/self/exe").string();
    struct Case {
        const char* what;
        std::string tmpdir;
        std::errc error;
    };
    const Case cases[] = {
        {"missing", "/nonexistent/solvane-tmp", std::errc::no_such_file_or_directory},
        {"a plain file", this_binary, std::errc::not_a_directory},
    };
    for (const auto& c : cases) {
        EnvOverride tmpdir("TMPDIR", c.tmpdir.c_str());
        auto folder = temp_folder();
        ASSERT_FALSE(folder) << c.what;
        EXPECT_EQ(folder.error().text, std::make_error_code(c.error).message()) << c.what;
    }
}

TEST(UserFolder, FollowsTheBaseDirectoryRules) {
    struct Case {
        const char* what;
        UserFolder folder;
        const char* variable;
        const char* value;
        const char* expected;  // nullptr: no such folder
    };
    const Case cases[] = {
        {"data from its variable", UserFolder::data, "XDG_DATA_HOME", "/d", "/d"},
        {"data under home", UserFolder::data, "XDG_DATA_HOME", nullptr, "/h/.local/share"},
        {"a relative variable is ignored", UserFolder::config, "XDG_CONFIG_HOME", "rel",
         "/h/.config"},
        {"an empty variable is ignored", UserFolder::cache, "XDG_CACHE_HOME", "", "/h/.cache"},
        {"runtime from its variable", UserFolder::runtime, "XDG_RUNTIME_DIR", "/run/u", "/run/u"},
        {"no runtime folder", UserFolder::runtime, "XDG_RUNTIME_DIR", nullptr, nullptr},
        {"home", UserFolder::home, "XDG_DATA_HOME", "/d", "/h"},
    };
    EnvOverride home("HOME", "/h");
    for (const auto& c : cases) {
        EnvOverride variable(c.variable, c.value);
        const auto folder = user_folder(c.folder);
        if (c.expected == nullptr) {
            EXPECT_FALSE(folder) << c.what;
        } else {
            ASSERT_TRUE(folder) << c.what << ": " << folder.error().text;
            EXPECT_EQ(*folder, fs::path(c.expected)) << c.what;
        }
    }
}

class FileWrites : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("platform-files-" + std::to_string(current_process_id()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        ASSERT_FALSE(create_private_directory(dir_));
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(FileWrites, ThePrivateDirectoryIsTheOwnersOnly) {
    EXPECT_TRUE(is_own_directory(dir_));
    EXPECT_EQ(fs::status(dir_).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(create_private_directory(dir_)) << "an own existing folder is used";
}

TEST_F(FileWrites, AnExclusiveCreateFailsOnAnyExistingName) {
    const auto file = dir_ / "lock";
    ASSERT_FALSE(create_exclusive(file, "1\n"));
    EXPECT_EQ(read_regular_file(file, 64).value_or(""), "1\n");
    EXPECT_EQ(create_exclusive(file, "2\n"), std::errc::file_exists);
    const auto dangling = dir_ / "dangling";
    fs::create_symlink(dir_ / "missing", dangling);
    EXPECT_EQ(create_exclusive(dangling, "3\n"), std::errc::file_exists);
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(FileWrites, ANoFollowWriteReplacesAFileAndRefusesALink) {
    const auto file = dir_ / "marker";
    ASSERT_FALSE(write_no_follow(file, "a longer first text"));
    ASSERT_FALSE(write_no_follow(file, "short"));
    EXPECT_EQ(read_regular_file(file, 64).value_or(""), "short");
    const auto target = dir_ / "target";
    const auto link = dir_ / "link";
    fs::create_symlink(target, link);
    EXPECT_TRUE(write_no_follow(link, "redirected"));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(read_regular_file(dir_ / "missing", 64));
}

TEST_F(FileWrites, AFileIsRemovedOnlyWhileItIsTheJudgedOne) {
    const auto file = dir_ / "lock";
    FileIdentity made;
    ASSERT_FALSE(create_exclusive(file, "old\n", &made));
    const auto judged = file_identity(file);
    ASSERT_TRUE(judged);
    EXPECT_EQ(made, *judged) << "the identity of the file made is the one a look gives";
    EXPECT_EQ(judged->modified, modification_time(file));

    // Replaced by another file since it was judged: that one stays.
    fs::remove(file);
    ASSERT_FALSE(create_exclusive(file, "newer\n"));
    EXPECT_NE(file_identity(file), judged);
    EXPECT_EQ(remove_if_same(file, *judged), Removal::other_file);
    EXPECT_EQ(read_regular_file(file, 64).value_or(""), "newer\n");

    const auto current = file_identity(file);
    ASSERT_TRUE(current);
    EXPECT_EQ(remove_if_same(file, *current), Removal::done);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(remove_if_same(file, *current), Removal::missing);
    EXPECT_TRUE(fs::is_empty(dir_)) << "nothing is left in the folder";
}

TEST(OwnExecutable, IsThisTestBinary) {
    auto path = own_executable_path();
    ASSERT_TRUE(path) << path.error().text;
    EXPECT_TRUE(path->is_absolute());
    EXPECT_EQ(path->filename(), "platform_files_test");
    EXPECT_TRUE(fs::equivalent(*path, fs::path("/proc/self/exe")));
}

}  // namespace
}  // namespace solvane::platform
