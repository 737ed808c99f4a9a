add_executable(minimal_qt_window "${CMAKE_CURRENT_SOURCE_DIR}/support/minimal_qt_window.cpp")
target_link_libraries(minimal_qt_window PRIVATE Qt6::Widgets)
set_target_properties(minimal_qt_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bench/bin")
if(TARGET startup_bench)
  target_compile_definitions(startup_bench PRIVATE
    LUMETTO_MINIMAL_QT_WINDOW="${PROJECT_BINARY_DIR}/bench/bin/minimal_qt_window")
  add_dependencies(startup_bench minimal_qt_window lumetto)
endif()
if(TARGET practice_bench)
  target_compile_definitions(practice_bench PRIVATE
    LUMETTO_MINIMAL_QT_WINDOW="${PROJECT_BINARY_DIR}/bench/bin/minimal_qt_window")
  add_dependencies(practice_bench minimal_qt_window lumetto)
endif()
if(TARGET wayland_layout_bench)
  add_executable(bench_windows "${CMAKE_CURRENT_SOURCE_DIR}/support/bench_windows.cpp")
  target_link_libraries(bench_windows PRIVATE Qt6::Widgets)
  set_target_properties(bench_windows PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bench/bin")
  # The KWin session it starts is the Wayland tests' own.
  target_include_directories(wayland_layout_bench PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(wayland_layout_bench PRIVATE
    LUMETTO_BENCH_WINDOWS="${PROJECT_BINARY_DIR}/bench/bin/bench_windows"
    GNOME_EXTENSION_SOURCE="${PROJECT_SOURCE_DIR}/src/window_management/desktop/wayland/gnome_extension")
  add_dependencies(wayland_layout_bench bench_windows)
endif()
