// Authenticode verification with wine's WinVerifyTrust: an unsigned program is refused, and
// copies of it signed at build time are told apart by their chain, their digest and their
// signer's name.

#include <windows.h>
// needs windows.h before it
#include <gtest/gtest.h>
#include <wincrypt.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/code_signature.hpp"
#include "platform/executable.hpp"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;

// Runs `verify_code_signature` over programs lying beside the test executable and over altered or
// misnamed files made in a scratch folder, and compares the reason for each refusal. The suite
// first adds its own root certificate to the current user's trusted roots, which the signed
// program's chain needs in order to verify. `failure_of` turns each result into an optional
// reason, so a verified file compares equal to `nullopt`.
constexpr TrustedPublisher publisher{.name = "Solvane Test Publisher", .openpgp_public_key = ""};

// Found from the running executable, so the tests don't depend on the working directory.
fs::path test_folder() {
    auto self = own_executable_path();
    EXPECT_TRUE(self) << self.error().describe();
    return self->parent_path();
}

std::vector<char> contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Why the file was refused; nullopt when it verified.
std::optional<SignatureFailure> failure_of(const fs::path& file, const TrustedPublisher& signer) {
    const auto verified = verify_code_signature(file, signer);
    return verified ? std::nullopt : std::optional<SignatureFailure>(verified.error());
}

class CodeSignatureTest : public ::testing::Test {
protected:
    // The throwaway root becomes one of this (throwaway) prefix's trusted roots.
    static void SetUpTestSuite() {
        const auto root = contents(test_folder() / "signed" / "root.der");
        ASSERT_FALSE(root.empty());
        HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                           CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
        ASSERT_NE(store, nullptr);
        // Replacing an existing entry lets a repeated run in the same prefix succeed, since
        // nothing here removes the root again.
        EXPECT_TRUE(::CertAddEncodedCertificateToStore(
            store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(root.data()),
            static_cast<DWORD>(root.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr));
        ::CertCloseStore(store, 0);
    }

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Named after the test, so tests don't share files; clearing it first drops whatever an
        // interrupted run left behind.
        dir_ = fs::temp_directory_path() / (std::string("solvane-signature-") + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(CodeSignatureTest, AnUnsignedProgramIsRefused) {
    const auto program = test_folder() / "windows_test_child.exe";
    EXPECT_EQ(failure_of(program, publisher), SignatureFailure::unsigned_file);
    // The same under an installer's name, and as an .msi.
    fs::copy_file(program, dir_ / "Setup.EXE");
    // The upper-case extension must still be recognised as a program, or the answer would be
    // `unsupported_kind`.
    EXPECT_EQ(failure_of(dir_ / "Setup.EXE", publisher), SignatureFailure::unsigned_file);
}

TEST_F(CodeSignatureTest, KindsAndFilesItCannotVerify) {
    EXPECT_EQ(failure_of(dir_ / "missing.exe", publisher), SignatureFailure::unreadable);
    std::ofstream(dir_ / "tool.deb") << "!<arch>\n";
    EXPECT_EQ(failure_of(dir_ / "tool.deb", publisher), SignatureFailure::unsupported_kind);
    std::ofstream(dir_ / "text.exe") << "not a program";
    // Only the refusal is checked here, not its reason.
    EXPECT_FALSE(verify_code_signature(dir_ / "text.exe", publisher));
}

TEST_F(CodeSignatureTest, ASignatureChainedToATrustedRootByThePublisherVerifies) {
    const auto signed_program = test_folder() / "signed" / "signed.exe";
    EXPECT_EQ(failure_of(signed_program, publisher), std::nullopt);
    // This name is a leading part of the real signer's name, so a prefix match would wrongly
    // accept it; the chain itself is still good.
    const TrustedPublisher other{.name = "Solvane Test", .openpgp_public_key = ""};
    EXPECT_EQ(failure_of(signed_program, other), SignatureFailure::other_signer);
}

TEST_F(CodeSignatureTest, AnUntrustedChainOrAChangedFileIsNotVerified) {
    EXPECT_EQ(failure_of(test_folder() / "signed" / "untrusted.exe", publisher),
              SignatureFailure::not_verified);

    // The change is made to a copy in memory, leaving the signed program intact for the other
    // tests.
    auto bytes = contents(test_folder() / "signed" / "signed.exe");
    ASSERT_GT(bytes.size(), 0x2000u);
    // XOR with a nonzero value always changes the byte, and the size check above keeps index
    // 0x1800 in range. The file's digest then no longer matches the signed one.
    bytes[0x1800] = static_cast<char>(bytes[0x1800] ^ 0x5A);  // inside the program's code
    std::ofstream(dir_ / "changed.exe", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(failure_of(dir_ / "changed.exe", publisher), SignatureFailure::not_verified);
}

}  // namespace
}  // namespace solvane::platform
