// vorna-forge <output folder>: writes props/*.glb, villains/*.glb and textures/*.webp under the folder,
// and models.json, the list of the models, so that the page can start loading them before its core
// has said which it needs.
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "environment.h"
#include "models.h"
#include "output.h"
#include "valley_textures.h"
#include "vz/meshes.h"

// Returns 2 for a wrong call, 1 when a build or a write throws, and 0 when all is written. Files
// are built and written one by one in table order, so those finished before a failure stay on
// disk.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vorna-forge <output folder>\n");
    return 2;
  }
  using forge::Villain;
  // Each entry pairs a path below the output folder with a function returning the file's bytes.
  // Lambdas adapt the builders that take an argument or return an image still to be encoded.
  const std::pair<const char*, std::function<std::vector<uint8_t>()>> files[] = {
      {"props/nature.glb", forge::buildNature},
      {"props/natureFar.glb", forge::buildNatureFar},
      {"props/city.glb", forge::buildCity},
      {"props/casino.glb", forge::buildCasino},
      {"props/animals.glb", forge::buildAnimals},
      {"props/puff.glb", [] { return forge::buildPuff(2); }},
      {"props/puffFar.glb", [] { return forge::buildPuff(1); }},
      {"props/puffFaint.glb", [] { return forge::buildPuff(0); }},
      {"villains/banker.glb", [] { return forge::buildRig(Villain::Banker); }},
      {"villains/sec.glb", [] { return forge::buildRig(Villain::Sec); }},
      {"villains/irs.glb", [] { return forge::buildRig(Villain::Irs); }},
      {"villains/fed.glb", [] { return forge::buildRig(Villain::Fed); }},
      {"villains/props.glb", forge::buildVillainProps},
      {"textures/grass.webp", [] { return forge::encodeWebp(forge::valleyGrass()); }},
      {"textures/asphalt.webp", [] { return forge::encodeWebp(forge::valleyAsphalt()); }},
      {"textures/ripples.webp", [] { return forge::encodeWebpLossless(forge::valleyWaterNormal()); }},
      {"textures/wall.webp", [] { return forge::encodeWebp(forge::valleyWall(vz::WALL_GRASS_V)); }},
      {"textures/environment.webp", [] { return forge::encodeWebpLossless(forge::environmentLight()); }},
  };
  std::filesystem::path out = argv[1];
  try {
    std::string models = "[";
    for (const auto& [name, build] : files) {
      // The list already holds its opening bracket, so a size above 1 means a name came before and
      // a comma is due. Names go in unescaped and must therefore hold no quotes or backslashes.
      if (std::string_view(name).ends_with(".glb")) models += (models.size() > 1 ? ",\"" : "\"") + std::string(name) + "\"";
      auto start = std::chrono::steady_clock::now();
      auto bytes = build();
      forge::writeFileAtomically(out / name, bytes);
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      std::printf("%-22s %9zu bytes %7.0f ms\n", name, bytes.size(), ms);
    }
    models += "]\n";
    // Written last, once every model it names is in place; a failure in the loop skips it.
    forge::writeFileAtomically(out / "models.json", std::vector<uint8_t>(models.begin(), models.end()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorna-forge: %s\n", e.what());
    return 1;
  }
  return 0;
}
