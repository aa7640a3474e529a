/*
 * Checks signature verification against stored key, signature and message files, first as they are
 * and then with one thing changed at a time. Key and signature files are wrapped in Base64 as a
 * whole before they are decoded, so a signature line is Base64 within Base64. The tampering
 * helpers edit the inner text, and verify_error turns the outcome into a message that can be
 * compared.
 */
#include "minisign.h"

#include <gtest/gtest.h>

#include <functional>

#include "test_util.h"

namespace vorna {
namespace {

using test::base64;
using test::read_data;

const std::string kMessage = read_data("msg.txt");

// Returns "" for a valid signature, else the message. A key that cannot be decoded ends up here
// too, not just a failed verification.
std::string verify_error(const std::string& pub_file, const std::string& sig_file, const std::string& message) {
  try {
    verify_signature(decode_public_key(base64(pub_file)), base64(sig_file), test::bytes(message));
    return "";
  } catch (const UpdateError& error) {
    return error.what();
  }
}

TEST(Minisign, AcceptsKnownGoodSignaturesOfBothAlgorithms) {
  for (const char* sig : {"prehashed.minisig", "legacy.minisig"})
    EXPECT_EQ(verify_error(read_data("test.pub"), read_data(sig), kMessage), "") << sig;
}

TEST(Minisign, DecodesTheKeyIdOfThePublicKey) {
  PublicKey key = decode_public_key(base64(read_data("test.pub")));
  // "8DC88D7ABF164FD5" printed by minisign is the little-endian id
  EXPECT_EQ(key.key_id[0], 0xD5);
  EXPECT_EQ(key.key_id[7], 0x8D);
}

// Replaces the n-th line of a signature file.
std::string with_line(std::string file, int n, const std::function<std::string(std::string)>& change) {
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) start = file.find('\n', start) + 1;
  std::size_t end = file.find('\n', start);
  return file.replace(start, end - start, change(file.substr(start, end - start)));
}

// Flips bits of the decoded Base64 line at byte `at`.
std::string flip(const std::string& line, std::size_t at, unsigned char mask = 1) {
  // Base64 text is longer than what it decodes to, so its length is room enough.
  std::vector<unsigned char> raw(line.size());
  std::size_t length;
  sodium_base642bin(raw.data(), raw.size(), line.data(), line.size(), nullptr, &length, nullptr,
                    sodium_base64_VARIANT_ORIGINAL);
  // `at` must lie within the decoded bytes. Bytes 0 and 1 name the algorithm and 2 to 9 the key
  // id, so byte 40 is in the signature proper. Mask 0x20 on byte 1 turns "ED" (prehashed) into
  // "Ed" (legacy).
  raw[at] ^= mask;
  return base64(std::string(raw.begin(), raw.begin() + static_cast<long>(length)));
}

TEST(Minisign, RejectsEveryTampering) {
  const std::string pub = read_data("test.pub"), sig = read_data("prehashed.minisig");
  const std::string failed = "The signature verification failed";
  struct Case {
    const char* what;
    std::string pub, sig, message, error;  // error: how the message starts
  } cases[] = {
      {"changed file", pub, sig, kMessage + "x", failed},
      {"truncated file", pub, sig, kMessage.substr(1), failed},
      {"legacy signature, changed file", pub, read_data("legacy.minisig"), "X" + kMessage.substr(1), failed},
      {"flipped signature bit", pub, with_line(sig, 1, [](auto l) { return flip(l, 40); }), kMessage, failed},
      {"edited trusted comment", pub, with_line(sig, 2, [](auto l) { return l + "0"; }), kMessage,
       failed + ": the trusted comment was altered"},
      {"flipped global signature bit", pub, with_line(sig, 3, [](auto l) { return flip(l, 5); }), kMessage,
       failed + ": the trusted comment was altered"},
      {"another key's signature", pub, read_data("other.minisig"), kMessage,
       "The signature was made with key 2B59E77E54D44CC1, not with the update key 8DC88D7ABF164FD5"},
      {"algorithm switched to legacy", pub, with_line(sig, 1, [](auto l) { return flip(l, 1, 0x20); }), kMessage, failed},
      {"unknown algorithm", pub, with_line(sig, 1, [](auto l) { return flip(l, 0); }), kMessage,
       "Unsupported signature algorithm"},
      {"not Base64", pub, with_line(sig, 1, [](auto l) { return l + "!"; }), kMessage, "Invalid encoding"},
      {"missing trusted comment", pub, sig.substr(0, sig.find("trusted comment")), kMessage, "Invalid encoding"},
      {"empty signature", pub, "", kMessage, "Invalid encoding"},
  };
  for (const auto& c : cases) {
    std::string error = verify_error(c.pub, c.sig, c.message);
    EXPECT_TRUE(error.starts_with(c.error)) << c.what << ": " << error;
    // A prefix match would let an altered trusted comment pass for a changed file, as both
    // messages start alike; the plain failure must therefore match whole.
    if (c.error == failed) {
      EXPECT_EQ(error, failed) << c.what;
    }
  }
}

// The inner text is empty, lacks its comment line, or has a key four characters (three bytes)
// short. The last check fails earlier, at the outer Base64.
TEST(Minisign, RejectsMalformedPublicKeys) {
  const std::string pub = read_data("test.pub");
  for (const std::string& bad : {std::string(""), pub.substr(pub.find('\n') + 1), with_line(pub, 1, [](auto l) { return l.substr(4); })})
    EXPECT_THROW(decode_public_key(base64(bad)), UpdateError);
  EXPECT_THROW(decode_public_key("not base64!"), UpdateError);
}

}  // namespace
}  // namespace vorna
