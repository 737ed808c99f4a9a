# The Win32 backends are not part of the Linux build, so they are compiled here with the MinGW-w64
# cross compiler, together with the Qt-free manager logic they build on, to keep them from rotting.
find_program(LUMETTO_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
set(_wm_win32_sources
  "${PROJECT_SOURCE_DIR}/src/core/default_apps.cpp"
  "${PROJECT_SOURCE_DIR}/src/core/default_apps_win32.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/name_rules.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/layout_format.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/practice_item.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/manager.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/windows/windows_window_manager.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/windows/desktop_win32.cpp")
# Only the header-only libraries the logic uses are visible to the cross compiler; the Linux system
# include folder as a whole would drag in glibc headers.
set(_wm_mingw_include "${PROJECT_BINARY_DIR}/mingw-include")
file(MAKE_DIRECTORY "${_wm_mingw_include}")
foreach(_wm_probe IN ITEMS "nlohmann/json.hpp" "spdlog/spdlog.h" "fmt/format.h")
  get_filename_component(_wm_dir "${_wm_probe}" DIRECTORY)
  find_path(_wm_root_${_wm_dir} "${_wm_probe}")
  if(_wm_root_${_wm_dir} AND NOT EXISTS "${_wm_mingw_include}/${_wm_dir}")
    file(CREATE_LINK "${_wm_root_${_wm_dir}}/${_wm_dir}" "${_wm_mingw_include}/${_wm_dir}" SYMBOLIC)
  endif()
endforeach()
string(REPLACE ";" "|" _wm_sources_arg "${_wm_win32_sources}")
add_test(NAME window_management.win32_sources_compile_with_mingw
  COMMAND "${CMAKE_COMMAND}"
    "-DCOMPILER=${LUMETTO_MINGW_CXX}"
    "-DSOURCES=${_wm_sources_arg}"
    "-DINCLUDES=${PROJECT_SOURCE_DIR}/src|${PROJECT_BINARY_DIR}/generated"
    "-DSYSTEM_INCLUDES=${_wm_mingw_include}"
    -P "${CMAKE_CURRENT_LIST_DIR}/mingw_compile_check.cmake")
