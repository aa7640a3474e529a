// Verifies minisign signatures (Ed25519; legacy "Ed" over the bytes, prehashed "ED" over
// their BLAKE2b-512) against a public key built into the executable.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "feed.h"

namespace vorna {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id;
  std::array<std::uint8_t, 32> key;
};

// From the Base64 encoding of a whole public-key file (comment line and key line).
PublicKey decode_public_key(std::string_view base64_file);

// Checks, in order: the key id, the signature over the bytes, the signature over the trusted
// comment. Throws UpdateError with the reason; returns only when everything holds.
void verify_signature(const PublicKey& key, std::string_view base64_signature_file,
                      std::span<const std::uint8_t> data);

}  // namespace vorna
