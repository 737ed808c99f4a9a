# Warnings are errors in the code we write; generated code (moc, rcc) follows the same flags because
# it is compiled as part of the target.
function(lumetto_own_target_flags target)
  target_compile_options(${target} PRIVATE ${LUMETTO_WARNING_FLAGS})
endfunction()

# Layer libraries pick up their sources by folder, so adding a file to a layer
# never means editing a shared list. A layer library that has no sources yet is
# an INTERFACE library, so the layers above can link it regardless.
function(lumetto_layer_library name dir)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS;EXCLUDE_REGEX;INCLUDE_DIRS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.mm")
  # Platform files are compiled only on their platform.
  if(NOT WIN32)
    list(FILTER sources EXCLUDE REGEX "_win32\\.(cpp|h)$")
  endif()
  if(NOT APPLE)
    list(FILTER sources EXCLUDE REGEX "_macos\\.(mm|cpp|h)$")
  endif()
  foreach(rx IN LISTS ARG_EXCLUDE_REGEX)
    list(FILTER sources EXCLUDE REGEX "${rx}")
  endforeach()
  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.(cpp|mm)$")
  if(cpp_sources)
    add_library(${name} STATIC ${sources})
    lumetto_own_target_flags(${name})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src" ${ARG_INCLUDE_DIRS})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src" ${ARG_INCLUDE_DIRS})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LIBS})
  endif()
endfunction()
