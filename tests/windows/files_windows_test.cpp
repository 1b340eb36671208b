// Files on Windows under wine, beyond the contract every form shares (tests/contract/): the
// temporary folder, modification times in 100 ns units, access lists, the sign-in folder's name
// and the device lock's age rule.

#include <gtest/gtest.h>
#include <windows.h>
// needs windows.h before it
#include <winioctl.h>
// needs windows.h before it
#include <sddl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "env_override.hpp"
#include "files_contract.hpp"
#include "platform/files.hpp"
#include "signin/device_lock.hpp"
#include "store/signin_dir_name.hpp"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

using test_support::EnvOverride;

// The contract tests' private folder, and the file times Windows keeps.
class WindowsFilesTest : public contract::PrivateFolderTest {
protected:
    // Sets the modification time of the entry `path` (a folder or a link as itself) to `ticks`
    // 100 ns units after 1601-01-01.
    static void set_file_time(const fs::path& path, std::uint64_t ticks) {
        HANDLE file = ::CreateFileW(
            path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
        EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &time));
        ::CloseHandle(file);
    }
};

constexpr std::uint64_t unix_epoch_ticks = 116'444'736'000'000'000;

}  // namespace

// Wine 8 reports success without making a link: a link counts only when it is there.
bool contract::make_symbolic_link(const fs::path& link, const fs::path& target) {
    const BOOLEAN made = ::CreateSymbolicLinkW(link.c_str(), target.c_str(),
                                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    return made != FALSE && attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

namespace {

TEST_F(WindowsFilesTest, TheTemporaryFolderIsWhatWindowsNames) {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    ASSERT_GT(length, 0u);
    auto folder = temp_folder();
    ASSERT_TRUE(folder) << folder.error().describe();
    EXPECT_EQ(*folder, fs::path(buffer).parent_path());
    EXPECT_TRUE(fs::is_directory(*folder));
}

TEST_F(WindowsFilesTest, ModificationTimesKeepTheirHundredNanoseconds) {
    const auto path = dir_ / "stamp";
    ASSERT_TRUE(write_no_follow(path, "x"));
    // 2026-01-01 plus 1234567 ticks: the last digit of the 100 ns count survives.
    const std::uint64_t ticks = unix_epoch_ticks + 17'672'256'000'000'000 + 1'234'567;
    set_file_time(path, ticks);
    auto time = modification_time(path);
    ASSERT_TRUE(time);
    EXPECT_EQ(std::chrono::duration_cast<Ticks>(time->time_since_epoch()).count(),
              static_cast<std::int64_t>(ticks - unix_epoch_ticks));
    EXPECT_EQ(time->time_since_epoch() % Ticks(1), std::chrono::system_clock::duration::zero());

    // A date the clock cannot hold stays at the end it lies on. (Dates before 1677, the
    // clock's other end, are beyond what the host file system under wine keeps.)
    set_file_time(path, 0x7FFF'0000'0000'0000);
    EXPECT_EQ(modification_time(path), std::chrono::system_clock::time_point::max());
    EXPECT_FALSE(modification_time(dir_ / "missing"));
}

// A folder whose access list lets others add files to it could hold another user's lock or
// marker; it is not used, even when this user owns it.
TEST_F(WindowsFilesTest, AFolderOthersMayAddFilesToIsNotOwn) {
    struct Case {
        const wchar_t* access;  // in the security descriptor language
        bool own;
    };
    const std::vector<Case> cases = {
        {L"D:P(A;;FA;;;SY)(A;;FA;;;BA)", true},       {L"D:P(A;;FA;;;SY)(A;;FR;;;WD)", true},
        {L"D:P(A;;FA;;;SY)(A;OICIIO;FA;;;WD)", true}, {L"D:P(A;;FA;;;SY)(A;;FA;;;WD)", false},
        {L"D:P(A;;FA;;;SY)(A;;0x2;;;WD)", false},     {L"D:P(A;;FA;;;SY)(A;;FW;;;WD)", false},
    };
    int index = 0;
    for (const auto& c : cases) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            c.access, SDDL_REVISION_1, &descriptor, nullptr));
        const auto folder = dir_ / std::to_string(index++);
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
        // Given after the folder is made, so that no mask of the creator's narrows it.
        ASSERT_TRUE(::SetFileSecurityW(folder.c_str(), DACL_SECURITY_INFORMATION, descriptor));
        ::LocalFree(descriptor);
        const std::string access(c.access, c.access + std::wcslen(c.access));
        EXPECT_EQ(is_own_directory(folder), c.own) << access;
        EXPECT_EQ(create_private_directory(folder).has_value(), c.own) << access;
        auto lock = signin::acquire_device_lock(folder, 0s);
        EXPECT_EQ(lock.has_value(), c.own) << access;
        EXPECT_EQ(fs::exists(folder / "device.lock"), c.own) << access;
    }
}

TEST(SigninDir, WithoutHomeIsNamedAfterTheHashOfNothingInTheTemporaryFolder) {
    EnvOverride explicit_dir("ORMEL_SIGNIN_DIR", nullptr);
    EnvOverride runtime("XDG_RUNTIME_DIR", nullptr);
    EnvOverride home("HOME", nullptr);
    auto temp = temp_folder();
    ASSERT_TRUE(temp) << temp.error().describe();
    EXPECT_EQ(signin::signin_dir(), *temp / "ormel-signin-84222325");
}

// Sets a variable in UTF-16 (nullptr: removes it) for one test and puts the old value back.
class WideEnvOverride {
public:
    WideEnvOverride(const wchar_t* name, const wchar_t* value) : name_(name) {
        wchar_t old[4096];
        const DWORD length = ::GetEnvironmentVariableW(name, old, 4096);
        if (length > 0 && length < 4096) {
            old_ = std::wstring(old, length);
        }
        ::SetEnvironmentVariableW(name, value);
    }
    WideEnvOverride(const WideEnvOverride&) = delete;
    WideEnvOverride& operator=(const WideEnvOverride&) = delete;
    ~WideEnvOverride() { ::SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

TEST(SigninDir, ReadsTheVariablesInUnicode) {
    WideEnvOverride runtime(L"XDG_RUNTIME_DIR", nullptr);
    const std::wstring folder = L"C:\\\u0633\u0644\u0627\u0645\\signin";
    {
        WideEnvOverride explicit_dir(L"ORMEL_SIGNIN_DIR", folder.c_str());
        EXPECT_EQ(signin::signin_dir(), fs::path(folder)) << "taken whole, nothing appended";
    }
    WideEnvOverride explicit_dir(L"ORMEL_SIGNIN_DIR", nullptr);
    WideEnvOverride home(L"HOME", L"C:\\Users\\\u0633\u0644\u0627\u0645");
    const auto hash = signin::signin_home_hash("C:\\Users\\\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85");
    EXPECT_NE(hash, signin::signin_home_hash(""));
    EXPECT_EQ(signin::signin_dir().filename(), signin::signin_dir_name(hash))
        << "HOME is hashed in UTF-8, whatever the ANSI code page";
    WideEnvOverride broken_home(L"HOME", L"\xD800x");
    EXPECT_EQ(signin::signin_dir().filename(), "ormel-signin-84222325")
        << "a HOME that is no valid Unicode counts as empty";
}

TEST_F(WindowsFilesTest, ALockFileIsStaleOnlyPastTwentySecondsAtHundredNanoseconds) {
    const auto lock = dir_ / "device.lock";
    const std::uint64_t file_ticks = unix_epoch_ticks + 17'672'256'000'000'000;
    const auto file_time =
        std::chrono::system_clock::time_point(Ticks(file_ticks - unix_epoch_ticks));
    for (const auto& [age, stale] :
         {std::pair{Ticks(20s), false}, std::pair{Ticks(20s) + Ticks(1), true}}) {
        ASSERT_TRUE(create_exclusive(lock, "1\n"));
        set_file_time(lock, file_ticks);
        auto taken = signin::acquire_device_lock(dir_, 0s, [&] { return file_time + age; });
        EXPECT_EQ(taken.has_value(), stale) << "a lock " << age.count() << " ticks old";
        std::error_code ignored;
        fs::remove(lock, ignored);
    }
}

TEST_F(WindowsFilesTest, AHolderWhoseLockWasTakenOverLeavesTheNewHoldersFileAlone) {
    const auto lock = dir_ / "device.lock";
    auto first = signin::acquire_device_lock(dir_, 0s);
    ASSERT_TRUE(first);
    set_file_time(lock, unix_epoch_ticks);  // 1970: long abandoned
    auto second = signin::acquire_device_lock(dir_, 0s);
    ASSERT_TRUE(second);
    signin::release_device_lock(*first);
    EXPECT_TRUE(fs::exists(lock));
    signin::release_device_lock(*second);
    EXPECT_FALSE(fs::exists(lock));
}

// Makes `link` a junction (a folder link) to the folder `target`; false where the system
// makes none.
bool make_junction(const fs::path& link, const fs::path& target) {
    if (!fs::create_directory(link)) {
        return false;
    }
    // The mount-point form of the reparse data: tag, lengths, then the target as an NT path and
    // an empty display name, each ending in a null character.
    const std::wstring substitute = L"\\??\\" + fs::absolute(target).wstring();
    const auto substitute_bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    std::vector<std::uint8_t> data(16 + substitute_bytes + 2 * sizeof(wchar_t), 0);
    const auto put_word = [&](std::size_t at, WORD value) {
        std::memcpy(data.data() + at, &value, sizeof value);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(data.data(), &tag, sizeof tag);
    put_word(4, static_cast<WORD>(data.size() - 8));  // the data after the 8-byte header
    put_word(8, 0);                                   // substitute name: offset
    put_word(10, substitute_bytes);                   // and length
    put_word(12, static_cast<WORD>(substitute_bytes + sizeof(wchar_t)));  // display name
    put_word(14, 0);
    std::memcpy(data.data() + 16, substitute.data(), substitute_bytes);

    HANDLE folder =
        ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD returned = 0;
    const BOOL made =
        ::DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, data.data(),
                          static_cast<DWORD>(data.size()), nullptr, 0, &returned, nullptr);
    ::CloseHandle(folder);
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    return made != FALSE && attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A link in the lock's place is judged as the entry itself, the one its removal opens: judged by
// its target, the two would never match and the waiter would try again at once, without end.
TEST_F(WindowsFilesTest, ALinkInTheLocksPlaceIsJudgedAsItself) {
    const auto target = dir_ / "old folder";
    const auto lock = dir_ / "device.lock";
    struct Case {
        const char* name;
        std::uint64_t link_ticks;
        bool taken;
    };
    const auto now_ticks =
        unix_epoch_ticks +
        static_cast<std::uint64_t>(
            std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    const std::vector<Case> cases = {
        {"an abandoned link", unix_epoch_ticks, true},
        {"a fresh link to an abandoned folder", now_ticks, false},
    };
    for (const auto& c : cases) {
        fs::create_directory(target);
        if (!make_junction(lock, target)) {
            GTEST_SKIP() << "this system makes no folder links here";
        }
        set_file_time(target, unix_epoch_ticks);
        set_file_time(lock, c.link_ticks);

        auto taken = signin::acquire_device_lock(dir_, 200ms);
        EXPECT_EQ(taken.has_value(), c.taken) << c.name;
        if (taken) {
            EXPECT_EQ(read_regular_file(lock, 64).value_or(""),
                      std::to_string(::GetCurrentProcessId()) + "\n")
                << c.name;
            signin::release_device_lock(*taken);
        } else {
            EXPECT_EQ(taken.error().kind, signin::LockErrorKind::busy) << c.name;
        }
        EXPECT_TRUE(fs::is_directory(target)) << c.name << ": the link's target stays";
        std::error_code ignored;
        ::RemoveDirectoryW(lock.c_str());
        fs::remove_all(target, ignored);
    }
}

}  // namespace
}  // namespace solvane::platform
