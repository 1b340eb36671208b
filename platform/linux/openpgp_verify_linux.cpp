/*
 * Checks a detached signature in a throwaway GnuPG home folder that holds just the publisher's
 * key. verify_detached makes the folder, points a GPGME context at it, imports the key, streams
 * the signed data through read_signed_data and then judges each signature in the result. The
 * unique_ptr aliases and PrivateKeyRing release everything on each early return. Their declaration
 * order matters: the context is released before the folder it uses is removed.
 */
#include <gpgme.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "openpgp_verify.hpp"
#include "platform/files.hpp"

namespace solvane::platform::openpgp {
namespace {

struct ContextRelease {
    void operator()(gpgme_ctx_t context) const { gpgme_release(context); }
};
struct DataRelease {
    void operator()(gpgme_data_t data) const { gpgme_data_release(data); }
};
struct KeyRelease {
    void operator()(gpgme_key_t key) const { gpgme_key_unref(key); }
};
using Context = std::unique_ptr<gpgme_context, ContextRelease>;
using Data = std::unique_ptr<gpgme_data, DataRelease>;
using Key = std::unique_ptr<_gpgme_key, KeyRelease>;

// Compares the code alone, because a gpgme_error_t also carries the source of the error in its
// other bits.
bool failed(gpgme_error_t error) {
    return gpgme_err_code(error) != GPG_ERR_NO_ERROR;
}

// A key ring of its own for one verification, so that no key the user trusts takes part and
// nothing of the check stays behind.
class PrivateKeyRing {
public:
    PrivateKeyRing() {
        auto temp = temp_folder();
        if (!temp) {
            return;
        }
        // mkdtemp replaces the X characters in place, so it needs a writable string, and creates
        // the folder with access for this user alone. If it fails, folder_ stays empty, which
        // verify_detached takes as the sign to give up.
        std::string pattern = (*temp / "solvane-verify-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            folder_ = pattern;
        }
    }
    PrivateKeyRing(const PrivateKeyRing&) = delete;
    PrivateKeyRing& operator=(const PrivateKeyRing&) = delete;
    ~PrivateKeyRing() {
        if (!folder_.empty()) {
            // The error_code overload keeps a failed removal from throwing out of the destructor.
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// The final 0 tells GPGME not to copy, so `bytes` must outlive the returned Data.
Data data_from_memory(std::string_view bytes) {
    gpgme_data_t data = nullptr;
    if (failed(gpgme_data_new_from_mem(&data, bytes.data(), bytes.size(), 0))) {
        return nullptr;
    }
    return Data(data);
}

// Bridges GPGME's C callback to the SignedDataReader passed as the handle. A negative count
// becomes -1 with errno set, the way read(2) reports failure, so unreadable data ends the
// verification with an error and is not taken for the end of the data.
ssize_t read_signed_data(void* handle, void* buffer, size_t size) {
    auto& read = *static_cast<SignedDataReader*>(handle);
    const std::int64_t count = read(std::span(static_cast<std::uint8_t*>(buffer), size));
    if (count < 0) {
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(count);
}

// The name must match exactly, byte for byte, and revoked or invalid user ids do not count.
bool has_publisher_name(gpgme_key_t key, std::string_view name) {
    for (gpgme_user_id_t uid = key->uids; uid != nullptr; uid = uid->next) {
        if (uid->revoked == 0 && uid->invalid == 0 && uid->name != nullptr &&
            std::string_view(uid->name) == name) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::expected<void, SignatureFailure> verify_detached(std::string_view signature,
                                                      SignedDataReader read,
                                                      const TrustedPublisher& publisher) {
    if (publisher.openpgp_public_key.empty()) {
        return std::unexpected(SignatureFailure::not_verified);
    }
    static std::once_flag initialised;
    // GPGME requires this call before its other functions; call_once keeps concurrent first
    // verifications from racing on it.
    std::call_once(initialised, [] { gpgme_check_version(nullptr); });

    PrivateKeyRing ring;
    gpgme_ctx_t raw_context = nullptr;
    if (ring.folder().empty() || failed(gpgme_new(&raw_context))) {
        return std::unexpected(SignatureFailure::verifier_failed);
    }
    Context context(raw_context);
    if (failed(gpgme_set_protocol(context.get(), GPGME_PROTOCOL_OpenPGP)) ||
        failed(gpgme_ctx_set_engine_info(context.get(), GPGME_PROTOCOL_OpenPGP, nullptr,
                                         ring.folder().c_str()))) {
        return std::unexpected(SignatureFailure::verifier_failed);
    }

    Data key_data = data_from_memory(publisher.openpgp_public_key);
    if (!key_data || failed(gpgme_op_import(context.get(), key_data.get()))) {
        return std::unexpected(SignatureFailure::verifier_failed);
    }
    const gpgme_import_result_t imported = gpgme_op_import_result(context.get());
    // An import can return without error and still have taken nothing, so the counts are checked
    // too: no key considered, or one turned away, ends the check.
    if (imported == nullptr || imported->considered == 0 || imported->not_imported != 0) {
        return std::unexpected(SignatureFailure::verifier_failed);
    }

    Data signature_data = data_from_memory(signature);
    gpgme_data_cbs callbacks{};
    callbacks.read = read_signed_data;
    gpgme_data_t raw_signed = nullptr;
    // GPGME keeps pointers to `callbacks` and `read`, and both outlive signed_data, which is
    // declared after them.
    if (!signature_data || failed(gpgme_data_new_from_cbs(&raw_signed, &callbacks, &read))) {
        return std::unexpected(SignatureFailure::verifier_failed);
    }
    Data signed_data(raw_signed);
    const gpgme_error_t verified =
        gpgme_op_verify(context.get(), signature_data.get(), signed_data.get(), nullptr);
    if (gpgme_err_code(verified) == GPG_ERR_NO_DATA) {
        return std::unexpected(SignatureFailure::unsigned_file);
    }
    if (failed(verified)) {
        return std::unexpected(SignatureFailure::not_verified);
    }
    const gpgme_verify_result_t result = gpgme_op_verify_result(context.get());
    if (result == nullptr || result->signatures == nullptr) {
        return std::unexpected(SignatureFailure::unsigned_file);
    }
    // Every signature the file carries must be a good one by the publisher.
    for (gpgme_signature_t sig = result->signatures; sig != nullptr; sig = sig->next) {
        // The bits that rule a signature out are tested, and GPGME_SIGSUM_VALID is not asked for:
        // a fresh key ring assigns no trust to the imported key, so even a correct signature may
        // lack it.
        const bool bad_summary =
            (sig->summary &
             (GPGME_SIGSUM_RED | GPGME_SIGSUM_KEY_REVOKED | GPGME_SIGSUM_KEY_EXPIRED |
              GPGME_SIGSUM_SIG_EXPIRED | GPGME_SIGSUM_KEY_MISSING)) != 0;
        if (failed(sig->status) || bad_summary || sig->fpr == nullptr) {
            return std::unexpected(SignatureFailure::not_verified);
        }
        gpgme_key_t raw_key = nullptr;
        // Looks the signer up by fingerprint in the private ring; the 0 asks for the public key.
        if (failed(gpgme_get_key(context.get(), sig->fpr, &raw_key, 0))) {
            return std::unexpected(SignatureFailure::not_verified);
        }
        const Key key(raw_key);
        if (key->revoked != 0 || key->expired != 0 || key->disabled != 0 || key->invalid != 0) {
            return std::unexpected(SignatureFailure::not_verified);
        }
        if (!has_publisher_name(key.get(), publisher.name)) {
            // Reached when the signature itself holds but no usable user id of the key bears the
            // publisher's name.
            return std::unexpected(SignatureFailure::other_signer);
        }
    }
    return {};
}

}  // namespace solvane::platform::openpgp
