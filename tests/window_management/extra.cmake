# The Win32 backends are not part of the Linux build. The Wine test program (tests/wine) cross-compiles
# them with MinGW-w64 together with the Qt-free logic they build on, and runs them; this check compiles
# for Windows what that program does not take in (the manager's choice of backend, the hot keys of the
# whole desktop), so no Win32 code rots unbuilt.
include("${PROJECT_SOURCE_DIR}/tests/wine/mingw.cmake")
set(_wm_win32_only_checked "${PROJECT_SOURCE_DIR}/src/window_management/manager.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/hotkeys/hotkey_backend.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/hotkeys/hotkeys_win32.cpp")
string(REPLACE ";" "|" _wm_sources_arg "${_wm_win32_only_checked}")
add_test(NAME window_management.win32_sources_compile_with_mingw
  COMMAND "${CMAKE_COMMAND}"
    "-DCOMPILER=${LUMETTO_MINGW_CXX}"
    "-DSOURCES=${_wm_sources_arg}"
    "-DINCLUDES=${PROJECT_SOURCE_DIR}/src|${PROJECT_BINARY_DIR}/generated"
    "-DSYSTEM_INCLUDES=${LUMETTO_MINGW_INCLUDE}"
    -P "${CMAKE_CURRENT_LIST_DIR}/mingw_compile_check.cmake")

# The Wayland portal's global shortcuts are tested against a portal of the test's own on a private bus.
if(NOT WIN32 AND NOT APPLE)
  target_link_libraries(window_management_tests PRIVATE Qt6::DBus)
  find_program(LUMETTO_DBUS_DAEMON dbus-daemon REQUIRED)
  target_compile_definitions(window_management_tests PRIVATE LUMETTO_DBUS_DAEMON="${LUMETTO_DBUS_DAEMON}")
endif()
# The Wayland tests run our test window (a native Wayland client there) beside a GTK program.
if(TARGET window_management_wayland_tests)
  target_compile_definitions(window_management_wayland_tests PRIVATE
    TEST_WINDOW_PROGRAM="${LUMETTO_TEST_BIN_DIR}/x11_test_window")
  add_dependencies(window_management_wayland_tests x11_test_window)
endif()
if(TARGET window_management_wayland_tests)
  # GNOME's session installs our extension from the source tree, as `cmake --install` does.
  target_compile_definitions(window_management_wayland_tests PRIVATE
    GNOME_EXTENSION_SOURCE="${PROJECT_SOURCE_DIR}/src/window_management/desktop/wayland/gnome_extension")
endif()
