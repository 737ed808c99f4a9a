# Included from tests/CMakeLists.txt, so CMAKE_CURRENT_SOURCE_DIR is tests/.

# The audio engine's thread hand-offs under ThreadSanitizer: the concurrency test with the engine's
# own sources built instrumented (core stays as it is; it has no part in the hand-offs).
file(GLOB lumetto_audio_tsan_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/audio/*.cpp")
add_executable(audio_metronome_concurrency_tsan
  "${CMAKE_CURRENT_SOURCE_DIR}/audio/metronome_concurrency_test.cpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/support/test_main.cpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/support/test_environment.cpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/support/fake_audio_output.cpp"
  ${lumetto_audio_tsan_sources})
set_target_properties(audio_metronome_concurrency_tsan PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${LUMETTO_TEST_BIN_DIR}")
target_include_directories(audio_metronome_concurrency_tsan PRIVATE "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
target_compile_options(audio_metronome_concurrency_tsan PRIVATE -fsanitize=thread -fno-omit-frame-pointer
  $<$<CONFIG:RelWithDebInfo,Debug>:-O1 -g1>)
target_link_options(audio_metronome_concurrency_tsan PRIVATE -fsanitize=thread)
target_link_libraries(audio_metronome_concurrency_tsan PRIVATE lumetto_core PkgConfig::PORTAUDIO GTest::gtest GTest::gmock Qt6::Core)
add_test(NAME audio.metronome_concurrency_tsan COMMAND audio_metronome_concurrency_tsan)
set_tests_properties(audio.metronome_concurrency_tsan PROPERTIES
  LABELS tsan
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")

# The hand-cranked output is for tests only; the library the program links must not carry it.
add_test(NAME audio.shipped_library_has_no_test_doubles
  COMMAND "${CMAKE_COMMAND}" "-DLIBRARY=$<TARGET_FILE:lumetto_audio>" "-DNM=${CMAKE_NM}"
          -P "${CMAKE_CURRENT_SOURCE_DIR}/audio/support/no_test_doubles.cmake")
