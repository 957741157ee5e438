# Toolchain file of the WebAssembly build (scripts/build-wasm): Debian's
# emscripten, with C++ exceptions on (the language server relies on them and
# emscripten leaves them off by default) and a nlohmann-json of its own.
find_program(QUORVEL_EMCC emcc REQUIRED)
get_filename_component(_quorvel_emcc_real ${QUORVEL_EMCC} REALPATH)
get_filename_component(_quorvel_emscripten_root ${_quorvel_emcc_real} DIRECTORY)
include(${_quorvel_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)

# Objects are made fit for shared memory (atomics, bulk memory) so that the
# threaded language server links the same ones as the rest, which is linked
# without threads. (-Wno-unknown-warning-option: the generated code turns a
# GCC-only warning off.)
set(CMAKE_CXX_FLAGS_INIT "-fexceptions -matomics -mbulk-memory -Wno-unknown-warning-option")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/emscripten CACHE PATH "" FORCE)
