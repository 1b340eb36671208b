// The file services' promises, the same for every form: built into the Linux unit tests and
// into the Windows tests run under wine.

#include "files_contract.hpp"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files.hpp"

namespace solvane::platform::contract {
namespace {

namespace fs = std::filesystem;

using PrivateDirectory = PrivateFolderTest;
using ExclusiveCreate = PrivateFolderTest;
using NoFollowWrite = PrivateFolderTest;
using RegularFileRead = PrivateFolderTest;
using JudgedRemoval = PrivateFolderTest;

TEST(TemporaryFolder, IsAnExistingFolder) {
    auto folder = temp_folder();
    ASSERT_TRUE(folder) << folder.error().describe();
    EXPECT_TRUE(fs::is_directory(*folder));
    EXPECT_EQ(*folder, temp_folder_location());
}

TEST_F(PrivateDirectory, IsOwnAndIsUsedAgain) {
    EXPECT_TRUE(is_own_directory(dir_));
    EXPECT_TRUE(create_private_directory(dir_)) << "an own existing folder is used";
    EXPECT_TRUE(create_private_directory(dir_ / "a" / "b")) << "missing parents are made";
    EXPECT_TRUE(is_own_directory(dir_ / "a" / "b"));
    ASSERT_TRUE(write_no_follow(dir_ / "file", ""));
    EXPECT_FALSE(is_own_directory(dir_ / "file"));
    EXPECT_FALSE(is_own_directory(dir_ / "missing"));
    EXPECT_FALSE(create_private_directory(dir_ / "file" / "below")) << "a file is no parent";
}

TEST_F(ExclusiveCreate, MakesTheFileOnlyWhenNothingHasItsName) {
    const auto path = dir_ / "device.lock";
    ASSERT_TRUE(create_exclusive(path, "42\n"));
    EXPECT_EQ(read_regular_file(path, 64).value_or(""), "42\n");
    const auto again = create_exclusive(path, "43\n");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, std::errc::file_exists) << again.error().describe();
    EXPECT_EQ(read_regular_file(path, 64).value_or(""), "42\n") << "the holder's file is untouched";

    fs::create_directory(dir_ / "folder");
    const auto on_folder = create_exclusive(dir_ / "folder", "");
    ASSERT_FALSE(on_folder);
    EXPECT_EQ(on_folder.error().code, std::errc::file_exists) << "a folder of that name exists";

    const auto without_parent = create_exclusive(dir_ / "missing" / "file", "");
    ASSERT_FALSE(without_parent);
    EXPECT_NE(without_parent.error().code, std::errc::file_exists);
}

TEST_F(ExclusiveCreate, ADanglingLinkCountsAsAnExistingName) {
    const auto dangling = dir_ / "dangling";
    if (!make_symbolic_link(dangling, dir_ / "missing")) {
        GTEST_SKIP() << "this system makes no symbolic links here";
    }
    const auto created = create_exclusive(dangling, "3\n");
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().code, std::errc::file_exists);
    EXPECT_FALSE(fs::exists(dir_ / "missing")) << "the link's target is not made";
}

TEST_F(NoFollowWrite, ReplacesTheWholeContent) {
    const auto path = dir_ / "signed-out-at";
    ASSERT_TRUE(write_no_follow(path, "a longer first text\n"));
    ASSERT_TRUE(write_no_follow(path, "7\n"));
    EXPECT_EQ(read_regular_file(path, 64).value_or(""), "7\n");
}

TEST_F(NoFollowWrite, RefusesALinkAndLeavesItsTargetAlone) {
    const auto kept = dir_ / "kept";
    ASSERT_TRUE(write_no_follow(kept, "kept"));
    struct Case {
        const char* what;
        fs::path target;
    };
    const Case cases[] = {
        {"a link to a file", kept},
        {"a link to nothing", dir_ / "missing"},
    };
    int index = 0;
    for (const auto& c : cases) {
        const auto link = dir_ / ("link" + std::to_string(index++));
        if (!make_symbolic_link(link, c.target)) {
            GTEST_SKIP() << "this system makes no symbolic links here";
        }
        EXPECT_FALSE(write_no_follow(link, "redirected")) << c.what;
        const auto created = create_exclusive(link, "x");
        ASSERT_FALSE(created) << c.what;
        EXPECT_EQ(created.error().code, std::errc::file_exists) << c.what;
    }
    EXPECT_EQ(read_regular_file(kept, 64).value_or(""), "kept");
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(RegularFileRead, ReadsOnlyASmallRegularFile) {
    const auto path = dir_ / "signed-out-at";
    ASSERT_TRUE(write_no_follow(path, std::string(64, '7')));
    EXPECT_EQ(read_regular_file(path, 64).value_or(""), std::string(64, '7'));
    const auto too_large = read_regular_file(path, 63);
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error().code, std::errc::file_too_large);
    fs::create_directory(dir_ / "folder");
    EXPECT_FALSE(read_regular_file(dir_ / "folder", 64)) << "a folder is no regular file";
    EXPECT_FALSE(read_regular_file(dir_ / "missing", 64));
}

TEST_F(RegularFileRead, RefusesALinkInsteadOfFollowingIt) {
    const auto target = dir_ / "target";
    ASSERT_TRUE(write_no_follow(target, "secret"));
    const auto link = dir_ / "link";
    if (!make_symbolic_link(link, target)) {
        GTEST_SKIP() << "this system makes no symbolic links here";
    }
    EXPECT_FALSE(read_regular_file(link, 64));
}

TEST_F(JudgedRemoval, RemovesAFileOnlyWhileItIsTheJudgedOne) {
    const auto path = dir_ / "device.lock";
    const auto made = create_exclusive(path, "old\n");
    ASSERT_TRUE(made && *made);
    const auto judged = file_identity(path);
    ASSERT_TRUE(judged) << judged.error().describe();
    EXPECT_EQ(**made, *judged) << "the identity of the file made is the one a look gives";
    EXPECT_EQ(judged->modified, modification_time(path));

    // Replaced by another file since it was judged: that one stays.
    fs::remove(path);
    ASSERT_TRUE(create_exclusive(path, "newer\n"));
    EXPECT_NE(file_identity(path), judged);
    EXPECT_EQ(remove_if_same(path, *judged), Removal::other_file);
    EXPECT_EQ(read_regular_file(path, 64).value_or(""), "newer\n") << "another holder's file stays";

    const auto current = file_identity(path);
    ASSERT_TRUE(current);
    EXPECT_EQ(remove_if_same(path, *current), Removal::done);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(remove_if_same(path, *current), Removal::missing);
    EXPECT_TRUE(fs::is_empty(dir_)) << "nothing is left in the folder";
}

TEST_F(JudgedRemoval, ANameWithNothingBehindItHasNoIdentityOrTime) {
    EXPECT_FALSE(file_identity(dir_ / "missing"));
    EXPECT_FALSE(modification_time(dir_ / "missing"));
}

}  // namespace
}  // namespace solvane::platform::contract
