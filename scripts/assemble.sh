#!/usr/bin/env bash
# Assembles the page tree for development (build/dev: plain modules, three.js through the import map)
# and, from it, the shipped one that any static server can serve, the host packs and the tests run
# against (build/content: the modules and three.js bundled and minified).
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/dev
rm -rf "$out"
mkdir -p "$out/core" "$out/vendor/three/build"

cp -r game/. "$out/"
cp build/wasm/core/vorna-core.js build/wasm/core/vorna-core.wasm "$out/core/"

# three.js and the add-ons the page imports (import map in index.html)
three=node_modules/three
cp "$three/build/three.module.js" "$three/build/three.core.js" "$out/vendor/three/build/"
addons=(
  loaders/GLTFLoader.js libs/meshopt_decoder.module.js utils/SkeletonUtils.js utils/BufferGeometryUtils.js
  geometries/RoundedBoxGeometry.js
  postprocessing/EffectComposer.js postprocessing/RenderPass.js postprocessing/ShaderPass.js
  postprocessing/MaskPass.js postprocessing/Pass.js
  shaders/CopyShader.js
)
for f in "${addons[@]}"; do
  mkdir -p "$out/vendor/three/examples/jsm/$(dirname "$f")"
  cp "$three/examples/jsm/$f" "$out/vendor/three/examples/jsm/$f"
done
# its licence asks that the notice travel with the code
cp "$three/LICENSE" "$out/vendor/LICENSE-three.txt"

# the build tag: seven hexadecimal digits of the commit built, or of the page's sources outside git
tag=$(git rev-parse HEAD 2>/dev/null || find game core forge -type f -print0 | sort -z | xargs -0 cat | sha256sum)
echo "${tag:0:7}" > "$out/VERSION.txt"

# generated models: a page without them cannot boot, so their absence stops the build
forge=build/native/forge/vorna-forge
if [[ ! -x $forge ]]; then
  echo "assemble: $forge is missing; build the native tree first (cmake --build --preset native)" >&2
  exit 1
fi
"$forge" "$out/assets"

node scripts/bundle.mjs "$out" build/content
