// The own folder on real files and links: which folders it refuses, that its steps stay in the
// folder it opened, and that a held file is the one that starts.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/own_folder.hpp"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that is missing or cannot be opened gives an empty text, which line_written_to() relies
// on while it waits.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the whole text is in the file
    // before the next step looks at it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A view that owns nothing: the text has to outlive the use of the span, which the literals passed
// here do.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class OwnFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run at the same time apart. A folder left
        // behind under the same name is removed first, so each test starts from an empty one.
        base_ = fs::temp_directory_path() /
                ("platform-own-folder-" + std::to_string(current_process_id()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base_);
        fs::create_directories(base_);
    }
    void TearDown() override { fs::remove_all(base_); }

    // The line a detached program writes to `path`, once it is there.
    static std::string line_written_to(const fs::path& path) {
        // At most 500 waits of 20 ms, about ten seconds. The shell creates the file before it
        // writes to it, so only the final newline shows that the line is complete. Running out of
        // time gives an empty text, which fails the caller's comparison.
        for (int i = 0; i < 500; ++i) {
            const std::string text = read_text(path);
            if (!text.empty() && text.back() == '\n') {
                return text;
            }
            std::this_thread::sleep_for(20ms);
        }
        return {};
    }

    fs::path base_;
};

TEST_F(OwnFolderTest, IsMadeWithItsParentsForItsOwnerAloneAndNamedByItsFullPath) {
    const fs::path start = fs::current_path();
    // Makes the relative path below resolve inside the test's folder. The old folder is restored
    // before the first ASSERT, which would otherwise return with the process still standing in a
    // folder that TearDown removes.
    fs::current_path(base_);
    auto folder = OwnFolder::open_or_create("a/b/own");
    fs::current_path(start);
    ASSERT_TRUE(folder) << folder.error().describe();
    // Given as a relative path, and checked after the current folder has changed back, so the path
    // must have been made absolute when the folder was opened.
    EXPECT_EQ(folder->path(), base_ / "a" / "b" / "own");
    EXPECT_EQ(fs::status(base_ / "a" / "b" / "own").permissions() & fs::perms::all,
              fs::perms::owner_all);
    // An existing folder of this user's, for the owner alone, is used as it is.
    ASSERT_TRUE(folder->create_empty_file("kept"));
    auto again = OwnFolder::open_or_create(base_ / "a" / "b" / "own");
    ASSERT_TRUE(again) << again.error().describe();
    // The file made through the first opening is still there, so the second neither emptied nor
    // replaced the folder.
    EXPECT_TRUE(fs::exists(base_ / "a" / "b" / "own" / "kept"));
}

TEST_F(OwnFolderTest, RefusesWhatOthersCouldChange) {
    // With mode 0700 this folder would be accepted by its own path, which leaves the link as the
    // only reason to refuse it.
    const fs::path mine = base_ / "mine";
    fs::create_directories(mine);
    ::chmod(mine.c_str(), 0700);
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas capture nothing and get both paths as
        // arguments.
        void (*make)(const fs::path& at, const fs::path& mine);
        const char* error;
    };
    const Case cases[] = {
        {"a link to a folder of this user's",
         [](const fs::path& at, const fs::path& target) {
             fs::create_directory_symlink(target, at);
         },
         "Permission denied"},
        {"a folder everybody may write",
         [](const fs::path& at, const fs::path&) {
             // The mode is set in a second step, because the umask would take write bits away from
             // the mode given at creation.
             fs::create_directory(at);
             ::chmod(at.c_str(), 0777);
         },
         "Permission denied"},
        {"a folder the group may write",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             ::chmod(at.c_str(), 0770);
         },
         "Permission denied"},
        {"a file", [](const fs::path& at, const fs::path&) { write_text(at, "x"); },
         "Not a directory"},
    };
    for (const auto& c : cases) {
        const fs::path at = base_ / "folder";
        c.make(at, mine);
        const auto folder = OwnFolder::open_or_create(at);
        ASSERT_FALSE(folder) << c.what;
        EXPECT_EQ(folder.error().text(), c.error) << c.what;
        // Each row reuses the same path. For the link, remove_all() removes the link itself and
        // leaves `mine` alone.
        fs::remove_all(at);
    }
}

TEST_F(OwnFolderTest, RefusesAFolderOfAnotherUser) {
    // Only root may give a folder away. Root is also let past ordinary permission bits by the
    // kernel, so the refusal expected below has to come from a check of the owner.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making a folder of another user needs root";
    }
    const fs::path theirs = base_ / "theirs";
    fs::create_directory(theirs);
    ::chmod(theirs.c_str(), 0700);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    const auto folder = OwnFolder::open_or_create(theirs);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().text(), "Permission denied");
}

TEST_F(OwnFolderTest, FileStepsFollowNoLinkAndTouchOnlyRegularFiles) {
    auto folder = OwnFolder::open_or_create(base_ / "own");
    ASSERT_TRUE(folder) << folder.error().describe();
    write_text(base_ / "elsewhere", "precious");
    fs::create_symlink(base_ / "elsewhere", base_ / "own" / "link");
    // A plain open of a pipe with no one at its other end waits for a partner, so a step that
    // opened it that way would hang here and not merely fail.
    ASSERT_EQ(::mkfifo((base_ / "own" / "fifo").c_str(), 0600), 0);
    fs::create_directory(base_ / "own" / "dir");

    // The first three exist in the folder but are not regular files. The rest are not names of an
    // entry in it: one leads out of the folder, one is empty and one is its parent.
    for (const char* name : {"link", "fifo", "dir", "../elsewhere", "", ".."}) {
        EXPECT_FALSE(folder->create_empty_file(name)) << name;
        EXPECT_FALSE(folder->append_to_file(name, bytes_of("x"))) << name;
        EXPECT_FALSE(folder->hold_file(name)) << name;
    }
    // The link and the "../" name both lead to this file, so its unchanged text shows that no step
    // got through to it.
    EXPECT_EQ(read_text(base_ / "elsewhere"), "precious");
    // Appending never creates a file.
    const auto missing = folder->append_to_file("missing", bytes_of("x"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "No such file or directory");
}

TEST_F(OwnFolderTest, StepsStayInTheOpenedFolderWhenItsPathNamesAnotherOne) {
    auto folder = OwnFolder::open_or_create(base_ / "own");
    ASSERT_TRUE(folder) << folder.error().describe();
    ASSERT_TRUE(folder->create_empty_file("file"));
    // The opened folder gets a new name, and its old path becomes a link to another folder with a
    // file of the same name. A step that went by the path again would land in "other"; one that
    // goes by the opened folder lands in "moved".
    fs::rename(base_ / "own", base_ / "moved");
    fs::create_directory(base_ / "other");
    write_text(base_ / "other" / "file", "theirs");
    fs::create_directory_symlink(base_ / "other", base_ / "own");

    ASSERT_TRUE(folder->append_to_file("file", bytes_of("ABC")));
    ASSERT_TRUE(folder->create_empty_file("new"));
    EXPECT_EQ(read_text(base_ / "moved" / "file"), "ABC");
    EXPECT_TRUE(fs::exists(base_ / "moved" / "new"));
    EXPECT_EQ(read_text(base_ / "other" / "file"), "theirs");
    EXPECT_FALSE(fs::exists(base_ / "other" / "new"));
    const auto held = folder->hold_file("file");
    ASSERT_TRUE(held) << held.error().describe();
    // The three bytes of "ABC"; the file in the other folder has six.
    EXPECT_EQ(held->size(), 3u);
}

// A copy of the system's shell in the folder, held open and made executable: a program that
// says which file it is by what it is told to write.
class HeldProgram : public OwnFolderTest {
protected:
    void SetUp() override {
        OwnFolderTest::SetUp();
        auto made = OwnFolder::open_or_create(base_ / "own");
        ASSERT_TRUE(made) << made.error().describe();
        // Optionals, because both objects can only be made here, once the test's folder exists.
        folder_.emplace(std::move(*made));
        program_ = base_ / "own" / "program";
        // Copied before it is held, as any writing afterwards would count as a change and keep the
        // program from starting.
        fs::copy_file("/bin/sh", program_);
        auto held = folder_->hold_file("program");
        ASSERT_TRUE(held) << held.error().describe();
        held_.emplace(std::move(*held));
        // Done on the file already held; the tests that then start it show that this step does not
        // itself count as a change.
        ASSERT_TRUE(held_->allow_owner_execute());
        out_ = base_ / "out";
    }

    // Puts another program in the held one's place, as a rename over its path would.
    void replace_program() {
        // Written outside the own folder and then renamed over the program. The path then names a
        // new file, while the held one stays open and unaltered.
        const fs::path replacement = base_ / "replacement";
        write_text(replacement, "#!/bin/sh\necho replacement > '" + out_.string() + "'\n");
        fs::permissions(replacement, fs::perms::owner_all);
        fs::rename(replacement, program_);
    }

    // Names the program by its path, which may belong to the replacement by then. The line in
    // `out_` tells which file ran: "held" from this command, "replacement" from the script.
    ProcessSpec writing_its_name() const {
        return ProcessSpec{.program = program_.string(),
                           .arguments = {"-c", "echo held > '" + out_.string() + "'"}};
    }

    std::optional<OwnFolder> folder_;
    std::optional<HeldFile> held_;
    fs::path program_;
    fs::path out_;
};

TEST_F(HeldProgram, TheHeldFileRunsEvenWhenItsPathWasGivenToAnother) {
    replace_program();
    const auto started = start_held_program(*held_, writing_its_name());
    ASSERT_TRUE(started) << started.error().describe();
    EXPECT_EQ(line_written_to(out_), "held\n");
}

TEST_F(HeldProgram, AHeldFileChangedSinceItWasOpenedDoesNotRun) {
    // A single added byte is enough, even when it is written through the same OwnFolder that holds
    // the file.
    ASSERT_TRUE(folder_->append_to_file("program", bytes_of("\n")));
    const auto started = start_held_program(*held_, writing_its_name());
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().text(), "the file was changed after it was checked");
    EXPECT_FALSE(held_->unchanged());
}

TEST_F(HeldProgram, AProgramHandedThePathStartsOnlyWhileThePathNamesTheHeldFile) {
    // Here the system's shell is the program started, and the held file is merely what it is
    // handed. Its command writes a line just to show that it ran.
    const ProcessSpec reader{.program = "/bin/sh",
                             .arguments = {"-c", "echo read > '" + out_.string() + "'"}};
    ASSERT_TRUE(held_->still_at_path());
    replace_program();
    const auto refused = start_with_held_file(*held_, reader);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "the file was changed after it was checked");
    // Gives a program started by mistake time to write, since the absence of the file would mean
    // little right after the call.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(out_)) << "a program was handed the replaced path";

    // The held file back in its place: the path names it again.
    auto again = folder_->hold_file("program");
    ASSERT_TRUE(again);
    // `again` was opened after the rename and so holds the replacement: path and held file agree,
    // and the start is allowed.
    const auto started = start_with_held_file(*again, reader);
    ASSERT_TRUE(started) << started.error().describe();
    EXPECT_EQ(line_written_to(out_), "read\n");
}

}  // namespace
}  // namespace solvane::platform
