# The core and store tests again, against the core's sources built under AddressSanitizer and
# UndefinedBehaviorSanitizer: parsing and storage faults (overruns, use after free, overflow) fail here
# even where the ordinary build happens to survive them. The test objects are the ordinary ones
# (core_tests_objects), linked a second time with the instrumented core; one CTest entry per test file,
# "core.asan.<file>", label "asan".
option(LUMETTO_SANITIZER_TESTS "Run the core tests again under ASan + UBSan" ON)
if(LUMETTO_SANITIZER_TESTS)
  # The sanitizers' instrumentation makes GCC 12 see uninitialised reads inside libstdc++ (std::regex)
  # that are not there; that one warning is not ours to fix. -O1 is what the sanitizers are made for.
  set(lumetto_asan_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
    -Wno-maybe-uninitialized $<$<CONFIG:RelWithDebInfo,Debug>:-O1 -g1>)
  file(GLOB_RECURSE lumetto_core_asan_sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/src/core/*.cpp" "${PROJECT_SOURCE_DIR}/src/core/*.h")
  list(FILTER lumetto_core_asan_sources EXCLUDE REGEX "_(win32|macos)\\.(cpp|h|mm)$")
  add_library(lumetto_core_asan STATIC ${lumetto_core_asan_sources})
  target_include_directories(lumetto_core_asan PUBLIC "${PROJECT_SOURCE_DIR}/src" "${PROJECT_BINARY_DIR}/src/generated")
  target_link_libraries(lumetto_core_asan PUBLIC Qt6::Core Qt6::Network nlohmann_json::nlohmann_json
    spdlog::spdlog SQLite::SQLite3)
  target_compile_options(lumetto_core_asan PRIVATE ${lumetto_asan_flags})
  target_link_options(lumetto_core_asan PUBLIC -fsanitize=address,undefined)
  lumetto_own_target_flags(lumetto_core_asan)
  lumetto_unity(lumetto_core_asan ${LUMETTO_UNITY_BATCH})

  add_executable(core_tests_asan)
  target_link_libraries(core_tests_asan PRIVATE core_tests_objects lumetto_test_support lumetto_test_main_core
    lumetto_core_asan ${LUMETTO_LINKED_NETWORK} Qt6::Test)
  set_target_properties(core_tests_asan PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${LUMETTO_TEST_BIN_DIR}")
  add_dependencies(core_tests_asan store_crash_writer library_import_child library_contender)

  file(GLOB_RECURSE lumetto_core_asan_tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/core/*_test.cpp")
  foreach(src IN LISTS lumetto_core_asan_tests)
    get_filename_component(stem "${src}" NAME_WE)
    add_test(NAME core.asan.${stem} COMMAND core_tests_asan "--tests-in=${stem}.cpp")
    set_tests_properties(core.asan.${stem} PROPERTIES
      LABELS asan
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
  endforeach()
endif()
