# Where `cmake --install` puts the programs and their files, and the Debian
# package CPack makes of them (`cpack -G DEB` in the build folder).

include(GNUInstallDirs)

# Cross-built for Windows (scripts/build-windows): a .zip (`cpack -G ZIP`)
# holding the program, the README, the licence and the help page side by
# side at its root, a folder to unpack anywhere and put on PATH.
# The README for Windows users goes in with Windows line ends.
if(CMAKE_SYSTEM_NAME STREQUAL Windows)
  install(TARGETS quorvel-cli RUNTIME DESTINATION .)
  if(TARGET quorvel)
    install(TARGETS quorvel RUNTIME DESTINATION .)
  endif()
  file(READ ${PROJECT_SOURCE_DIR}/shell/resources/windows/README.txt _readme)
  string(REPLACE "\n" "\r\n" _readme "${_readme}")
  file(WRITE ${CMAKE_BINARY_DIR}/README.txt "${_readme}")
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE _licence)
  string(REPLACE "\n" "\r\n" _licence "${_licence}")
  file(WRITE ${CMAKE_BINARY_DIR}/LICENSE "${_licence}")
  install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/shell/resources/help/index.html DESTINATION . RENAME help.html)
  # The VS Code extension, when one was packaged (QUORVEL_VSIX names it).
  if(QUORVEL_VSIX AND EXISTS ${QUORVEL_VSIX})
    install(FILES ${QUORVEL_VSIX} DESTINATION . RENAME quorvel-lc3.vsix)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME quorvel)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_VENDOR "The Quorvel developers")
  set(CPACK_PACKAGE_FILE_NAME quorvel-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

# The package and its folders are called quorvel; the project is Quorvel.
if(CMAKE_INSTALL_DOCDIR STREQUAL "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
  set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvel")
  GNUInstallDirs_get_absolute_install_dir(CMAKE_INSTALL_FULL_DOCDIR CMAKE_INSTALL_DOCDIR DOCDIR)
endif()

install(TARGETS quorvel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/quorvel-cli.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The licence, under the name Debian's tools and readers look for.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

if(TARGET quorvel)
  install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/man/quorvel.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/shell/resources/quorvel.desktop
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/shell/resources/icon/quorvel.svg
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
  # The program carries the help page in its resources; this copy is for
  # reading in a browser.
  install(FILES ${PROJECT_SOURCE_DIR}/shell/resources/help/index.html
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvel developers")
set(CPACK_PACKAGE_CONTACT "The Quorvel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor and assembler for LC-3 assembly language")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvel is an editor for LC-3 assembly language with a built-in two-pass\n"
    "assembler, which writes the object file, a listing, a symbol table and\n"
    "two text copies of the words, and a converter from rows of binary or\n"
    "hexadecimal digits to LC-3 object files. quorvel-cli runs the same\n"
    "commands from the command line.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Quorvel developers")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# dpkg-shlibdeps (from dpkg-dev) reads the programs' libraries and writes
# Depends; CPack asks `dpkg --print-architecture` for the architecture.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its plugins at run time, so dpkg-shlibdeps sees none of them.
# The window's platform, image-format, input-context and print plugins come
# with libqt6gui6 and libqt6printsupport6, which the programs link; the SVG
# icon engine and image format, which draw the toolbar and the icon, come
# with libqt6svg6, which nothing links. CPack adds these to what
# dpkg-shlibdeps found. The package test starts the window, lists the
# plugins it loaded and checks that Depends names each one's package.
if(TARGET quorvel)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
