# The hand-cranked audio output: a test double, so it lives with the tests and never in the shipped
# audio library. Test programs and the metronome benchmark link it from here.
if(NOT TARGET lumetto_fake_audio)
  add_library(lumetto_fake_audio STATIC
    "${PROJECT_SOURCE_DIR}/tests/support/fake_audio_output.cpp"
    "${PROJECT_SOURCE_DIR}/tests/support/fake_audio_output.h")
  target_include_directories(lumetto_fake_audio PUBLIC "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(lumetto_fake_audio PUBLIC lumetto_audio)
endif()
