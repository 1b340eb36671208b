// Windows verifies the installer kinds it starts, ".exe" and ".msi", by their Authenticode
// signature: WinVerifyTrust checks the file's digest and the signing certificate's chain to a
// trusted root (revocation is not looked up, so no network is needed), and the signer's display
// name in that certificate must be the publisher's name exactly. Other kinds cannot be verified.

#include <windows.h>
// need windows.h before them
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <string>

#include "platform/code_signature.hpp"
#include "textkit/ascii.hpp"
#include "win32.hpp"

namespace solvane::platform {
namespace {

using Failure = SignatureFailure;

bool has_authenticode_kind(const std::filesystem::path& file) {
    const std::string name =
        textkit::to_ascii_lower(win32::narrow_replacing(file.filename().native()));
    return name.ends_with(".exe") || name.ends_with(".msi");
}

// One verification by WinVerifyTrust, whose state is released when it ends.
class TrustVerification {
public:
    explicit TrustVerification(const std::filesystem::path& file) {
        file_.cbStruct = sizeof file_;
        file_.pcwszFilePath = file.c_str();
        data_.cbStruct = sizeof data_;
        data_.dwUIChoice = WTD_UI_NONE;
        data_.fdwRevocationChecks = WTD_REVOKE_NONE;
        data_.dwUnionChoice = WTD_CHOICE_FILE;
        data_.pFile = &file_;
        data_.dwStateAction = WTD_STATEACTION_VERIFY;
        data_.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
        status_ = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
        last_error_ = ::GetLastError();
    }
    TrustVerification(const TrustVerification&) = delete;
    TrustVerification& operator=(const TrustVerification&) = delete;
    ~TrustVerification() {
        data_.dwStateAction = WTD_STATEACTION_CLOSE;
        (void)::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
    }

    LONG status() const { return status_; }
    DWORD last_error() const { return last_error_; }

    // The file's signer, while this verification lives.
    const CRYPT_PROVIDER_SGNR* signer() const {
        CRYPT_PROVIDER_DATA* provider = ::WTHelperProvDataFromStateData(data_.hWVTStateData);
        return provider != nullptr ? ::WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0)
                                   : nullptr;
    }

private:
    GUID action_ = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_FILE_INFO file_{};
    WINTRUST_DATA data_{};
    LONG status_ = 0;
    DWORD last_error_ = 0;
};

Failure failure_of(LONG status, DWORD last_error) {
    switch (static_cast<HRESULT>(status)) {
        case TRUST_E_NOSIGNATURE:
            // The same status tells of a file without a signature and of one whose signature
            // cannot be read; the thread's error tells them apart.
            if (static_cast<HRESULT>(last_error) == TRUST_E_NOSIGNATURE ||
                static_cast<HRESULT>(last_error) == TRUST_E_SUBJECT_FORM_UNKNOWN ||
                static_cast<HRESULT>(last_error) == TRUST_E_PROVIDER_UNKNOWN) {
                return Failure::unsigned_file;
            }
            return Failure::not_verified;
        case TRUST_E_SUBJECT_FORM_UNKNOWN:
            return Failure::unreadable;
        case TRUST_E_PROVIDER_UNKNOWN:
        case TRUST_E_ACTION_UNKNOWN:
            return Failure::verifier_failed;
        default:
            return Failure::not_verified;
    }
}

// Whether the signer's certificate chain, as the verification built it, ends in a trusted root
// with no fault on the way. WinVerifyTrust's Authenticode policy already demands this; it is
// asked again of the chain itself so that a verifier that stops short (wine's does) cannot let
// a self-signed certificate through.
bool chain_is_trusted(const CRYPT_PROVIDER_SGNR& signer) {
    if (signer.pChainContext == nullptr) {
        return false;
    }
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    return ::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_BASE, signer.pChainContext, &policy,
                                              &status) != FALSE &&
           status.dwError == ERROR_SUCCESS;
}

std::optional<std::wstring> display_name(PCCERT_CONTEXT certificate) {
    const DWORD size =
        ::CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
    if (size <= 1) {
        return std::nullopt;
    }
    std::wstring name(size, L'\0');
    ::CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), size);
    name.resize(size - 1);
    return name;
}

}  // namespace

std::expected<void, SignatureFailure> verify_code_signature(const std::filesystem::path& file,
                                                            const TrustedPublisher& publisher) {
    if (!has_authenticode_kind(file)) {
        return std::unexpected(Failure::unsupported_kind);
    }
    {
        const win32::Handle readable(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                                   nullptr));
        if (!readable) {
            return std::unexpected(Failure::unreadable);
        }
    }
    const TrustVerification verification(file);
    if (verification.status() != ERROR_SUCCESS) {
        return std::unexpected(failure_of(verification.status(), verification.last_error()));
    }
    const CRYPT_PROVIDER_SGNR* signer = verification.signer();
    if (signer == nullptr) {
        return std::unexpected(Failure::verifier_failed);
    }
    if (!chain_is_trusted(*signer)) {
        return std::unexpected(Failure::not_verified);
    }
    const CRYPT_PROVIDER_CERT* certificate =
        ::WTHelperGetProvCertFromChain(const_cast<CRYPT_PROVIDER_SGNR*>(signer), 0);
    if (certificate == nullptr || certificate->pCert == nullptr) {
        return std::unexpected(Failure::verifier_failed);
    }
    const auto name = display_name(certificate->pCert);
    if (!name || publisher.name.empty() || *name != win32::widen(publisher.name)) {
        return std::unexpected(Failure::other_signer);
    }
    return {};
}

std::expected<void, SignatureFailure> verify_code_signature(const HeldFile& file,
                                                            const TrustedPublisher& publisher) {
    // WinVerifyTrust reads the file by its path, which keeps naming the held file: while it is
    // held, no one can write, rename or remove it.
    auto verified = verify_code_signature(file.path(), publisher);
    if (verified && !file.still_at_path()) {
        return std::unexpected(Failure::unreadable);
    }
    return verified;
}

}  // namespace solvane::platform
