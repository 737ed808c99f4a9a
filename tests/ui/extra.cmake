# The journal's crash test runs this child and kills it in the middle of a practice run.
add_executable(practice_run_child "${CMAKE_CURRENT_SOURCE_DIR}/ui/timer/practice_run_child.cpp")
target_link_libraries(practice_run_child PRIVATE lumetto_ui ${LUMETTO_LINKED_MODULES})
lumetto_own_target_flags(practice_run_child)
set_target_properties(practice_run_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${LUMETTO_TEST_BIN_DIR}")
add_dependencies(ui_tests practice_run_child)
target_compile_definitions(ui_tests PRIVATE PRACTICE_RUN_CHILD="$<TARGET_FILE:practice_run_child>")

# The musician's practice through the program's own buttons runs on the shared display (openbox) as
# every x11 test does, and once more per viewer on a desktop of its own with xfwm4, another window
# manager musicians use, under a session bus of its own.
foreach(viewer IN ITEMS mupdf qpdfview)
  set(case "Viewers/MusicianX11Test.SaveTheLayoutMoveOnAndComeBackThroughTheBarsButtons/${viewer}")
  add_test(NAME "ui.${case}.xfwm4"
    COMMAND dbus-run-session -- "${CMAKE_CURRENT_SOURCE_DIR}/support/own_desktop.sh" xfwm4
            "$<TARGET_FILE:ui_x11_tests>" "--gtest_filter=${case}")
  set_tests_properties("ui.${case}.xfwm4" PROPERTIES LABELS x11 RESOURCE_LOCK x11)
endforeach()
# Clicks go through the X server (the XTEST extension), as the mouse makes them.
find_library(LUMETTO_XTST_LIBRARY Xtst REQUIRED)
target_link_libraries(ui_x11_tests PRIVATE "${LUMETTO_XTST_LIBRARY}")
# The musician's practice on KWin: the Wayland session helpers are the window-management tests' own.
if(TARGET ui_wayland_tests)
  target_compile_definitions(ui_wayland_tests PRIVATE
    GNOME_EXTENSION_SOURCE="${PROJECT_SOURCE_DIR}/src/window_management/desktop/wayland/gnome_extension")
endif()
