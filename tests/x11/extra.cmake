add_executable(x11_test_window "${CMAKE_CURRENT_SOURCE_DIR}/x11/support/x11_test_window.cpp")
target_link_libraries(x11_test_window PRIVATE Qt6::Widgets)
set_target_properties(x11_test_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${LUMETTO_TEST_BIN_DIR}")
# The programs whose tests open windows of their own with it.
foreach(t IN ITEMS ui_x11_tests x11_x11_tests x11_tests)
  target_compile_definitions(${t} PRIVATE X11_TEST_WINDOW="${LUMETTO_TEST_BIN_DIR}/x11_test_window")
  add_dependencies(${t} x11_test_window)
endforeach()
# The start-up test runs the program itself.
add_dependencies(x11_x11_tests lumetto)
