#pragma once
// Installer files for tests, signed at test time by the test build's throwaway keys: the
// publisher's ("the configured publisher") or another name's.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.hpp"
#include "solvane/build_settings.hpp"

namespace solvane::testing {

inline const std::string other_signer = "Someone Else";

inline std::string publisher_signer() {
    return std::string(build::installer_publisher);
}

inline bool run_signer(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {SOLVANE_SIGN_INSTALLER, SOLVANE_TEST_GNUPG_HOME});
    platform::ProcessSpec spec{"python3", std::move(arguments)};
    spec.output = platform::StreamMode::capture;
    spec.error = platform::StreamMode::capture;
    const auto outcome = platform::run_and_wait(spec);
    if (!outcome || outcome->exit_code != 0) {
        ADD_FAILURE() << "signing failed: " << (outcome ? outcome->error : outcome.error().text());
        return false;
    }
    return true;
}

// A copy of the AppImage fixture at `path`, signed by `signer` unless it is empty. With
// `padded_size`, zeros are added before signing to make the file that size.
inline bool make_appimage(const std::filesystem::path& path, const std::string& signer,
                          std::uintmax_t padded_size = 0) {
    std::filesystem::copy_file(SOLVANE_APPIMAGE_FIXTURE, path,
                               std::filesystem::copy_options::overwrite_existing);
    if (padded_size != 0) {
        if (std::filesystem::file_size(path) > padded_size) {
            ADD_FAILURE() << "the AppImage fixture is larger than " << padded_size << " bytes";
            return false;
        }
        std::filesystem::resize_file(path, padded_size);
    }
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return signer.empty() || run_signer({signer, "appimage", path.string()});
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// An archive at `path` of the members named `names`, in their order, made in `work`, and an
// "_gpgorigin" member signed by `signer` over the others: where "_gpgorigin" stands in `names`,
// or last. The members "debian-binary", "control.tar.gz" and "data.tar.gz" hold their usual
// bytes; any other holds its name.
inline bool make_debian_archive(const std::filesystem::path& path,
                                const std::filesystem::path& work, const std::string& signer,
                                const std::vector<std::string>& names) {
    std::filesystem::create_directories(work);
    write_file(work / "debian-binary", "2.0\n");
    write_file(work / "control.tar.gz", "control member bytes");
    write_file(work / "data.tar.gz", std::string(5000, 'd') + "odd");
    std::vector<std::string> arguments{signer, "deb", path.string()};
    for (const auto& name : names) {
        if (name != "_gpgorigin" && !std::filesystem::exists(work / name)) {
            write_file(work / name, name);
        }
        arguments.push_back(name == "_gpgorigin" ? name : (work / name).string());
    }
    return run_signer(std::move(arguments));
}

// A Debian package at `path` whose members are made in `work`, signed by `signer`.
inline bool make_debian_package(const std::filesystem::path& path,
                                const std::filesystem::path& work, const std::string& signer) {
    return make_debian_archive(path, work, signer,
                               {"debian-binary", "control.tar.gz", "data.tar.gz"});
}

// Standard base64 with padding.
inline std::string base64(std::string_view bytes) {
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]))
                              << 16;
        if (i + 1 < bytes.size()) {
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        if (i + 2 < bytes.size()) {
            group |= static_cast<unsigned char>(bytes[i + 2]);
        }
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }
    return text;
}

// Flips one bit of the byte at `offset`.
inline void tamper(const std::filesystem::path& path, std::uintmax_t offset) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    const auto at = static_cast<std::streamoff>(offset);
    file.seekg(at);
    char byte = 0;
    file.get(byte);
    file.seekp(at);
    file.put(static_cast<char>(byte ^ 0x20));
}

}  // namespace solvane::testing
