# Installing Lumetto: the desktop entry and AppStream metainfo pass their validators, the Windows
# resource file compiles with the icon the build made, and the .deb installs into a scratch root and
# starts from there.
find_program(LUMETTO_DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(LUMETTO_APPSTREAMCLI appstreamcli)
find_program(LUMETTO_MINGW_WINDRES x86_64-w64-mingw32-windres)

add_test(NAME install.desktop_entry_validates
  COMMAND "${LUMETTO_DESKTOP_FILE_VALIDATE}" "${PROJECT_BINARY_DIR}/share/${LUMETTO_APP_ID}.desktop")
add_test(NAME install.metainfo_validates
  COMMAND "${LUMETTO_APPSTREAMCLI}" validate --no-net --explain
    "${PROJECT_BINARY_DIR}/share/${LUMETTO_APP_ID}.metainfo.xml")

# The same .rc a Windows build compiles into lumetto.exe, made here from its template.
configure_file("${PROJECT_SOURCE_DIR}/src/app/lumetto.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/install/lumetto.rc" @ONLY)
add_test(NAME install.windows_resource_compiles_with_the_icon
  COMMAND "${CMAKE_COMMAND}"
    "-DWINDRES=${LUMETTO_MINGW_WINDRES}"
    "-DRC=${CMAKE_CURRENT_BINARY_DIR}/install/lumetto.rc"
    "-DICON_DIR=${LUMETTO_RESOURCE_DIR}"
    "-DOUT=${CMAKE_CURRENT_BINARY_DIR}/install/lumetto_rc.o"
    -P "${CMAKE_CURRENT_LIST_DIR}/windres_check.cmake")

add_test(NAME install.deb_package_installs_and_starts
  COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/deb_package_check.sh" "${PROJECT_BINARY_DIR}" "${LUMETTO_APP_ID}")
# It starts the installed program on the test display, so it takes the display's lock.
set_tests_properties(install.deb_package_installs_and_starts PROPERTIES LABELS x11 RESOURCE_LOCK x11 TIMEOUT 600)
