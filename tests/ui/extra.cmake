# The journal's crash test runs this child and kills it in the middle of a practice run.
add_executable(practice_run_child "${CMAKE_CURRENT_SOURCE_DIR}/ui/timer/practice_run_child.cpp")
target_link_libraries(practice_run_child PRIVATE lumetto_ui)
lumetto_own_target_flags(practice_run_child)
set_target_properties(practice_run_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${LUMETTO_TEST_BIN_DIR}")
if(TARGET ui_practice_journal_recording_test)
  add_dependencies(ui_practice_journal_recording_test practice_run_child)
  target_compile_definitions(ui_practice_journal_recording_test PRIVATE
    PRACTICE_RUN_CHILD="$<TARGET_FILE:practice_run_child>")
endif()
