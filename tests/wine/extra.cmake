# The Win32 backend run for real: the Qt-free window-management and default-application logic with its
# Win32 desktop, cross-compiled with MinGW-w64 into a GoogleTest program, plus a small target application
# whose windows the tests act on. Both run under Wine on the X display and window manager test.sh starts
# (label wine). The sources here are not *_test.cpp on purpose: the Linux test programs are made from those.
include("${CMAKE_CURRENT_LIST_DIR}/mingw.cmake")

set(_wine_dir "${CMAKE_CURRENT_LIST_DIR}")
set(_wine_out "${PROJECT_BINARY_DIR}/tests/wine")
set(_wine_state "${PROJECT_BINARY_DIR}/wine")
set(_wine_stage "${_wine_dir}/wine_stage.sh")
set(_wine_tests_exe "${_wine_out}/lumetto_wine_tests.exe")
set(_wine_target_exe "${_wine_out}/lumetto_wine_target.exe")

set(_wine_problem "")
if(NOT LUMETTO_MINGW_CXX)
  set(_wine_problem "x86_64-w64-mingw32-g++-posix was not found: install g++-mingw-w64-x86-64 (scripts/install-deps.sh)")
elseif(NOT LUMETTO_GTEST_SOURCE_DIR)
  set(_wine_problem "the GoogleTest sources (/usr/src/googletest) were not found: install googletest (scripts/install-deps.sh)")
endif()

if(_wine_problem STREQUAL "")
  set(_wine_test_sources
    "${_wine_dir}/support/cross_build_stand_ins.cpp"
    "${_wine_dir}/support/wine_main.cpp"
    "${_wine_dir}/support/wine_support.cpp"
    "${_wine_dir}/default_apps_wine.cpp"
    "${_wine_dir}/windows_window_manager_wine.cpp")

  # spdlog and fmt are used header-only here: their compiled libraries exist only for Linux.
  set(_wine_flags -std=c++20 -O1 -Wall -Wextra -DFMT_HEADER_ONLY
    "-I${PROJECT_SOURCE_DIR}/src" "-I${PROJECT_BINARY_DIR}/generated" "-I${_wine_dir}"
    -isystem "${LUMETTO_MINGW_INCLUDE}" -isystem "${LUMETTO_GTEST_SOURCE_DIR}/include")
  set(_wine_launcher "")
  if(CCACHE_PROGRAM)
    set(_wine_launcher "${CCACHE_PROGRAM}")
  endif()

  # One object per source, rebuilt when the source or any header it includes changes (depfile).
  function(_wine_object out_var source)
    file(RELATIVE_PATH _relative "${PROJECT_SOURCE_DIR}" "${source}")
    if(_relative MATCHES "^\\.\\.")
      get_filename_component(_relative "${source}" NAME)
      set(_relative "external/${_relative}")
    endif()
    set(_object "${_wine_out}/objects/${_relative}.o")
    get_filename_component(_object_dir "${_object}" DIRECTORY)
    file(MAKE_DIRECTORY "${_object_dir}")
    add_custom_command(OUTPUT "${_object}"
      COMMAND ${_wine_launcher} "${LUMETTO_MINGW_CXX}" ${_wine_flags} ${ARGN}
        -MD -MF "${_object}.d" -c "${source}" -o "${_object}"
      DEPENDS "${source}"
      DEPFILE "${_object}.d"
      COMMENT "Cross-compiling ${_relative} for Windows"
      VERBATIM)
    set(${out_var} "${_object}" PARENT_SCOPE)
  endfunction()

  # The sources are compiled as two translation units, the logic and the tests, each including its files
  # in turn: most of a file's time goes to the header-only libraries (fmt, spdlog, nlohmann/json,
  # GoogleTest), which this way are compiled twice instead of once per file.
  set(_wine_test_objects "")
  foreach(_unit IN ITEMS logic tests)
    if(_unit STREQUAL "logic")
      set(_unit_sources ${LUMETTO_WIN32_LOGIC_SOURCES})
    else()
      set(_unit_sources ${_wine_test_sources})
    endif()
    set(_unit_text "// Made by tests/wine/extra.cmake: the Windows test program's ${_unit}, one translation unit.\n")
    foreach(_source IN LISTS _unit_sources)
      string(APPEND _unit_text "#include \"${_source}\"\n")
    endforeach()
    set(_unit_file "${_wine_out}/wine_${_unit}_unit.cpp")
    file(CONFIGURE OUTPUT "${_unit_file}" CONTENT "${_unit_text}" @ONLY)
    _wine_object(_object "${_unit_file}")
    list(APPEND _wine_test_objects "${_object}")
  endforeach()
  _wine_object(_object "${LUMETTO_GTEST_SOURCE_DIR}/src/gtest-all.cc" "-I${LUMETTO_GTEST_SOURCE_DIR}")
  list(APPEND _wine_test_objects "${_object}")
  _wine_object(_wine_target_object "${_wine_dir}/target_app.cpp")

  # Static and with the wide-character entry points: a dynamically linked program exits (status 53) under
  # Wine without a word, as the MinGW runtime DLLs are not in the prefix.
  add_custom_command(OUTPUT "${_wine_tests_exe}"
    COMMAND "${LUMETTO_MINGW_CXX}" -static -municode ${_wine_test_objects} -o "${_wine_tests_exe}"
    DEPENDS ${_wine_test_objects}
    COMMENT "Linking the Windows test program"
    VERBATIM)
  add_custom_command(OUTPUT "${_wine_target_exe}"
    COMMAND "${LUMETTO_MINGW_CXX}" -static -municode -mwindows "${_wine_target_object}" -o "${_wine_target_exe}"
    DEPENDS "${_wine_target_object}"
    COMMENT "Linking the Windows target application"
    VERBATIM)
  add_custom_target(lumetto_wine_programs ALL DEPENDS "${_wine_tests_exe}" "${_wine_target_exe}")

  # The prefix is made once per run (kept between runs while Wine's version stays), a persistent
  # wineserver serves every program of the run, and the last step stops it.
  add_test(NAME wine.prefix COMMAND "${_wine_stage}" "${_wine_state}" prefix)
  add_test(NAME wine.windows_programs COMMAND "${_wine_stage}" "${_wine_state}" run "${_wine_tests_exe}")
  add_test(NAME wine.stop COMMAND "${_wine_stage}" "${_wine_state}" stop)
  set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine_prefix LABELS wine RESOURCE_LOCK wine TIMEOUT 300)
  # The windows share the X display with the x11 tests, which minimise and list every window on it.
  set_tests_properties(wine.windows_programs PROPERTIES
    FIXTURES_REQUIRED wine_prefix LABELS wine RESOURCE_LOCK "wine;x11" TIMEOUT 300)
  set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine_prefix LABELS wine RESOURCE_LOCK wine TIMEOUT 60)
else()
  # Never a silent pass: without the cross build the Wine tests fail and say why.
  add_test(NAME wine.windows_programs COMMAND sh -c "echo \"wine tests: $1\" >&2; exit 1" sh "${_wine_problem}")
  set_tests_properties(wine.windows_programs PROPERTIES LABELS wine)
endif()
