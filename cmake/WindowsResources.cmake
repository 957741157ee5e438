# The Windows build's images and resources. That build has no QtSvg, so
# the toolbar's images and the window's icon are rendered from the same SVG
# files at build time, as PNGs at 1x and 2x (name@2x.png), and listed in a
# generated resource file under the SVG files' own names: the code asks for
# ":/toolbar/new.svg" on every system, and Qt reads the PNG it finds there
# by its content. The program's icon (.ico), its version and its manifest
# (long paths, per-monitor DPI) go into a Windows resource script.

find_program(QUORVEL_RSVG rsvg-convert REQUIRED)
find_program(QUORVEL_ICOTOOL icotool REQUIRED)

set(_res ${PROJECT_SOURCE_DIR}/shell/resources)
set(_out ${CMAKE_BINARY_DIR}/windows-resources)
file(MAKE_DIRECTORY ${_out}/toolbar ${_out}/icon)

set(_pngs)
set(_qrc "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/\">\n")
file(GLOB _toolbar RELATIVE ${_res} ${_res}/toolbar/*.svg)
foreach(_svg ${_toolbar} icon/quorvel.svg)
  string(REGEX REPLACE "\\.svg$" "" _stem ${_svg})
  # The image's own size is in its width attribute.
  file(READ ${_res}/${_svg} _text)
  string(REGEX MATCH "width=\"([0-9]+)\"" _ ${_text})
  set(_size ${CMAKE_MATCH_1})
  math(EXPR _size2 "${_size} * 2")
  add_custom_command(
    OUTPUT ${_out}/${_stem}.png ${_out}/${_stem}@2x.png
    COMMAND ${QUORVEL_RSVG} -w ${_size} -h ${_size} -o ${_out}/${_stem}.png ${_res}/${_svg}
    COMMAND ${QUORVEL_RSVG} -w ${_size2} -h ${_size2} -o ${_out}/${_stem}@2x.png ${_res}/${_svg}
    DEPENDS ${_res}/${_svg}
    COMMENT "Rendering ${_svg} as PNG")
  list(APPEND _pngs ${_out}/${_stem}.png ${_out}/${_stem}@2x.png)
  string(APPEND _qrc "    <file alias=\"${_stem}.svg\">${_stem}.png</file>\n")
  string(APPEND _qrc "    <file alias=\"${_stem}@2x.svg\">${_stem}@2x.png</file>\n")
endforeach()
string(APPEND _qrc "    <file alias=\"help/index.html\">${_res}/help/index.html</file>\n  </qresource>\n</RCC>\n")
file(WRITE ${_out}/quorvel.qrc.new ${_qrc})
configure_file(${_out}/quorvel.qrc.new ${_out}/quorvel.qrc COPYONLY)
set_source_files_properties(${_out}/quorvel.qrc PROPERTIES OBJECT_DEPENDS "${_pngs}")
set(QUORVEL_WINDOWS_QRC ${_out}/quorvel.qrc)
set(QUORVEL_WINDOWS_PNGS ${_pngs})

# The program's icon at the sizes Explorer and the task bar ask for.
set(_icon_pngs)
foreach(_size 16 24 32 48 64 256)
  add_custom_command(
    OUTPUT ${_out}/app-${_size}.png
    COMMAND ${QUORVEL_RSVG} -w ${_size} -h ${_size} -o ${_out}/app-${_size}.png ${_res}/icon/quorvel.svg
    DEPENDS ${_res}/icon/quorvel.svg)
  list(APPEND _icon_pngs ${_out}/app-${_size}.png)
endforeach()
add_custom_command(
  OUTPUT ${_out}/quorvel.ico
  COMMAND ${QUORVEL_ICOTOOL} -c -o ${_out}/quorvel.ico ${_icon_pngs}
  DEPENDS ${_icon_pngs}
  COMMENT "Making the program's icon")

string(REPLACE "." "," QUORVEL_VERSION_COMMAS "${PROJECT_VERSION}")
configure_file(${_res}/windows/quorvel.rc.in ${_out}/quorvel.rc @ONLY)
configure_file(${_res}/windows/quorvel.exe.manifest ${_out}/quorvel.exe.manifest COPYONLY)
set_source_files_properties(${_out}/quorvel.rc PROPERTIES
  OBJECT_DEPENDS "${_out}/quorvel.ico;${_out}/quorvel.exe.manifest")
set(QUORVEL_WINDOWS_RC ${_out}/quorvel.rc)
