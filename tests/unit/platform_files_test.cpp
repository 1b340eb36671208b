// The temporary folder, the user's folders and the program's own executable by Linux's
// rules; the files' contract that every form shares is in tests/contract/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "env_override.hpp"
#include "files_contract.hpp"
#include "platform/executable.hpp"
#include "platform/files.hpp"
#include "platform/user_folders.hpp"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;

using test_support::EnvOverride;

TEST(TempFolder, IsTmpdirWhenSet) {
    auto dir = fs::current_path();
    // The current folder is used because it surely exists; a TMPDIR that names no folder is an
    // error, as a later test shows.
    EnvOverride tmpdir("TMPDIR", dir.c_str());
    auto folder = temp_folder();
    ASSERT_TRUE(folder) << folder.error().describe();
    EXPECT_EQ(*folder, dir);
}

TEST(TempFolder, IsTheSystemDefaultWithoutTmpdir) {
    // Null means the variable is not set at all, as opposed to the empty value in the next test.
    EnvOverride tmpdir("TMPDIR", nullptr);
    auto folder = temp_folder();
    ASSERT_TRUE(folder) << folder.error().describe();
    EXPECT_EQ(*folder, fs::path("/tmp"));
}

TEST(TempFolder, AnEmptyTmpdirCountsAsUnset) {
    EnvOverride tmpdir("TMPDIR", "");
    auto folder = temp_folder();
    ASSERT_TRUE(folder) << folder.error().describe();
    EXPECT_EQ(*folder, fs::path("/tmp"));
}

TEST(TempFolder, OnlyTmpdirIsConsulted) {
    // Kept unset around the whole loop; a set TMPDIR would answer first and the other names would
    // prove nothing.
    EnvOverride tmpdir("TMPDIR", nullptr);
    for (const char* name : {"TMP", "TEMP", "TEMPDIR"}) {
        // The folder does not exist, so consulting this variable would give either an error or
        // another path than /tmp. The standard library's temp_directory_path() does look at these
        // names, so temp_folder() cannot simply pass its answer on.
        EnvOverride other(name, "/nonexistent/solvane-tmp");
        auto folder = temp_folder();
        ASSERT_TRUE(folder) << name << ": " << folder.error().describe();
        EXPECT_EQ(*folder, fs::path("/tmp")) << name;
    }
}

TEST(TempFolder, ATmpdirThatIsNoFolderFailsWithTheSystemsText) {
    // The running test binary is a plain file that is sure to exist. The link is resolved first,
    // so TMPDIR holds the file's real path.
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
        // The expected words are taken from the error code and not spelled out, so they follow the
        // C library's own text.
        EXPECT_EQ(folder.error().text(), std::make_error_code(c.error).message()) << c.what;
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
    // Each row sets one variable while HOME stays /h. Relative and empty values fall back to the
    // folder under home, just as an unset one does. The runtime folder has no such fallback, so
    // without its variable there is none. The last row sets XDG_DATA_HOME to show that the home
    // folder does not depend on it.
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
        // A null expectation has to be handled first, as building a path from a null pointer is
        // undefined.
        if (c.expected == nullptr) {
            EXPECT_FALSE(folder) << c.what;
        } else {
            ASSERT_TRUE(folder) << c.what << ": " << folder.error().describe();
            EXPECT_EQ(*folder, fs::path(c.expected)) << c.what;
        }
    }
}

}  // namespace

// Links as the contract tests make them.
bool contract::make_symbolic_link(const std::filesystem::path& link,
                                  const std::filesystem::path& target) {
    std::error_code failure;
    // The standard call takes the target first and the link second, the reverse of this function's
    // parameters. With the error code overload a failure becomes the false return instead of an
    // exception.
    std::filesystem::create_symlink(target, link, failure);
    return !failure;
}

namespace {

using PrivateDirectoryOnLinux = contract::PrivateFolderTest;

TEST_F(PrivateDirectoryOnLinux, IsForItsOwnerOnly) {
    // The mask leaves the nine permission bits, and the comparison is exact: a bit for group or
    // others fails it, and so does a missing one for the owner.
    EXPECT_EQ(fs::status(dir_).permissions() & fs::perms::all, fs::perms::owner_all);
}

// A failure carries the system's code, and its description names the step that failed.
TEST_F(PrivateDirectoryOnLinux, AFailureNamesItsStepBeforeTheSystemsWords) {
    // Never created. The creating and writing steps use it as a parent folder, because with
    // `missing` itself as the file the exclusive create could succeed.
    const auto missing = dir_ / "missing";
    struct Case {
        const char* what;
        std::optional<SystemError> failure;
        std::string described;
    };
    // The four calls return different result types; keeping just the error lets them share one
    // table. A call that succeeded gives an empty optional, which the loop reports as a failure.
    const auto failure_of = [](const auto& result) -> std::optional<SystemError> {
        return result ? std::nullopt : std::optional(result.error());
    };
    const Case cases[] = {
        {"read", failure_of(read_regular_file(missing, 64)),
         "reading the file: No such file or directory"},
        {"identity", failure_of(file_identity(missing)),
         "looking at the file: No such file or directory"},
        {"create", failure_of(create_exclusive(missing / "file", "")),
         "creating the file: No such file or directory"},
        {"write", failure_of(write_no_follow(missing / "file", "")),
         "writing the file: No such file or directory"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.failure) << c.what;
        EXPECT_EQ(c.failure->code, std::errc::no_such_file_or_directory) << c.what;
        // text() is the system's words alone, while describe() puts the step and a colon before
        // them.
        EXPECT_EQ(c.failure->text(), "No such file or directory") << c.what;
        EXPECT_EQ(c.failure->describe(), c.described) << c.what;
    }
}

TEST(OwnExecutable, IsThisTestBinary) {
    auto path = own_executable_path();
    ASSERT_TRUE(path) << path.error().describe();
    EXPECT_TRUE(path->is_absolute());
    // Tied to the name the build gives this test program; renaming the target means changing it
    // here.
    EXPECT_EQ(path->filename(), "platform_files_test");
    // Compares the file itself and not its name, so another file called the same would not pass.
    EXPECT_TRUE(fs::equivalent(*path, fs::path("/proc/self/exe")));
}

}  // namespace
}  // namespace solvane::platform
