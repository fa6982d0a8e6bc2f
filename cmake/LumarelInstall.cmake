# Install rules for the program and its desktop metadata, and the Debian package built from them.

get_property(LUMAREL_RUNTIME_TOOLS GLOBAL PROPERTY LUMAREL_RUNTIME_TOOLS)
# The program finds its helper tools next to its own executable, the tools their private modules in
# their own folder of the library folder.
install(TARGETS ${LUMAREL_RUNTIME_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS lumarel-osa-dialogs lumarel-osa-bus LIBRARY DESTINATION ${LUMAREL_PRIVATE_MODULE_INSTALL_DIR})

set(LUMAREL_INSTALLED_PROGRAM "${CMAKE_INSTALL_FULL_BINDIR}/lumarel")
set(LUMAREL_DATA_OUT "${PROJECT_BINARY_DIR}/data")

# The desktop entry names the installed program.
file(READ "${PROJECT_SOURCE_DIR}/data/com.orlendt.lumarel.desktop" LUMAREL_DESKTOP_ENTRY)
string(REPLACE "@EXEC@" "${LUMAREL_INSTALLED_PROGRAM}" LUMAREL_DESKTOP_ENTRY "${LUMAREL_DESKTOP_ENTRY}")
file(CONFIGURE OUTPUT "${LUMAREL_DATA_OUT}/com.orlendt.lumarel.desktop" CONTENT "${LUMAREL_DESKTOP_ENTRY}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/data/com.orlendt.lumarel.desktop")
configure_file("${PROJECT_SOURCE_DIR}/data/com.orlendt.lumarel.service.in"
  "${LUMAREL_DATA_OUT}/com.orlendt.lumarel.service" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/data/com.orlendt.lumarel.metainfo.xml.in"
  "${LUMAREL_DATA_OUT}/com.orlendt.lumarel.metainfo.xml" @ONLY)

install(FILES "${LUMAREL_DATA_OUT}/com.orlendt.lumarel.desktop"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${LUMAREL_DATA_OUT}/com.orlendt.lumarel.metainfo.xml"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${LUMAREL_DATA_OUT}/com.orlendt.lumarel.service"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/services)
install(FILES "${PROJECT_SOURCE_DIR}/data/com.orlendt.lumarel.xml"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES "${PROJECT_SOURCE_DIR}/data/icons/lumarel.svg"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME com.orlendt.lumarel.svg)

# The copyright and the changelog that every Debian package carries in its documentation folder.
configure_file("${PROJECT_SOURCE_DIR}/data/debian/copyright" "${LUMAREL_DATA_OUT}/copyright" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/data/debian/changelog.in" "${LUMAREL_DATA_OUT}/changelog" @ONLY)
find_program(LUMAREL_GZIP gzip REQUIRED)
execute_process(COMMAND "${LUMAREL_GZIP}" -9 -n -c "${LUMAREL_DATA_OUT}/changelog"
  OUTPUT_FILE "${LUMAREL_DATA_OUT}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
install(FILES "${LUMAREL_DATA_OUT}/copyright" "${LUMAREL_DATA_OUT}/changelog.gz"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lumarel)

# The script package's resource bundle with its compatibility fixtures, in the data folder where the
# program looks for it. The applets built in the build tree start the build tree's runner; installed,
# they start the installed one.
install(DIRECTORY "${PROJECT_BINARY_DIR}/src/Vantrel_Vantrel.bundle"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lumarel USE_SOURCE_PERMISSIONS)
install(CODE "
  set(lumarel_fixtures \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/lumarel/Vantrel_Vantrel.bundle/CompatibilityTests\")
  set(lumarel_runner \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/lumarel-osascript\")
  file(GLOB lumarel_applet_programs \"\${lumarel_fixtures}/Artifacts/*.app/Contents/MacOS/*\")
  foreach(program IN LISTS lumarel_applet_programs)
    file(READ \"\${program}\" text)
    string(REGEX REPLACE \"exec '[^']*/lumarel-osascript'\" \"exec '\${lumarel_runner}'\" text \"\${text}\")
    file(WRITE \"\${program}\" \"\${text}\")
  endforeach()
")

# The Debian package: `cpack -G DEB` in a build configured with CMAKE_INSTALL_PREFIX=/usr
# (scripts/package.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumarel)
set(CPACK_PACKAGE_VENDOR "Orlendt")
set(CPACK_PACKAGE_CONTACT "Lumarel maintainers <lumarel@orlendt.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Mini-Docks at the edges of the screen")
# Lines of the extended description stay within 80 columns (Debian policy 5.6.13).
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Lumarel lives in the system tray and adds Mini-Docks: small dock panels at\n"
  "the left, right or bottom screen edge that slide in when the pointer touches\n"
  "a thin trigger strip. Items open applications, files, folders, URLs,\n"
  "clippings, shell scripts, saved text searches and media.")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# What the program runs or loads at run time beyond the libraries it links: clip export runs ffmpeg;
# files and web pages open through xdg-open; applications start through gio or gtk-launch; the desktop's
# caches are refreshed after the user's desktop entry and MIME type are written; the single running copy,
# its actions and its scripting interface live on the session bus; favicons and icons in WebP, TIFF or
# ICNS need the image plugins; spoken labels need a speech engine. Terminal commands go to the desktop's
# terminal, and shell items run with the interpreter the user picks.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg, xdg-utils, libglib2.0-bin | libgtk-3-bin, desktop-file-utils, \
shared-mime-info, dbus-user-session | dbus-x11, qt6-image-formats-plugins, qt6-speech-speechd-plugin")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "x-terminal-emulator, zsh, python3, ruby")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${LUMAREL_HOMEPAGE}")
include(CPack)
