// The temporary folder and the program's own executable.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/executable.hpp"
#include "platform/files.hpp"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable (nullptr: removes it) for one test and puts the old value back.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;
    ~EnvOverride() { set(old_ ? old_->c_str() : nullptr); }

private:
    void set(const char* value) const {
        if (value != nullptr) {
            ::setenv(name_, value, 1);
        } else {
            ::unsetenv(name_);
        }
    }

    const char* name_;
    std::optional<std::string> old_;
};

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

TEST(OwnExecutable, IsThisTestBinary) {
    auto path = own_executable_path();
    ASSERT_TRUE(path) << path.error().text;
    EXPECT_TRUE(path->is_absolute());
    EXPECT_EQ(path->filename(), "platform_files_test");
    EXPECT_TRUE(fs::equivalent(*path, fs::path("/proc/self/exe")));
}

}  // namespace
}  // namespace solvane::platform
