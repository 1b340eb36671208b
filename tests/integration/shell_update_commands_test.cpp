// The three update commands on real files in a private temporary folder: what each replies,
// what it leaves on disk and in the slot, and that nothing unverified is ever started.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/detail/app_state.hpp"
#include "installer_fixtures.hpp"
#include "update/update_commands.hpp"

namespace solvane::shell {
namespace {

namespace fs = std::filesystem;
using framework::CommandReply;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An application without an event loop: events find no webview, and nothing may exit.
class UpdateCommands : public ::testing::Test {
protected:
    void SetUp() override {
        temp_ = fs::temp_directory_path() / ("solvane-update-" + std::to_string(::getpid()));
        fs::remove_all(temp_);
        fs::create_directories(temp_);
        previous_tmpdir_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        ::setenv("TMPDIR", temp_.c_str(), 1);
        ran_file_ = temp_ / "ran.txt";
        ::setenv("SOLVANE_FIXTURE_RAN_FILE", ran_file_.c_str(), 1);
    }
    void TearDown() override {
        if (previous_tmpdir_.empty()) {
            ::unsetenv("TMPDIR");
        } else {
            ::setenv("TMPDIR", previous_tmpdir_.c_str(), 1);
        }
        fs::remove_all(temp_);
    }

    fs::path download(const std::string& name) const { return temp_ / "ormel-update" / name; }

    CommandReply begin(const std::string& filename, std::uint64_t total = 0) {
        return ormel_update_begin(slot_, filename, total);
    }
    CommandReply chunk(const std::string& data) { return ormel_update_chunk(app_, slot_, data); }
    CommandReply install() { return ormel_update_install(app_, slot_, configured_publisher()); }

    static void expect_error(const CommandReply& reply, const std::string& text) {
        ASSERT_FALSE(reply.has_value()) << reply->dump();
        EXPECT_EQ(reply.error(), text);
    }

    UpdateDownload slot_state() {
        return *slot_.with_download([](const UpdateDownload& download) { return download; });
    }

    fs::path temp_;
    fs::path ran_file_;
    std::string previous_tmpdir_;
    UpdateSlot slot_;
    framework::ShellHandle app_{std::make_shared<framework::detail::AppState>()};
};

TEST_F(UpdateCommands, BeginCreatesTheCleanedFileEmptyAndRecordsTheDownload) {
    const auto reply = begin("D:\\Downloads\\Setup 1.2.exe", 1000);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, download("Setup1.2.exe").string());
    EXPECT_TRUE(fs::exists(download("Setup1.2.exe")));
    EXPECT_EQ(fs::file_size(download("Setup1.2.exe")), 0u);
    const auto state = slot_state();
    EXPECT_EQ(state.file_path, download("Setup1.2.exe"));
    EXPECT_EQ(state.total, 1000u);
    EXPECT_EQ(state.received, 0u);

    ASSERT_TRUE(begin("setup.EXE"));
    EXPECT_TRUE(fs::exists(download("setup.EXE"))) << "the file keeps its capital letters";
}

TEST_F(UpdateCommands, BeginRefusesBadNamesAndKindsBeforeAnyFileWork) {
    struct Case {
        const char* filename;
        const char* error;
    };
    const Case cases[] = {
        {"installer/", "bad installer name"},
        {"...", "bad installer name"},
        {".exe", "unsupported installer kind"},
        {"..exe", "unsupported installer kind"},
        {"\u0646\u0635\u0628.exe", "unsupported installer kind"},
        {"Setup.zip", "unsupported installer kind"},
    };
    for (const auto& c : cases) {
        expect_error(begin(c.filename), c.error);
    }
    EXPECT_FALSE(fs::exists(temp_ / "ormel-update")) << "no folder and no file are made";
    EXPECT_FALSE(slot_state().file_path);
}

TEST_F(UpdateCommands, BeginRefusesADownloadFolderThatAnotherUserMade) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making a folder of another user needs root";
    }
    fs::create_directories(temp_ / "ormel-update");
    ASSERT_EQ(::chown((temp_ / "ormel-update").c_str(), 65534, 65534), 0);
    const auto reply = begin("Setup.exe", 10);
    ASSERT_FALSE(reply) << "a folder someone else owns could have its installer swapped";
    EXPECT_FALSE(fs::exists(download("Setup.exe")));
    EXPECT_FALSE(slot_state().file_path);
}

TEST_F(UpdateCommands, BeginRefusesALinkInPlaceOfTheDownloadFolder) {
    // Another user's link to a folder of this user's: following it would truncate a file there.
    const fs::path mine = temp_ / "mine";
    fs::create_directories(mine);
    ::chmod(mine.c_str(), 0700);
    solvane::testing::write_file(mine / "Setup.deb", "precious");
    fs::create_directory_symlink(mine, temp_ / "ormel-update");
    expect_error(begin("Setup.deb"), "Permission denied");
    EXPECT_EQ(read_file(mine / "Setup.deb"), "precious");
    EXPECT_FALSE(slot_state().file_path);
}

TEST_F(UpdateCommands, BeginRefusesADownloadFolderThatOthersMayWrite) {
    for (const ::mode_t mode : {0777u, 0730u, 0703u, 01777u}) {
        fs::create_directories(temp_ / "ormel-update");
        ASSERT_EQ(::chmod((temp_ / "ormel-update").c_str(), mode), 0);
        expect_error(begin("Setup.exe"), "Permission denied");
        EXPECT_FALSE(fs::exists(download("Setup.exe"))) << std::oct << mode;
        fs::remove_all(temp_ / "ormel-update");
    }
    EXPECT_FALSE(slot_state().file_path);
}

TEST_F(UpdateCommands, LaterStepsStayInTheFolderThatBeginChecked) {
    ASSERT_TRUE(begin("Setup.deb"));
    ASSERT_EQ(chunk("QUJD"), CommandReply(3));
    // The folder's path comes to name another folder, with a file of the same name.
    fs::rename(temp_ / "ormel-update", temp_ / "moved");
    const fs::path other = temp_ / "other";
    fs::create_directories(other);
    solvane::testing::write_file(other / "Setup.deb", "ABC");
    fs::create_directory_symlink(other, temp_ / "ormel-update");

    EXPECT_EQ(chunk("QUJD"), CommandReply(6));
    EXPECT_EQ(read_file(temp_ / "moved" / "Setup.deb"), "ABCABC");
    EXPECT_EQ(read_file(other / "Setup.deb"), "ABC") << "the other folder's file was written";
    // The install looks at the file that was written, not at the other one of three bytes.
    expect_error(install(), std::string(signature_error));
}

TEST_F(UpdateCommands, TheDownloadFolderIsMadeWithItsParentsAndNamedByItsFullPath) {
    const fs::path start = fs::current_path();
    struct Case {
        std::string tmpdir;
        fs::path expected_folder;
    };
    const Case cases[] = {
        {(temp_ / "a" / "b").string(), temp_ / "a" / "b" / "ormel-update"},
        {"relative", temp_ / "relative" / "ormel-update"},
        {"c/d/", temp_ / "c" / "d" / "ormel-update"},
    };
    for (const auto& c : cases) {
        fs::current_path(temp_);
        ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
        const auto reply = begin("Setup.exe");
        // Another current folder must not change where the later steps write.
        fs::current_path("/");
        ASSERT_TRUE(reply) << c.tmpdir << ": " << reply.error();
        EXPECT_EQ(*reply, (c.expected_folder / "Setup.exe").string());
        EXPECT_EQ(slot_state().file_path, c.expected_folder / "Setup.exe");
        EXPECT_EQ(chunk("QUJD"), CommandReply(3)) << c.tmpdir;
        EXPECT_EQ(read_file(c.expected_folder / "Setup.exe"), "ABC") << c.tmpdir;
    }
    fs::current_path(start);
}

TEST_F(UpdateCommands, TheDownloadFolderIsTheUsersOwnAlone) {
    ASSERT_TRUE(begin("Setup.exe"));
    const auto permissions = fs::status(temp_ / "ormel-update").permissions();
    EXPECT_EQ(permissions & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST_F(UpdateCommands, ASecondBeginTruncatesTheSameNameAndLeavesAnotherInPlace) {
    ASSERT_TRUE(begin("Tool.msi"));
    ASSERT_EQ(chunk("QUJD"), CommandReply(3));
    ASSERT_TRUE(begin("Tool.msi"));
    EXPECT_EQ(fs::file_size(download("Tool.msi")), 0u);
    EXPECT_EQ(slot_state().received, 0u);
    ASSERT_EQ(chunk("QUJD"), CommandReply(3));
    ASSERT_TRUE(begin("Other.msi", 5));
    EXPECT_EQ(read_file(download("Tool.msi")), "ABC");
    EXPECT_EQ(slot_state().file_path, download("Other.msi"));
}

TEST_F(UpdateCommands, ChunksAppendTheirDecodedBytesAndCount) {
    expect_error(chunk("QQ=="), "no download in progress");
    ASSERT_TRUE(begin("Shell.AppImage"));
    EXPECT_EQ(chunk("QQ=="), CommandReply(1));
    EXPECT_EQ(chunk("QUJD\r\nQUI"), CommandReply(6));
    // Empty or white space only: the file is still opened, nothing is appended.
    EXPECT_EQ(chunk(""), CommandReply(6));
    EXPECT_EQ(chunk(" \n\t"), CommandReply(6));
    expect_error(chunk("QU-D"), "bad base64");
    expect_error(chunk("QUJD\v"), "bad base64");
    EXPECT_EQ(read_file(download("Shell.AppImage")), "AABCAB");
    EXPECT_EQ(slot_state().received, 6u);
}

TEST_F(UpdateCommands, AFileRemovedBetweenChunksGivesTheSystemsTextAndKeepsTheCount) {
    ASSERT_TRUE(begin("pkg.deb"));
    ASSERT_EQ(chunk("QUJD"), CommandReply(3));
    fs::remove(download("pkg.deb"));
    expect_error(chunk("QUJD"), "No such file or directory");
    EXPECT_FALSE(fs::exists(download("pkg.deb"))) << "an append never creates the file";
    EXPECT_EQ(slot_state().received, 3u);
    // Even an empty piece opens the file.
    expect_error(chunk(""), "No such file or directory");
}

TEST_F(UpdateCommands, InstallChecksTheDownloadsSizesInOrder) {
    expect_error(install(), "no download in progress");
    ASSERT_TRUE(begin("Setup.exe", 1000));
    expect_error(install(), "incomplete download");

    // The file changed on disk: its size no longer equals what was received.
    ASSERT_EQ(chunk("QUJD"), CommandReply(3));
    std::ofstream(download("Setup.exe"), std::ios::app) << "more";
    expect_error(install(), "incomplete download");

    // Sizes agree with what was received, but not with the announced total.
    ASSERT_TRUE(begin("Setup.exe", 1000));
    const std::string piece(2000, 'A');  // 1500 bytes
    ASSERT_EQ(chunk(piece), CommandReply(1500));
    expect_error(install(), "size mismatch");
    EXPECT_EQ(slot_state().received, 1500u) << "install changes nothing";
}

TEST_F(UpdateCommands, OnlyAnInstallerVerifiedAsThePublishersWouldStart) {
    const auto fixture = temp_ / "fixture.AppImage";
    const auto send = [&](const std::string& name) {
        ASSERT_TRUE(begin(name));
        const std::string bytes = read_file(fixture);
        ASSERT_EQ(ormel_update_chunk(app_, slot_, solvane::testing::base64(bytes)),
                  CommandReply(bytes.size()));
    };
    struct Case {
        const char* name;
        std::string signer;
        bool tampered;
    };
    const Case cases[] = {
        {"Unsigned.AppImage", "", false},
        {"Other.AppImage", solvane::testing::other_signer, false},
        {"Tampered.AppImage", solvane::testing::publisher_signer(), true},
        {"Setup.exe", solvane::testing::publisher_signer(), false},
        {"Setup.msi", solvane::testing::publisher_signer(), false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(solvane::testing::make_appimage(fixture, c.signer)) << c.name;
        if (c.tampered) {
            solvane::testing::tamper(fixture, 0x1100);
        }
        send(c.name);
        expect_error(install(), std::string(signature_error));
        struct stat status {};
        ASSERT_EQ(::stat(download(c.name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & S_IXUSR, 0u) << c.name << " became executable";
    }
    EXPECT_FALSE(fs::exists(ran_file_)) << "an unverified installer ran";
}

TEST_F(UpdateCommands, APoisonedSlotRefusesEveryCommandAndChangesNothing) {
    ASSERT_TRUE(begin("Tool.msi"));
    EXPECT_THROW((void)slot_.with_download([](UpdateDownload&) -> int { throw std::bad_alloc(); }),
                 std::bad_alloc);
    expect_error(begin("Other.msi"), "state poisoned");
    expect_error(chunk("QUJD"), "state poisoned");
    expect_error(install(), "state poisoned");
    EXPECT_EQ(fs::file_size(download("Tool.msi")), 0u);
}

}  // namespace
}  // namespace solvane::shell
