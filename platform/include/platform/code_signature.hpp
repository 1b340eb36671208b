#pragma once
// Whether a downloaded program carries the code signature of a given publisher. Each system
// verifies the signatures it knows: on Linux the OpenPGP signatures embedded in Debian packages
// and AppImages, checked against the publisher's public key that the build carries.

#include <expected>
#include <filesystem>
#include <string_view>

#include "platform/own_folder.hpp"

namespace solvane::platform {

// The publisher every verified file must be signed by.
struct TrustedPublisher {
    // The signer's name: the user id's name of an OpenPGP key, the subject of a certificate.
    std::string_view name;
    // The publisher's OpenPGP public key (armoured), where files carry OpenPGP signatures;
    // empty when the build carries none, and then no such file verifies.
    std::string_view openpgp_public_key;
};

enum class SignatureFailure {
    unsupported_kind,  // this system cannot verify files of this kind
    unreadable,        // the file cannot be read, or its layout is not that of its kind
    unsigned_file,     // the file carries no signature
    not_verified,      // the signature is not a good one by the publisher's key
    other_signer,      // good, but the key does not carry the publisher's name
    verifier_failed,   // the verification itself could not run
};

// Verifies that `file`, whose kind its name's ending tells, is signed by `publisher`.
std::expected<void, SignatureFailure> verify_code_signature(const std::filesystem::path& file,
                                                            const TrustedPublisher& publisher);

// The same for the file `file` holds open, read through it, so that it is the file verified
// whatever its path names by now; its path tells its kind.
std::expected<void, SignatureFailure> verify_code_signature(const HeldFile& file,
                                                            const TrustedPublisher& publisher);

}  // namespace solvane::platform
