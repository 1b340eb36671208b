// The temporary folder and the program's own executable.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/executable.hpp"
#include "platform/files.hpp"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;

// Sets TMPDIR for one test and puts the old value back.
class TmpdirOverride {
public:
    explicit TmpdirOverride(const char* value) {
        if (const char* old = std::getenv("TMPDIR")) {
            old_ = old;
        }
        if (value != nullptr) {
            ::setenv("TMPDIR", value, 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    TmpdirOverride(const TmpdirOverride&) = delete;
    TmpdirOverride& operator=(const TmpdirOverride&) = delete;
    ~TmpdirOverride() {
        if (old_) {
            ::setenv("TMPDIR", old_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

private:
    std::optional<std::string> old_;
};

TEST(TempFolder, IsTmpdirWhenSet) {
    auto dir = fs::current_path();
    TmpdirOverride tmpdir(dir.c_str());
    auto folder = temp_folder();
    ASSERT_TRUE(folder) << folder.error().text;
    EXPECT_EQ(*folder, dir);
}

TEST(TempFolder, IsTheSystemDefaultWithoutTmpdir) {
    TmpdirOverride tmpdir(nullptr);
    auto folder = temp_folder();
    ASSERT_TRUE(folder) << folder.error().text;
    EXPECT_EQ(*folder, fs::path("/tmp"));
}

TEST(TempFolder, ATmpdirThatIsNoFolderFailsWithAText) {
    TmpdirOverride tmpdir("/nonexistent/solvane-tmp");
    auto folder = temp_folder();
    ASSERT_FALSE(folder);
    EXPECT_FALSE(folder.error().text.empty());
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
