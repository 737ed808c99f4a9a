# The crash-safety test runs this writer and kills it at random moments.
add_executable(store_crash_writer "${CMAKE_CURRENT_SOURCE_DIR}/core/database/store_crash_writer.cpp")
target_link_libraries(store_crash_writer PRIVATE lumetto_core)
set_target_properties(store_crash_writer PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${LUMETTO_TEST_BIN_DIR}")
add_dependencies(core_tests store_crash_writer)
target_compile_definitions(core_tests_objects PRIVATE STORE_CRASH_WRITER="$<TARGET_FILE:store_crash_writer>")

# The import crash test runs this child and kills it in the middle of imports.
add_executable(library_import_child "${CMAKE_CURRENT_SOURCE_DIR}/core/database/library_import_child.cpp")
target_link_libraries(library_import_child PRIVATE lumetto_core)
set_target_properties(library_import_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${LUMETTO_TEST_BIN_DIR}")
add_dependencies(core_tests library_import_child)
target_compile_definitions(core_tests_objects PRIVATE LIBRARY_IMPORT_CHILD="$<TARGET_FILE:library_import_child>")

# The two-process library test runs this child twice (an importer and a writer) and kills both sides.
add_executable(library_contender "${CMAKE_CURRENT_SOURCE_DIR}/core/database/library_contender.cpp")
target_link_libraries(library_contender PRIVATE lumetto_core ${LUMETTO_LINKED_NETWORK} Qt6::Core)
set_target_properties(library_contender PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${LUMETTO_TEST_BIN_DIR}")
add_dependencies(core_tests library_contender)
target_compile_definitions(core_tests_objects PRIVATE LIBRARY_CONTENDER="$<TARGET_FILE:library_contender>")

include("${CMAKE_CURRENT_SOURCE_DIR}/core/sanitizers.cmake")

# The module loader's tests load these from the test programs' own module folder (core/modules.h).
foreach(module IN ITEMS lumetto_test_module lumetto_test_module_old)
  add_library(${module} MODULE "${CMAKE_CURRENT_SOURCE_DIR}/core/support/test_module.cpp")
  target_include_directories(${module} PRIVATE "${PROJECT_SOURCE_DIR}/src")
  lumetto_own_target_flags(${module})
  set_target_properties(${module} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/tests/lib/lumetto")
  add_dependencies(core_tests ${module})
  if(TARGET core_tests_asan)
    add_dependencies(core_tests_asan ${module})
  endif()
endforeach()
target_compile_definitions(lumetto_test_module_old PRIVATE LUMETTO_TEST_MODULE_OLD=1)
