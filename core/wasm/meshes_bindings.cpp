// The valley's geometry for the page: registration only; the adapter is in meshes_adapter.h.
#include <emscripten/bind.h>

#include "meshes_adapter.h"

using namespace emscripten;

EMSCRIPTEN_BINDINGS(vorna_meshes) {
  class_<WorldMeshesHandle>("WorldMeshes")
      .constructor<const WorldHandle&>()
      .function("meshes", &WorldMeshesHandle::meshes)
      .function("props", &WorldMeshesHandle::props)
      .function("issues", &WorldMeshesHandle::issues)
      .function("layout", &WorldMeshesHandle::layout)
      .function("mapPicture", &WorldMeshesHandle::mapPicture);
}
