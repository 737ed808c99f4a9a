# Warnings are errors in the code we write; generated code (moc, rcc) follows the same flags because
# it is compiled as part of the target.
function(lumetto_own_target_flags target)
  target_compile_options(${target} PRIVATE ${LUMETTO_WARNING_FLAGS})
endfunction()

# Build speed. Most of a file's compile time goes to the templates of the headers it includes (Qt,
# nlohmann/json, fmt, GoogleTest), instantiated and compiled again in every file. Two remedies:
#  - unity builds: a target's files are compiled a few at a time in one translation unit, so what
#    they share is compiled once per batch. A file's helpers live in an anonymous namespace under a
#    name no other file of its target uses; a file that includes Xlib (whose macros break the headers
#    after it) is compiled on its own (lumetto_unity).
#  - precompiled headers, where files are still compiled one by one (the test programs, in small
#    batches): the common headers are parsed once. The lists name only headers of Qt, the standard
#    library and the libraries we build on; a file still includes what it uses (a build with
#    LUMETTO_UNITY_BUILD=OFF and LUMETTO_PRECOMPILED_HEADERS=OFF checks that).
option(LUMETTO_UNITY_BUILD "Compile each target's files a few at a time in one translation unit" ON)
# Files per translation unit: the program's libraries, and the test programs (whose files each take
# longer). 0 puts all of a target's files in one, which shows every clash of names at once.
set(LUMETTO_UNITY_BATCH 8 CACHE STRING "Files per translation unit of the program's libraries")
set(LUMETTO_TEST_UNITY_BATCH 4 CACHE STRING "Files per translation unit of the test programs")
# (Off on macOS, where the window layer mixes Objective-C++ files into its C++ target.)
if(APPLE)
  option(LUMETTO_PRECOMPILED_HEADERS "Precompile the common library headers of the test programs" OFF)
else()
  option(LUMETTO_PRECOMPILED_HEADERS "Precompile the common library headers of the test programs" ON)
endif()
set(LUMETTO_PCH_CORE
  <algorithm> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <optional> <set> <string>
  <vector> <QObject> <QString> <QStringList> <QDateTime> <QTimer> <nlohmann/json.hpp>)
set(LUMETTO_PCH_GUI ${LUMETTO_PCH_CORE}
  <QApplication> <QWidget> <QDialog> <QLabel> <QPushButton> <QComboBox> <QSpinBox> <QLineEdit>
  <QMenu> <QAction> <QBoxLayout> <QTableView> <QHeaderView> <QPainter> <QPlainTextEdit>)

# lumetto_unity(<target> <batch size>): compiles the target's files <batch size> at a time, but a file
# that includes Xlib or XCB on its own. Call it from the folder that made the target.
function(lumetto_unity target batch_size)
  if(NOT LUMETTO_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch_size})
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$" AND EXISTS "${source}")
      file(STRINGS "${source}" x_includes REGEX "#include [<\"](X11/|xcb/|support/x11_screen\\.h)")
      if(x_includes)
        set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

# lumetto_precompile(<target> <header>...): the target's own precompiled header, or, with
# REUSE_FROM <other>, the one another target with the same flags made.
function(lumetto_precompile target)
  if(NOT LUMETTO_PRECOMPILED_HEADERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "REUSE_FROM" "" ${ARGN})
  if(ARG_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${ARG_UNPARSED_ARGUMENTS})
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fpch-preprocess)  # lets ccache hash such files
  endif()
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
    lumetto_unity(${name} ${LUMETTO_UNITY_BATCH})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src" ${ARG_INCLUDE_DIRS})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LIBS})
  endif()
endfunction()
