/*
 * Checks minisign signatures with libsodium. Keys and signatures arrive as Base64 of a whole
 * minisign file, so both are decoded twice: first the file, then the Base64 lines inside it.
 * decode_public_key yields the key that verify_signature needs. verify_signature returns nothing:
 * coming back without an exception is the only sign of success, so the data must not be used
 * before that.
 */
#include "minisign.h"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace vorna {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

std::vector<std::uint8_t> from_base64(std::string_view text, std::string_view what) {
  // Base64 turns four characters into three bytes, so the text's own length is always room enough;
  // the surplus is cut off below.
  std::vector<std::uint8_t> out(text.size());
  std::size_t length = 0;
  const char* end = nullptr;
  // Line breaks are skipped. Given an end pointer, libsodium stops at the first foreign character
  // without failing, so end is compared with the end of the text to refuse trailing junk.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), "\r\n", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    throw UpdateError("Invalid encoding of the " + std::string(what));
  out.resize(length);
  return out;
}

// The results are views into text, so its storage must outlive them. A final line break adds no
// empty line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

std::string hex_id(std::span<const std::uint8_t, 8> id) {
  // minisign prints the id as a little-endian 64-bit number
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 7; i >= 0; --i) out += {kHex[id[i] >> 4], kHex[id[i] & 15]};
  return out;
}

}  // namespace

PublicKey decode_public_key(std::string_view base64_file) {
  auto file = from_base64(base64_file, "public key");
  auto text = lines(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  if (text.size() < 2 || !text[0].starts_with(kUntrusted)) throw UpdateError("Invalid encoding of the public key");
  auto raw = from_base64(text[1], "public key");
  // Two bytes of algorithm, eight of key id and 32 of key make 42; the copies below rely on this
  // size.
  if (raw.size() != 42) throw UpdateError("Invalid encoding of the public key");
  if (raw[0] != 'E' || raw[1] != 'd') throw UpdateError("Unsupported public key algorithm");
  PublicKey key;
  std::memcpy(key.key_id.data(), raw.data() + 2, 8);
  std::memcpy(key.key.data(), raw.data() + 10, 32);
  return key;
}

void verify_signature(const PublicKey& key, std::string_view base64_signature_file,
                      std::span<const std::uint8_t> data) {
  // Harmless to repeat: a second call returns 1, and only a negative result is a failure.
  if (sodium_init() < 0) throw UpdateError("the signature library failed to start");
  auto file = from_base64(base64_signature_file, "signature");
  auto text = lines(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  if (text.size() < 4 || !text[0].starts_with(kUntrusted) || !text[2].starts_with(kTrusted))
    throw UpdateError("Invalid encoding of the signature");
  auto signature = from_base64(text[1], "signature");
  auto global = from_base64(text[3], "signature");
  // 74 is two bytes of algorithm, eight of key id and a 64-byte signature.
  if (signature.size() != 74 || global.size() != crypto_sign_BYTES) throw UpdateError("Invalid encoding of the signature");

  // "ED" signs a BLAKE2b hash of the data, "Ed" the data itself.
  bool prehashed = signature[0] == 'E' && signature[1] == 'D';
  bool legacy = signature[0] == 'E' && signature[1] == 'd';
  if (!prehashed && !legacy) throw UpdateError("Unsupported signature algorithm");

  std::span<const std::uint8_t, 8> id(signature.data() + 2, 8);
  // The id only serves to give a clearer message for a wrong key; the proof is the signature check
  // below.
  if (std::memcmp(id.data(), key.key_id.data(), 8) != 0)
    throw UpdateError("The signature was made with key " + hex_id(id) + ", not with the update key " +
                      hex_id(key.key_id));

  const std::uint8_t* sig = signature.data() + 10;
  // Declared outside the branch because message may point at it until the check is done.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest;
  std::span<const std::uint8_t> message = data;
  if (prehashed) {
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    message = digest;
  }
  if (crypto_sign_verify_detached(sig, message.data(), message.size(), key.key.data()) != 0)
    throw UpdateError("The signature verification failed");

  std::string_view comment = text[2].substr(kTrusted.size());
  // The second signature covers the first signature's 64 bytes followed by the comment without its
  // prefix, which ties the comment to this very signature. The untrusted comment on the first line
  // is covered by neither.
  std::vector<std::uint8_t> signed_comment(sig, sig + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global.data(), signed_comment.data(), signed_comment.size(), key.key.data()) != 0)
    throw UpdateError("The signature verification failed: the trusted comment was altered");
}

}  // namespace vorna
