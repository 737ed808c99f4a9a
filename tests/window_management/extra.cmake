# The Win32 backends are not part of the Linux build, so they are compiled here with the MinGW-w64
# cross compiler, together with the Qt-free manager logic they build on, to keep them from rotting.
include("${PROJECT_SOURCE_DIR}/tests/wine/mingw.cmake")
set(_wm_win32_sources
  "${PROJECT_SOURCE_DIR}/src/core/default_apps.cpp"
  "${PROJECT_SOURCE_DIR}/src/core/default_apps_win32.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/name_rules.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/layout_format.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/practice_item.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/manager.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/windows/windows_window_manager.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/desktop/win32/desktop_win32.cpp")
string(REPLACE ";" "|" _wm_sources_arg "${_wm_win32_sources}")
add_test(NAME window_management.win32_sources_compile_with_mingw
  COMMAND "${CMAKE_COMMAND}"
    "-DCOMPILER=${LUMETTO_MINGW_CXX}"
    "-DSOURCES=${_wm_sources_arg}"
    "-DINCLUDES=${PROJECT_SOURCE_DIR}/src|${PROJECT_BINARY_DIR}/generated"
    "-DSYSTEM_INCLUDES=${LUMETTO_MINGW_INCLUDE}"
    -P "${CMAKE_CURRENT_LIST_DIR}/mingw_compile_check.cmake")
