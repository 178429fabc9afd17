/*
 * Parses minisign keys and signatures and checks a file against them with libsodium. The parsers
 * cut the text into lines, decode base64 and copy fixed-size fields out by offset; verify_minisign
 * then compares key ids, reads the file and makes two signature checks, first over the file or its
 * hash, then over the trusted comment. Both checks use the same public key, and the second is
 * reached only if the first holds.
 */
#include "src/updates/minisign.hpp"

#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace quorvial::updates {
namespace {

// sodium_init returns 1 when the library is already set up, so this can be called for each
// verification.
void ensure_sodium() {
  if (sodium_init() < 0) throw UpdateError("The signature check could not be started.");
}

std::string_view trim_ascii(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The views point into text, which must outlive them. A final newline adds no empty line:
// "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::uint8_t> base64_decode(std::string_view text, const char* what) {
  std::vector<std::uint8_t> out(text.size());
  std::size_t length = 0;
  // No characters are set to be ignored and no end pointer is passed, so a blank or stray
  // character anywhere is an error; callers trim the line first.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw UpdateError(std::string("The ") + what + " is not valid base64.");
  }
  out.resize(length);
  return out;
}

constexpr std::string_view kUntrusted = "untrusted comment:";
// Includes the space, so that what follows is exactly the signed text.
constexpr std::string_view kTrusted = "trusted comment: ";

bool verify_file_signature(const MinisignKey& key, const MinisignSignature& sig,
                           const unsigned char* message, std::size_t length) {
  return crypto_sign_verify_detached(sig.signature.data(), message, length,
                                     key.public_key.data()) == 0;
}

void check_key_id(const MinisignKey& key, const MinisignSignature& sig) {
  // Gives a clearer message than a failed signature would; a matching id proves nothing about the
  // file.
  if (key.key_id != sig.key_id) {
    throw UpdateError("The update was signed with a different key than this program trusts.");
  }
}

void check_global(const MinisignKey& key, const MinisignSignature& sig) {
  // The signed message is the 64 signature bytes followed by the comment, which ties the comment
  // to this one signature.
  std::vector<unsigned char> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(),
                                  key.public_key.data()) != 0) {
    throw UpdateError("The update's signed comment does not match its signature.");
  }
}

[[noreturn]] void bad_signature() {
  throw UpdateError("The update's signature does not match the downloaded file.");
}

}  // namespace

MinisignKey parse_minisign_key(std::string_view text) {
  std::vector<std::string_view> lines = split_lines(trim_ascii(text));
  std::string_view line = lines.empty() ? std::string_view() : trim_ascii(lines.front());
  if (lines.size() == 2 && line.substr(0, kUntrusted.size()) == kUntrusted) {
    line = trim_ascii(lines[1]);
  } else if (lines.size() != 1) {
    throw UpdateError("The update key is not a minisign public key.");
  }
  std::vector<std::uint8_t> raw = base64_decode(line, "update key");
  // 42 bytes: 2 for the algorithm, 8 for the key id from offset 2 and 32 for the key from offset
  // 10.
  if (raw.size() != 42 || raw[0] != 'E' || raw[1] != 'd') {
    throw UpdateError("The update key is not a minisign public key.");
  }
  MinisignKey key;
  std::memcpy(key.key_id.data(), raw.data() + 2, 8);
  std::memcpy(key.public_key.data(), raw.data() + 10, 32);
  return key;
}

MinisignSignature parse_minisign_signature(std::string_view text) {
  std::vector<std::string_view> lines = split_lines(trim_ascii(text));
  if (lines.size() != 4 || lines[0].substr(0, kUntrusted.size()) != kUntrusted ||
      lines[2].substr(0, kTrusted.size()) != kTrusted) {
    throw UpdateError("The update's signature is not in minisign form.");
  }
  MinisignSignature sig;
  std::vector<std::uint8_t> raw = base64_decode(trim_ascii(lines[1]), "update's signature");
  // 74 bytes: 2 for the algorithm, 8 for the key id and 64 for the signature. A second letter d
  // means the file itself was signed, D its hash.
  if (raw.size() != 74 || raw[0] != 'E' || (raw[1] != 'd' && raw[1] != 'D')) {
    throw UpdateError("The update's signature is not in minisign form.");
  }
  sig.prehashed = raw[1] == 'D';
  std::memcpy(sig.key_id.data(), raw.data() + 2, 8);
  std::memcpy(sig.signature.data(), raw.data() + 10, 64);
  // Not trimmed: check_global needs the bytes as they were signed, and a lost blank would make it
  // fail.
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::vector<std::uint8_t> global = base64_decode(trim_ascii(lines[3]), "update's signature");
  if (global.size() != 64) throw UpdateError("The update's signature is not in minisign form.");
  std::memcpy(sig.global_signature.data(), global.data(), 64);
  return sig;
}

void verify_minisign(const MinisignKey& key, const MinisignSignature& sig, int fd,
                     std::uint64_t max_bytes) {
  ensure_sodium();
  check_key_id(key, sig);
  // The download leaves the offset at the end of the file; without the rewind the loop would read
  // nothing.
  if (::lseek(fd, 0, SEEK_SET) != 0) throw UpdateError("The downloaded update cannot be read.");
  crypto_generichash_state hash;
  crypto_generichash_init(&hash, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<unsigned char> whole;  // the legacy form signs the file itself
  std::vector<unsigned char> buffer(1 << 16);
  std::uint64_t total = 0;
  for (;;) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw UpdateError("The downloaded update cannot be read.");
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    // Tested before the block is stored, so whole never grows beyond max_bytes; a file of exactly
    // that size passes.
    if (total > max_bytes) throw UpdateError("The downloaded update is larger than allowed.");
    if (sig.prehashed) {
      crypto_generichash_update(&hash, buffer.data(), static_cast<std::size_t>(got));
    } else {
      whole.insert(whole.end(), buffer.begin(), buffer.begin() + got);
    }
  }
  bool good;
  if (sig.prehashed) {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash_final(&hash, digest, sizeof digest);
    good = verify_file_signature(key, sig, digest, sizeof digest);
  } else {
    good = verify_file_signature(key, sig, whole.data(), whole.size());
  }
  if (!good) bad_signature();
  check_global(key, sig);
}

}  // namespace quorvial::updates
