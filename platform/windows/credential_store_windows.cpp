// The credential store on Windows: the credential manager. An entry is a generic credential
// whose target name is the user, a full stop and the service, with the user as its user name,
// no alias, no attributes and enterprise persistence (it follows a roaming profile). Its blob is
// the secret as UTF-16LE without a terminating zero, the form the platform's other programs
// read.

#include <windows.h>
// needs windows.h before it
#include <wincred.h>

#include <cstring>
#include <memory>

#include "platform/credential_store.hpp"
#include "win32.hpp"

namespace solvane::platform {
namespace {

struct CredentialFree {
    void operator()(CREDENTIALW* credential) const { ::CredFree(credential); }
};

std::wstring target_of(const CredentialName& name) {
    return win32::widen(name.user + "." + name.service);
}

StoreError store_error(DWORD code) {
    return StoreError{"the credential manager failed: " + win32::error_code_of(code).message()};
}

class CredentialManagerStore final : public CredentialStore {
protected:
    std::expected<std::optional<std::string>, StoreError> do_read(
        const CredentialName& name) override {
        CREDENTIALW* found = nullptr;
        if (::CredReadW(target_of(name).c_str(), CRED_TYPE_GENERIC, 0, &found) == FALSE) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_NOT_FOUND) {
                return std::optional<std::string>{};
            }
            return std::unexpected(store_error(code));
        }
        const std::unique_ptr<CREDENTIALW, CredentialFree> credential(found);
        const DWORD size = credential->CredentialBlobSize;
        if (size % 2 != 0) {
            return std::unexpected(StoreError{"stored secret has an odd number of bytes"});
        }
        std::wstring units(size / 2, L'\0');
        if (size != 0) {
            std::memcpy(units.data(), credential->CredentialBlob, size);
        }
        auto secret = win32::narrow(units);
        if (!secret) {
            return std::unexpected(StoreError{"stored secret is not valid UTF-16 text"});
        }
        return std::optional<std::string>{std::move(*secret)};
    }

    std::expected<void, StoreError> do_write(const CredentialName& name,
                                             std::string_view secret) override {
        std::wstring target = target_of(name);
        std::wstring user = win32::widen(name.user);
        std::wstring blob = win32::widen(secret);
        CREDENTIALW credential{};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = target.data();
        credential.CredentialBlobSize = static_cast<DWORD>(blob.size() * sizeof(wchar_t));
        credential.CredentialBlob = reinterpret_cast<BYTE*>(blob.data());
        credential.Persist = CRED_PERSIST_ENTERPRISE;
        credential.UserName = user.data();
        if (::CredWriteW(&credential, 0) == FALSE) {
            return std::unexpected(store_error(::GetLastError()));
        }
        return {};
    }

    std::expected<bool, StoreError> do_remove(const CredentialName& name) override {
        if (::CredDeleteW(target_of(name).c_str(), CRED_TYPE_GENERIC, 0) == FALSE) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_NOT_FOUND) {
                return false;
            }
            return std::unexpected(store_error(code));
        }
        return true;
    }
};

}  // namespace

CredentialStore& system_credential_store() {
    static CredentialManagerStore store;
    return store;
}

}  // namespace solvane::platform
