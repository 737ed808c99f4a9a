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
target_compile_options(audio_metronome_concurrency_tsan PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
target_link_options(audio_metronome_concurrency_tsan PRIVATE -fsanitize=thread)
target_link_libraries(audio_metronome_concurrency_tsan PRIVATE lumetto_core PkgConfig::PORTAUDIO GTest::gtest GTest::gmock Qt6::Core)
add_test(NAME audio.metronome_concurrency_tsan COMMAND audio_metronome_concurrency_tsan)
set_tests_properties(audio.metronome_concurrency_tsan PROPERTIES
  LABELS tsan
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")

# Nothing else may play while a device test records the sink: run it alone. Its test names are
# only known once ctest has listed them, so the property is set by a script ctest runs after that.
set(lumetto_audio_serial_script "${CMAKE_CURRENT_BINARY_DIR}/audio_run_serial.cmake")
file(WRITE "${lumetto_audio_serial_script}" [=[
foreach(tests IN ITEMS audio_metronome_device_audio_test_TESTS audio_metronome_gaps_audio_test_TESTS
                      audio_metronome_trainer_audio_test_TESTS)
  if(${tests})
    set_tests_properties(${${tests}} PROPERTIES RUN_SERIAL TRUE)
  endif()
endforeach()
]=])
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${lumetto_audio_serial_script}")

# The hand-cranked output is for tests only; the library the program links must not carry it.
add_test(NAME audio.shipped_library_has_no_test_doubles
  COMMAND "${CMAKE_COMMAND}" "-DLIBRARY=$<TARGET_FILE:lumetto_audio>" "-DNM=${CMAKE_NM}"
          -P "${CMAKE_CURRENT_SOURCE_DIR}/audio/support/no_test_doubles.cmake")
