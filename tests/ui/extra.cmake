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

# The musician's practice through the program's own buttons runs on the shared display (openbox) as
# every x11 test does, and once more per viewer on a desktop of its own with xfwm4, another window
# manager musicians use, under a session bus of its own.
if(TARGET ui_practice_musician_x11_test)
  foreach(viewer IN ITEMS mupdf qpdfview)
    set(name "ui.Viewers/MusicianX11Test.SaveTheLayoutMoveOnAndComeBackThroughTheBarsButtons/${viewer}.xfwm4")
    add_test(NAME "${name}"
      COMMAND dbus-run-session -- "${CMAKE_CURRENT_SOURCE_DIR}/support/own_desktop.sh" xfwm4
              "$<TARGET_FILE:ui_practice_musician_x11_test>" "--gtest_filter=*/${viewer}")
    set_tests_properties("${name}" PROPERTIES LABELS x11 RESOURCE_LOCK x11)
  endforeach()
endif()
if(TARGET ui_practice_musician_x11_test)
  # Clicks go through the X server (the XTEST extension), as the mouse makes them.
  find_library(LUMETTO_XTST_LIBRARY Xtst REQUIRED)
  target_link_libraries(ui_practice_musician_x11_test PRIVATE "${LUMETTO_XTST_LIBRARY}")
endif()
