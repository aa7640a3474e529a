// The 440 x 440 map picture of the valley inside the firewall, as the minimap's base draws it.
#include <png.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "vz/minimap.h"
#include "vz/world.h"
#include "world_commands.h"

namespace {

// Expects rgb to hold MAP_SIZE rows of MAP_SIZE pixels, three bytes each, with no padding between
// rows. On failure it returns false with the reason in error.
bool writePng(const std::string& path, const std::vector<uint8_t>& rgb, std::string& error) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  // A failed first allocation leaves info null too, so the one test below covers both.
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // setjmp returns 0 when first reached. If a later libpng call fails, it jumps back here with a
  // nonzero value, and this branch frees both structures.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    error = "could not encode " + path;
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, vz::MAP_SIZE, vz::MAP_SIZE, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // A row takes MAP_SIZE * 3 bytes, so at 440 pixels row 2 starts at byte 2640.
  for (int y = 0; y < vz::MAP_SIZE; ++y) png_write_row(png, rgb.data() + size_t(y) * vz::MAP_SIZE * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Flushing here brings out errors in writing the buffered bytes, such as a full disk; the fclose
  // in the deleter has its result ignored.
  if (std::fflush(file.get()) != 0) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

int mapUsage(const std::string& problem) {
  std::cerr << "vorna map: " << problem << "\nusage: vorna map [--seed S] --out FILE.png\n";
  return 2;
}

}  // namespace

int mapCommand(const std::vector<std::string>& args) {
  std::string seed = "genesis", out;
  // Options come in pairs, so an odd count leaves the last one without a value. A repeated option
  // keeps its last value.
  for (size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return mapUsage(args[i] + " takes a value");
    if (args[i] == "--seed") seed = args[i + 1];
    else if (args[i] == "--out") out = args[i + 1];
    else return mapUsage("unknown argument \"" + args[i] + "\"");
  }
  if (out.empty()) return mapUsage("--out names the picture to write");
  vz::World w(seed);
  std::string error;
  if (!writePng(out, vz::mapPicture(w), error)) {
    std::cerr << "vorna map: " << error << "\n";
    return 1;
  }
  return 0;
}
