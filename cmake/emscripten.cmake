# The wasm build's toolchain: Emscripten's own toolchain file, wherever emcc is installed.
find_program(VORNA_EMCC emcc REQUIRED NO_CMAKE_FIND_ROOT_PATH)
file(REAL_PATH ${VORNA_EMCC} emcc_file)
get_filename_component(emscripten_root ${emcc_file} DIRECTORY)

# emcc's JavaScript passes need acorn; a distribution keeps it among its shared node modules, which
# a node from elsewhere does not search, so each link is told where they are.
find_program(VORNA_EMCC_NODE node REQUIRED NO_CMAKE_FIND_ROOT_PATH)
get_filename_component(node_prefix ${VORNA_EMCC_NODE} DIRECTORY)
find_path(VORNA_NODE_MODULES acorn/package.json HINTS ${node_prefix}/.. PATH_SUFFIXES share/nodejs lib/node_modules
          NO_CMAKE_FIND_ROOT_PATH)
if(VORNA_NODE_MODULES)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${VORNA_NODE_MODULES})
endif()

include(${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)
