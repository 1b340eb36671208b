#pragma once
// Checking one detached OpenPGP signature against one publisher's key, with GPGME.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string_view>

#include "platform/code_signature.hpp"

namespace solvane::platform::openpgp {

// Gives the next bytes of the signed data into `buffer`: how many (0 at the end), or -1 when
// they cannot be read.
using SignedDataReader = std::function<std::int64_t(std::span<std::uint8_t> buffer)>;

// Verifies the detached `signature` over the data `read` gives: good only when it is made by
// the key `publisher` carries and that key has a valid user id whose name is the publisher's.
std::expected<void, SignatureFailure> verify_detached(std::string_view signature,
                                                      SignedDataReader read,
                                                      const TrustedPublisher& publisher);

}  // namespace solvane::platform::openpgp
