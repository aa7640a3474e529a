// Small helpers shared by the host's unit tests.
#pragma once
#include <sodium.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vorna::test {

// A missing file gives an empty string, not an error, so a wrong name shows up only in the check
// that uses the data.
inline std::string read_data(const std::string& name) {
  std::ifstream in(std::string(VORNA_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string base64(const std::string& bytes) {
  // The length includes a terminating NUL: three bytes need 4 + 1 = 5. That is why the last
  // character is dropped below.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

inline std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace vorna::test
