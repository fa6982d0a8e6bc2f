# Installs the build in BUILD_DIR into a fresh DESTDIR root and checks that the program and its desktop
# metadata landed where the desktop looks for them. Run with cmake -P by the test suite.
file(REMOVE_RECURSE "${ROOT}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${ROOT}" "${CMAKE_COMMAND}" --install "${BUILD_DIR}"
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install into ${ROOT} failed: ${result}")
endif()

set(installed "${ROOT}${PREFIX}")
foreach(path
    ${BINDIR}/lumarel
    ${DATADIR}/applications/com.orlendt.lumarel.desktop
    ${DATADIR}/metainfo/com.orlendt.lumarel.metainfo.xml
    ${DATADIR}/mime/packages/com.orlendt.lumarel.xml
    ${DATADIR}/icons/hicolor/scalable/apps/com.orlendt.lumarel.svg
    ${DATADIR}/dbus-1/services/com.orlendt.lumarel.service)
  if(NOT EXISTS "${installed}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
execute_process(COMMAND test -x "${installed}/${BINDIR}/lumarel" RESULT_VARIABLE notExecutable)
if(notExecutable)
  message(FATAL_ERROR "the installed program is not executable")
endif()

# Both the desktop entry and the bus service start the installed program, not one in the build tree.
foreach(file applications/com.orlendt.lumarel.desktop dbus-1/services/com.orlendt.lumarel.service)
  file(STRINGS "${installed}/${DATADIR}/${file}" execLines REGEX "^Exec=")
  if(NOT execLines)
    message(FATAL_ERROR "${file} has no Exec line")
  endif()
  foreach(line IN LISTS execLines)
    if(NOT line MATCHES "^Exec=${PREFIX}/${BINDIR}/lumarel( |$)")
      message(FATAL_ERROR "${file} starts something else than the installed program: ${line}")
    endif()
  endforeach()
endforeach()

# The installed program runs on its own and answers without a display.
execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${installed}/${BINDIR}/lumarel" --version
  RESULT_VARIABLE result OUTPUT_VARIABLE version ERROR_VARIABLE errors TIMEOUT 120)
if(NOT result EQUAL 0 OR NOT version MATCHES "^Lumarel [0-9]")
  message(FATAL_ERROR "the installed lumarel --version ended with ${result}: ${version}${errors}")
endif()

# The script runners' modules are private modules, not programs: the installed script runner finds them
# there and shows its dialog (drawn offscreen; it gives up at once).
foreach(module lumarel-osa-dialogs.so lumarel-osa-bus.so)
  if(NOT EXISTS "${installed}/${MODULEDIR}/${module}" OR EXISTS "${installed}/${BINDIR}/${module}")
    message(FATAL_ERROR "${module} is not installed in ${MODULEDIR} alone")
  endif()
endforeach()
execute_process(COMMAND env -u WAYLAND_DISPLAY DISPLAY=:offscreen QT_QPA_PLATFORM=offscreen
    "${installed}/${BINDIR}/lumarel-osascript" -e "display dialog \"Go on?\" giving up after 1"
  RESULT_VARIABLE result OUTPUT_VARIABLE answer ERROR_VARIABLE errors TIMEOUT 120)
if(NOT result EQUAL 0 OR NOT answer MATCHES "gave up:true")
  message(FATAL_ERROR "the installed lumarel-osascript showed no dialog (${result}): ${answer}${errors}")
endif()
