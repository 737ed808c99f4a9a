# The start-up box is closed with a key press through the X server (the XTEST extension).
find_library(LUMETTO_XTST_LIBRARY Xtst REQUIRED)
target_link_libraries(app_x11_tests PRIVATE "${LUMETTO_XTST_LIBRARY}")
