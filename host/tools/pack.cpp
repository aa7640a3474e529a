// vorna-pack OUT NAME SOURCE...
// Packs files into a read-only table of Brotli-compressed entries for the host: writes OUT.bin
// (the compressed bytes) and OUT.cpp (the sorted index, defining vorna::packed::NAME with each
// entry's digest, and NAME_pack, where OUT.bin lies in memory). A SOURCE is a folder, packed at
// "/", or "/url/path=FILE". Outputs are
// rewritten only when their bytes change, so the host relinks only when the content did;
// compressed entries are cached by the source's digest, so unchanged files are not recompressed.
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_if_changed(const fs::path& path, const std::string& bytes) {
  if (fs::exists(path) && read_file(path) == bytes) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::string hex_digest(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char hex[sizeof digest * 2 + 1];
  return sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
}

// What the host checks an entry against when it serves it.
std::string entry_digest(const std::string& bytes) {
  std::string digest(crypto_generichash_BYTES, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0);
  return digest;
}

std::string compress(const std::string& bytes, const fs::path& cached) {
  if (fs::exists(cached)) return read_file(cached);
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    throw std::runtime_error("Brotli failed");
  out.resize(size);
  write_if_changed(cached, out);
  return out;
}

// URL path -> source file
std::map<std::string, fs::path> collect(const std::vector<std::string>& sources) {
  std::map<std::string, fs::path> files;
  auto add = [&](std::string url, fs::path file) {
    if (!files.emplace(url, file).second) throw std::runtime_error("two sources for " + url);
  };
  for (const auto& source : sources) {
    if (auto eq = source.find('='); eq != std::string::npos && source.starts_with('/')) {
      add(source.substr(0, eq), source.substr(eq + 1));
      continue;
    }
    if (!fs::is_directory(source)) throw std::runtime_error(source + " is not a folder (build the page first)");
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
      if (!entry.is_regular_file()) continue;
      std::string url = "/";
      add(url.append(fs::relative(entry.path(), source).generic_string()), entry.path());
    }
  }
  if (files.empty()) throw std::runtime_error("nothing to pack");
  return files;
}

std::string c_string(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else out += static_cast<char>(c);
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: vorna-pack OUT NAME SOURCE...\n");
    return 2;
  }
  try {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
    std::string out = argv[1];
    std::string name = argv[2];
    fs::path cache = out + ".cache";
    fs::create_directories(cache);
    auto files = collect({argv + 3, argv + argc});

    std::set<fs::path> used;  // cache entries of this table; the rest are stale
    std::string blob;
    std::ostringstream index;
    std::size_t raw_total = 0;
    for (const auto& [url, file] : files) {
      std::string bytes = read_file(file);
      fs::path cached = cache / (hex_digest(bytes) + ".br");
      used.insert(cached);
      std::string packed = compress(bytes, cached);
      index << "    {" << c_string(url) << ", {blob + " << blob.size() << ", " << packed.size() << "}, "
            << bytes.size() << ", {" << c_string(entry_digest(bytes)) << ", " << crypto_generichash_BYTES << "}},\n";
      raw_total += bytes.size();
      blob += packed;
      blob.append((16 - blob.size() % 16) % 16, '\0');
    }
    fs::path bin = fs::absolute(out + ".bin");
    if (bin.string().find_first_of("\"\\\n") != std::string::npos) throw std::runtime_error("unusable output path");
    std::string symbol = "vorna_packed_" + name;
    // the bytes go in as they are: ELF (Linux) hides the symbols; PE/COFF (Windows) has no such mark
    auto embed = [&](std::string_view section, bool hidden, std::string_view back) {
      auto label = [&](const std::string& name) {
        return ".globl " + name + "\\n" + (hidden ? ".hidden " + name + "\\n" : "") + name + ":\\n";
      };
      std::ostringstream a;
      a << "__asm__(\"" << section << "\\n.balign 16\\n" << label(symbol) << ".incbin \\\"" << bin.string() << "\\\"\\n"
        << label(symbol + "_end") << back << "\\n\");\n";
      return a.str();
    };
    std::ostringstream cpp;
    cpp << "// Generated by vorna-pack; do not edit.\n#include \"packed.h\"\n\n"
        << "#ifdef _WIN32\n" << embed(".section .rdata,\\\"dr\\\"", false, ".text") << "#else\n"
        << embed(".section .rodata", true, ".previous") << "#endif\n"
        << "extern \"C\" const unsigned char " << symbol << "[], " << symbol << "_end[];\n\n"
        << "namespace vorna::packed {\nnamespace {\nconst unsigned char* const blob = " << symbol << ";\n"
        << "const PackedFile files[] = {\n" << index.str() << "};\n}  // namespace\n"
        << "extern const PackedTable " << name << "{files};\n"
        << "extern const std::span<const std::uint8_t> " << name << "_pack{" << symbol << ", " << symbol << "_end};\n"
        << "}  // namespace vorna::packed\n";
    for (const auto& entry : fs::directory_iterator(cache))
      if (!used.contains(entry.path())) fs::remove(entry.path());
    write_if_changed(bin, blob);
    write_if_changed(out + ".cpp", cpp.str());
    std::printf("vorna-pack: %s: %zu files, %zu bytes, %zu packed\n", name.c_str(), files.size(), raw_total, blob.size());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vorna-pack: %s\n", error.what());
    return 1;
  }
}
