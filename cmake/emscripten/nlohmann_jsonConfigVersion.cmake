# Version of the nlohmann-json that cmake/emscripten/nlohmann_jsonConfig.cmake
# offers: any 3.x is accepted, as the Debian package's is.
set(PACKAGE_VERSION 3)
if(PACKAGE_FIND_VERSION_MAJOR EQUAL 3)
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
