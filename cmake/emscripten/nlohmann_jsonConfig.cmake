# nlohmann-json for the WebAssembly build. The Debian package's own config
# puts /usr/include on the include path, which would bring the host's C
# headers in ahead of emscripten's; its headers are copied into a folder of
# their own instead.
if(NOT TARGET nlohmann_json::nlohmann_json)
  find_path(QUORVEL_NLOHMANN_HEADERS nlohmann/json.hpp
            PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT QUORVEL_NLOHMANN_HEADERS)
    message(FATAL_ERROR "nlohmann/json.hpp not found (Debian nlohmann-json3-dev)")
  endif()
  set(_quorvel_json_include ${CMAKE_BINARY_DIR}/nlohmann-include)
  file(COPY ${QUORVEL_NLOHMANN_HEADERS}/nlohmann DESTINATION ${_quorvel_json_include})
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_quorvel_json_include})
endif()
set(nlohmann_json_FOUND TRUE)
