# Cross-builds for 64-bit Windows with mingw-w64 (Debian's
# g++-mingw-w64-x86-64-posix): the -posix compilers, whose C++ threads come
# from winpthread. Everything is linked statically, so that quorvel-cli.exe
# needs no DLL beyond those every Windows has.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORVEL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORVEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVEL_MINGW_PREFIX}-windres)
set(CMAKE_AR ${QUORVEL_MINGW_PREFIX}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${QUORVEL_MINGW_PREFIX}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${QUORVEL_MINGW_PREFIX})
# Programs (flex, byacc) come from the build machine; headers and libraries
# from the target's root only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# nlohmann-json is headers only: the build machine's copy serves. Its own
# package file would put /usr/include, with the build machine's C library,
# in front of the target's headers, so a small one in the build folder names
# only the library's own header folder.
set(QUORVEL_HOST_JSON ${CMAKE_BINARY_DIR}/host-nlohmann_json)
if(EXISTS /usr/include/nlohmann/json.hpp AND NOT EXISTS ${QUORVEL_HOST_JSON}/nlohmann_jsonConfig.cmake)
  file(MAKE_DIRECTORY ${QUORVEL_HOST_JSON}/include)
  file(CREATE_LINK /usr/include/nlohmann ${QUORVEL_HOST_JSON}/include/nlohmann SYMBOLIC)
  file(COPY /usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake
       DESTINATION ${QUORVEL_HOST_JSON})
  file(WRITE ${QUORVEL_HOST_JSON}/nlohmann_jsonConfig.cmake [=[
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/include")
endif()
]=])
endif()
set(nlohmann_json_DIR ${QUORVEL_HOST_JSON} CACHE PATH "")
