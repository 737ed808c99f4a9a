# Compiles the Windows resource file with MinGW's windres and checks the icon went in: the object holds
# the icon's PNG images, so it must be larger than the .ico's biggest image.
if(NOT WINDRES OR WINDRES MATCHES "NOTFOUND$")
  message(FATAL_ERROR "x86_64-w64-mingw32-windres was not found: install g++-mingw-w64-x86-64 (scripts/install-deps.sh)")
endif()
execute_process(COMMAND "${WINDRES}" "--include-dir=${ICON_DIR}" "${RC}" -O coff -o "${OUT}"
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "windres failed on ${RC}:\n${errors}")
endif()
file(SIZE "${OUT}" object_size)
file(SIZE "${ICON_DIR}/LMT_icon.ico" icon_size)
if(object_size LESS icon_size)
  message(FATAL_ERROR "the compiled resources (${object_size} bytes) cannot hold the icon (${icon_size} bytes)")
endif()
message(STATUS "ok: ${OUT} (${object_size} bytes) holds the ${icon_size}-byte icon")
