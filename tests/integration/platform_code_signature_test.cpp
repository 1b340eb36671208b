// Installer signatures on real files signed at test time: only a good signature by the
// publisher's key, whose user id carries the publisher's name, verifies.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "installer_fixtures.hpp"
#include "platform/code_signature.hpp"

namespace solvane::testing {
namespace {

using platform::SignatureFailure;
namespace fs = std::filesystem;

// Builds AppImages and Debian packages in a scratch folder, signs them with the publisher's key,
// another key or none, and checks which failure the verifier gives. The tests reach it through
// verify(), which passes the build's own publisher name and key unless a test hands in others. One
// test instead gives the verifier an open held file, to show that the result follows the file and
// not its path. The last tests take packages apart with ar or reorder their members, so that the
// archive layout is tested apart from the signature.
class CodeSignature : public ::testing::Test {
protected:
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files. Tests within one process reuse the same path, so each relies on TearDown
    // having removed the folder before it.
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("solvane-signature-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    static platform::TrustedPublisher publisher() {
        return {build::installer_publisher, build::installer_public_key};
    }
    static std::expected<void, SignatureFailure> verify(
        const fs::path& file, platform::TrustedPublisher trusted = publisher()) {
        return platform::verify_code_signature(file, trusted);
    }

    fs::path folder_;
};

TEST_F(CodeSignature, AnAppImageSignedByThePublisherVerifies) {
    const auto image = folder_ / "Shell.AppImage";
    ASSERT_TRUE(make_appimage(image, publisher_signer()));
    EXPECT_TRUE(verify(image));
    // The kind is told by the ending alone, capital letters or small.
    const auto small = folder_ / "shell.appimage";
    fs::copy_file(image, small);
    EXPECT_TRUE(verify(small));
}

TEST_F(CodeSignature, AppImagesThatAreNotThePublishersAreRefused) {
    const auto unsigned_image = folder_ / "Unsigned.AppImage";
    // An empty signer makes an image with no signature, which must be told apart from one whose
    // signature fails: unsigned_file here, not_verified below.
    ASSERT_TRUE(make_appimage(unsigned_image, ""));
    EXPECT_EQ(verify(unsigned_image).error(), SignatureFailure::unsigned_file);

    const auto other = folder_ / "Other.AppImage";
    ASSERT_TRUE(make_appimage(other, other_signer));
    EXPECT_EQ(verify(other).error(), SignatureFailure::not_verified);

    const auto tampered = folder_ / "Tampered.AppImage";
    ASSERT_TRUE(make_appimage(tampered, publisher_signer()));
    // The change must leave the file readable as an AppImage. If it broke the layout, the answer
    // would be unreadable and the signature check would not be what is tested.
    tamper(tampered, 0x1100);
    EXPECT_EQ(verify(tampered).error(), SignatureFailure::not_verified);

    // The publisher's key, but the build names another publisher.
    const auto good = folder_ / "Good.AppImage";
    ASSERT_TRUE(make_appimage(good, publisher_signer()));
    // The signature itself passes here because the key is the right one. The name comparison alone
    // refuses the file, hence other_signer and not not_verified.
    EXPECT_EQ(verify(good, {"Another Publisher", build::installer_public_key}).error(),
              SignatureFailure::other_signer);
    // A build that carries no key verifies nothing.
    EXPECT_EQ(verify(good, {build::installer_publisher, ""}).error(),
              SignatureFailure::not_verified);
}

TEST_F(CodeSignature, ADebianPackageSignedByThePublisherVerifiesAndNoOtherDoes) {
    const auto package = folder_ / "shell.deb";
    // The second argument is a working folder for the package's members. Later packages of the
    // same test can reuse it, because each finished archive holds its own copy of them.
    ASSERT_TRUE(make_debian_package(package, folder_ / "members", publisher_signer()));
    EXPECT_TRUE(verify(package));

    const auto other = folder_ / "other.deb";
    ASSERT_TRUE(make_debian_package(other, folder_ / "members", other_signer));
    EXPECT_EQ(verify(other).error(), SignatureFailure::not_verified);

    // The ending in capitals also shows that .DEB is treated as a Debian package: an unknown
    // ending would give unsupported_kind instead of the expected not_verified.
    const auto tampered = folder_ / "tampered.DEB";
    fs::copy_file(package, tampered);
    // The offset counts back from the end, so it follows the size of the package: for a file of
    // 3000 bytes it would be 2600.
    tamper(tampered, fs::file_size(tampered) - 400);
    EXPECT_EQ(verify(tampered).error(), SignatureFailure::not_verified);
}

TEST_F(CodeSignature, AHeldFileIsVerifiedAsItIsHeldWhateverItsPathNamesBy) {
    auto own = platform::OwnFolder::open_or_create(folder_ / "own");
    ASSERT_TRUE(own) << own.error().describe();
    // The kind is chosen by an exact, case-sensitive match on ".deb", and anything else becomes an
    // AppImage. Package names in the table below must therefore end in small letters.
    const auto make = [&](const fs::path& path, const std::string& signer) {
        return path.extension() == ".deb" ? make_debian_package(path, folder_ / "members", signer)
                                          : make_appimage(path, signer);
    };
    // In each row exactly one of the two files is signed by the publisher. That is what lets the
    // loop expect the opposite answer by path; a row with two good or two bad files would break
    // that check.
    struct Case {
        const char* name;
        std::string held_signer;
        std::string replacement_signer;
        bool held_verifies;
    };
    const Case cases[] = {
        {"Signed.AppImage", publisher_signer(), "", true},
        {"Unsigned.AppImage", "", publisher_signer(), false},
        {"Signed.deb", publisher_signer(), other_signer, true},
        {"Other.deb", other_signer, publisher_signer(), false},
    };
    for (const auto& c : cases) {
        const fs::path path = folder_ / "own" / c.name;
        ASSERT_TRUE(make(path, c.held_signer)) << c.name;
        // The hold must be taken before the rename and stay alive until the verification, since it
        // is what keeps the first file reachable once its name points elsewhere.
        const auto held = own->hold_file(c.name);
        ASSERT_TRUE(held) << c.name << ": " << held.error().describe();
        // Another file is renamed into the held one's place.
        const fs::path replacement = folder_ / (std::string("new-") + c.name);
        ASSERT_TRUE(make(replacement, c.replacement_signer)) << c.name;
        fs::rename(replacement, path);
        // For "Other.deb" the held file carries the other signer's signature and must fail,
        // although by now a package signed by the publisher stands at its path. The next check
        // reads that path and must succeed.
        EXPECT_EQ(bool(platform::verify_code_signature(*held, publisher())), c.held_verifies)
            << c.name;
        EXPECT_EQ(bool(verify(path)), !c.held_verifies) << c.name << " by its path";
    }
}

// Two refusals are kept apart here. An ending with no verifier gives unsupported_kind whatever the
// content, while a supported ending over content of the wrong form gives unreadable.
TEST_F(CodeSignature, FilesWithoutTheirKindsLayoutAreRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        SignatureFailure failure;
    };
    // "plain.deb" has the archive's opening line and no members. "truncated.deb" has a member
    // header that declares 4 bytes, but only the 2 bytes "2." follow it.
    const Case cases[] = {
        {"Setup.exe", "MZ not verifiable here", SignatureFailure::unsupported_kind},
        {"Setup.msi", "not verifiable here", SignatureFailure::unsupported_kind},
        {"empty.AppImage", "", SignatureFailure::unreadable},
        {"script.AppImage", "#!/bin/sh\necho hello\n", SignatureFailure::unreadable},
        {"plain.deb", "!<arch>\n", SignatureFailure::unreadable},
        {"truncated.deb",
         "!<arch>\ndebian-binary   0           0     0     100644  4         `\n2.",
         SignatureFailure::unreadable},
        {"text.deb", "not an archive", SignatureFailure::unreadable},
    };
    for (const auto& c : cases) {
        write_file(folder_ / c.name, c.bytes);
        const auto verified = verify(folder_ / c.name);
        // This has to stop the test, because calling error() on a result that holds success is
        // undefined.
        ASSERT_FALSE(verified) << c.name;
        EXPECT_EQ(verified.error(), c.failure) << c.name;
    }
    EXPECT_EQ(verify(folder_ / "missing.AppImage").error(), SignatureFailure::unreadable);
}

TEST_F(CodeSignature, ADebianPackageWithoutItsSignatureOrWithAnExtraMemberIsRefused) {
    const auto members = folder_ / "members";
    // This call also leaves the member files in the folder, and the ar commands below pack those
    // same files again.
    ASSERT_TRUE(make_debian_package(folder_ / "base.deb", members, publisher_signer()));
    const auto run_ar = [](const std::vector<std::string>& arguments) {
        return platform::run_and_wait(platform::ProcessSpec{"ar", arguments});
    };
    const auto unsigned_package = folder_ / "unsigned.deb";
    // The three members are in the order the layout wants, so the missing signature is the one
    // thing wrong and the answer is unsigned_file, not unreadable.
    ASSERT_TRUE(
        run_ar({"rc", unsigned_package.string(), (members / "debian-binary").string(),
                (members / "control.tar.gz").string(), (members / "data.tar.gz").string()}));
    EXPECT_EQ(verify(unsigned_package).error(), SignatureFailure::unsigned_file);

    // A member the signature does not cover, appended to a signed package.
    const auto extended = folder_ / "extended.deb";
    fs::copy_file(folder_ / "base.deb", extended);
    write_file(members / "extra.tar.gz", "more");
    // The "q" operation appends at the end and leaves the existing members as they are, so the
    // signature still matches what it covers. The refusal has to come from the member count or
    // order, hence unreadable.
    ASSERT_TRUE(run_ar({"q", extended.string(), (members / "extra.tar.gz").string()}));
    EXPECT_EQ(verify(extended).error(), SignatureFailure::unreadable);
}

TEST_F(CodeSignature, ADebianPackageWhoseMembersAreNotTheSignedLayoutIsRefused) {
    // Each archive carries a good signature by the publisher over its other members, so only
    // the layout can refuse it.
    struct Case {
        const char* what;
        // The members in archive order. "_gpgorigin" marks the place of the signature; a row that
        // leaves it out gets the signature at the end, as the second row's description says.
        std::vector<std::string> names;
        SignatureFailure failure;
    };
    const Case cases[] = {
        {"no debian-binary",
         {"_gpgorigin", "control.tar.gz", "data.tar.gz"},
         SignatureFailure::unreadable},
        {"no debian-binary, signature last",
         {"control.tar.gz", "data.tar.gz"},
         SignatureFailure::unreadable},
        {"signature first",
         {"_gpgorigin", "debian-binary", "control.tar.gz", "data.tar.gz"},
         SignatureFailure::unreadable},
        {"signature between",
         {"debian-binary", "control.tar.gz", "_gpgorigin", "data.tar.gz"},
         SignatureFailure::unreadable},
        {"control and data swapped",
         {"debian-binary", "data.tar.gz", "control.tar.gz"},
         SignatureFailure::unreadable},
        {"debian-binary not first",
         {"control.tar.gz", "debian-binary", "data.tar.gz"},
         SignatureFailure::unreadable},
        {"control member of another name",
         {"debian-binary", "control.tarball", "data.tar.gz"},
         SignatureFailure::unreadable},
        {"debian-binary twice",
         {"debian-binary", "debian-binary", "control.tar.gz", "data.tar.gz"},
         SignatureFailure::unreadable},
    };
    int index = 0;
    for (const auto& c : cases) {
        // The running number gives every archive its own file, layout-0.deb to layout-7.deb for
        // the eight rows, so none is built over an earlier one.
        const auto package = folder_ / ("layout-" + std::to_string(index++) + ".deb");
        ASSERT_TRUE(make_debian_archive(package, folder_ / "members", publisher_signer(), c.names))
            << c.what;
        const auto verified = verify(package);
        ASSERT_FALSE(verified) << c.what;
        EXPECT_EQ(verified.error(), c.failure) << c.what;
    }
    // The same members in the signed layout verify.
    const auto good = folder_ / "layout-good.deb";
    // Other compressions, or none, are accepted: control.tar.xz and data.tar pass.
    // "control.tarball" above does not, so the start of a member's name is not enough.
    ASSERT_TRUE(make_debian_archive(good, folder_ / "members", publisher_signer(),
                                    {"debian-binary", "control.tar.xz", "data.tar", "_gpgorigin"}));
    EXPECT_TRUE(verify(good));
}

}  // namespace
}  // namespace solvane::testing
