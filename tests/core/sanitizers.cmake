# The core and store tests again, with the core's sources and the tests built under AddressSanitizer and
# UndefinedBehaviorSanitizer: parsing and storage faults (overruns, use after free, overflow) fail here
# even where the ordinary build happens to survive them. Each program is one CTest entry, label "asan".
option(LUMETTO_SANITIZER_TESTS "Build the core tests again under ASan + UBSan" ON)
if(LUMETTO_SANITIZER_TESTS)
  # The sanitizers' instrumentation makes GCC 12 see uninitialised reads inside libstdc++ (std::regex)
  # that are not there; that one warning is not ours to fix.
  set(lumetto_asan_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
    -Wno-maybe-uninitialized)
  file(GLOB_RECURSE lumetto_core_asan_sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/src/core/*.cpp" "${PROJECT_SOURCE_DIR}/src/core/*.h")
  list(FILTER lumetto_core_asan_sources EXCLUDE REGEX "_(win32|macos)\\.(cpp|h|mm)$")
  add_library(lumetto_core_asan STATIC ${lumetto_core_asan_sources})
  target_include_directories(lumetto_core_asan PUBLIC "${PROJECT_SOURCE_DIR}/src" "${PROJECT_BINARY_DIR}/src/generated")
  target_link_libraries(lumetto_core_asan PUBLIC Qt6::Core Qt6::Network nlohmann_json::nlohmann_json
    spdlog::spdlog SQLite::SQLite3)
  target_compile_options(lumetto_core_asan PUBLIC ${lumetto_asan_flags})
  target_link_options(lumetto_core_asan PUBLIC -fsanitize=address,undefined)
  lumetto_own_target_flags(lumetto_core_asan)

  file(GLOB_RECURSE lumetto_core_asan_tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/core/*_test.cpp")
  foreach(src IN LISTS lumetto_core_asan_tests)
    get_filename_component(stem "${src}" NAME_WE)
    set(target "core_${stem}_asan")
    add_executable(${target} "${src}" "${CMAKE_CURRENT_SOURCE_DIR}/support/test_main.cpp"
      "${CMAKE_CURRENT_SOURCE_DIR}/support/test_environment.cpp")
    lumetto_own_target_flags(${target})
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${target} PRIVATE lumetto_core_asan GTest::gtest GTest::gmock Qt6::Test)
    target_compile_definitions(${target} PRIVATE
      LUMETTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      LUMETTO_BINARY_DIR="${PROJECT_BINARY_DIR}"
      LUMETTO_EXECUTABLE="${PROJECT_BINARY_DIR}/bin/lumetto")
    if(stem STREQUAL "store_crash_test")
      add_dependencies(${target} store_crash_writer)
      target_compile_definitions(${target} PRIVATE STORE_CRASH_WRITER="$<TARGET_FILE:store_crash_writer>")
    elseif(stem STREQUAL "library_import_crash_test")
      add_dependencies(${target} library_import_child)
      target_compile_definitions(${target} PRIVATE LIBRARY_IMPORT_CHILD="$<TARGET_FILE:library_import_child>")
    elseif(stem STREQUAL "library_two_processes_test")
      add_dependencies(${target} library_contender)
      target_compile_definitions(${target} PRIVATE LIBRARY_CONTENDER="$<TARGET_FILE:library_contender>")
    endif()
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${LUMETTO_TEST_BIN_DIR}")
    add_test(NAME core.asan.${stem} COMMAND ${target})
    set_tests_properties(core.asan.${stem} PROPERTIES
      LABELS asan
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
  endforeach()
endif()
