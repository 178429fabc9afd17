#pragma once
// Verification of minisign signatures (Ed25519, plain "Ed" and prehashed
// "ED" forms, with the signed trusted comment). Every failure throws
// UpdateError; nothing is installed unless verify_minisign returns.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "src/updates/error.hpp"

namespace quorvial::updates {

struct MinisignKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signed message is BLAKE2b-512 of the file
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// The key as its base64 line, or the whole public-key file with its
// "untrusted comment:" line. Surrounding white space is ignored.
MinisignKey parse_minisign_key(std::string_view text);
// The four lines of a .minisig file.
MinisignSignature parse_minisign_signature(std::string_view text);

// Checks the key id, the signature over the file read from `fd` (from its
// start; at most `max_bytes`) and the global signature over the trusted
// comment. Reading from the descriptor means the very file that is checked
// is the one later installed.
void verify_minisign(const MinisignKey& key, const MinisignSignature& signature, int fd,
                     std::uint64_t max_bytes);

}  // namespace quorvial::updates
