# The MinGW-w64 cross compiler and the one include folder it may see: the header-only libraries the
# Qt-free window-management logic uses (nlohmann/json, spdlog, fmt) and GoogleTest's headers. The Linux
# system include folder as a whole would drag in glibc headers. Shared by the compile check of the Win32
# sources and the Wine test programs.
include_guard(GLOBAL)

find_program(LUMETTO_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)

set(LUMETTO_MINGW_INCLUDE "${PROJECT_BINARY_DIR}/mingw-include")
file(MAKE_DIRECTORY "${LUMETTO_MINGW_INCLUDE}")
foreach(_mingw_probe IN ITEMS "nlohmann/json.hpp" "spdlog/spdlog.h" "fmt/format.h")
  get_filename_component(_mingw_dir "${_mingw_probe}" DIRECTORY)
  find_path(_mingw_root_${_mingw_dir} "${_mingw_probe}")
  if(_mingw_root_${_mingw_dir} AND NOT EXISTS "${LUMETTO_MINGW_INCLUDE}/${_mingw_dir}")
    file(CREATE_LINK "${_mingw_root_${_mingw_dir}}/${_mingw_dir}" "${LUMETTO_MINGW_INCLUDE}/${_mingw_dir}" SYMBOLIC)
  endif()
endforeach()

# GoogleTest is built from its sources for Windows (package googletest, pulled in by libgtest-dev).
find_path(LUMETTO_GTEST_SOURCE_DIR "src/gtest-all.cc"
  PATHS /usr/src/googletest/googletest /usr/src/gtest NO_DEFAULT_PATH)

# The Qt-free logic and the Win32 backend, as the Wine test program links them.
set(LUMETTO_WIN32_LOGIC_SOURCES
  "${PROJECT_SOURCE_DIR}/src/core/default_apps.cpp"
  "${PROJECT_SOURCE_DIR}/src/core/default_apps_win32.cpp"
  "${PROJECT_SOURCE_DIR}/src/core/json_text.cpp"
  "${PROJECT_SOURCE_DIR}/src/core/logging.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/layout_format.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/name_rules.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/practice_item.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/desktop/win32/desktop_win32.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/windows/windows_window_closing.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/windows/windows_window_identity.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/windows/windows_window_manager.cpp"
  "${PROJECT_SOURCE_DIR}/src/window_management/windows/windows_window_matching.cpp")
