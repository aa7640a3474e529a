// Digests of seeded computations. The parity test compares the native and the wasm lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vz {

// 64-bit FNV-1a over the exact bits of what is added. (The wasm toolchain's library has no std::bit_cast.)
class Digest {
 public:
  void add(uint64_t v) {
    for (int i = 0; i < 8; ++i) byte(static_cast<uint8_t>(v >> (8 * i)));
  }
  void add(double v) { add(__builtin_bit_cast(uint64_t, v)); }
  void add(float v) { add(static_cast<uint64_t>(__builtin_bit_cast(uint32_t, v))); }
  void add(std::string_view s) {
    for (char c : s) byte(static_cast<uint8_t>(c));
  }
  std::string hex() const;
  uint64_t value() const { return h_; }

 private:
  void byte(uint8_t b) { h_ = (h_ ^ b) * 1099511628211ull; }
  uint64_t h_ = 14695981039346656037ull;
};

// Named digests, in a fixed order: each covers one deterministic part of the core.
std::vector<std::pair<std::string, std::string>> parityDigests();

}  // namespace vz
