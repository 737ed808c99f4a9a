# Where `cmake --install` puts the program, and the .deb CPack makes of the same tree.
#   <prefix>/bin/lumetto
#   <prefix>/lib/lumetto/              the modules loaded when first needed (journal charts, alarm sound)
#   <prefix>/share/lumetto/            alarm.wav, the check mark, the window icon (found at run time)
#   <prefix>/share/applications/       the desktop entry
#   <prefix>/share/metainfo/           the AppStream component
#   <prefix>/share/icons/hicolor/      the icon in every theme size, and the drawing itself
# Windows installs everything beside lumetto.exe; macOS builds Lumetto.app with its resources inside
# (the modules in Contents/PlugIns). Where the program looks for its modules: core/modules.h.

set(resource_dir "${LUMETTO_RESOURCE_DIR}")
set(runtime_resources "${resource_dir}/alarm.wav" "${resource_dir}/check.png" "${resource_dir}/check@2x.png"
  "${resource_dir}/lumetto.png")

if(WIN32)
  install(TARGETS lumetto RUNTIME DESTINATION .)
  install(TARGETS ${LUMETTO_MODULES} LIBRARY DESTINATION . RUNTIME DESTINATION .)
  install(FILES ${runtime_resources} "${resource_dir}/LMT_icon.ico" DESTINATION .)
elseif(APPLE)
  install(TARGETS lumetto BUNDLE DESTINATION .)
  install(TARGETS ${LUMETTO_MODULES} LIBRARY DESTINATION lumetto.app/Contents/PlugIns)
else()
  install(TARGETS lumetto RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  # lib/lumetto beside bin, whatever the platform's library folder: the program finds it from its own.
  install(TARGETS ${LUMETTO_MODULES} LIBRARY DESTINATION lib/lumetto)
  install(FILES ${runtime_resources} DESTINATION "${CMAKE_INSTALL_DATADIR}/lumetto")
  install(FILES "${PROJECT_BINARY_DIR}/share/${LUMETTO_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "${PROJECT_BINARY_DIR}/share/${LUMETTO_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
  install(DIRECTORY "${resource_dir}/icons/hicolor" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")
  install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/lumetto.svg"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" RENAME "${LUMETTO_APP_ID}.svg")
  # Our GNOME Shell extension, which lets Lumetto place windows on GNOME's Wayland session once enabled.
  if(NOT APPLE)
    install(DIRECTORY "${PROJECT_SOURCE_DIR}/src/window_management/desktop/wayland/gnome_extension/"
      DESTINATION "${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions/window-layouts@lumetto.app")
  endif()
endif()

set(CPACK_PACKAGE_NAME "lumetto")
set(CPACK_PACKAGE_VENDOR "Lumetto")
set(CPACK_PACKAGE_CONTACT "The Lumetto developers <support@lumetto.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Practice organiser for musicians")
set(CPACK_PACKAGE_DESCRIPTION
  "Lumetto keeps a musician's practice material (scores, tabs, recordings, videos, web pages) in one\n"
  "library, opens each entry's files in the right applications, puts their windows back where they\n"
  "were arranged, and floats an always-on-top timer bar with a sample-accurate metronome.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${LUMETTO_HOMEPAGE_URL}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
# The shared libraries the program links come from dpkg-shlibdeps; what it loads at run time without
# linking is named here: Qt's platform plugins (X11, Wayland), the sound back end of Qt Multimedia that
# plays the alarm (the modules' own libraries come from dpkg-shlibdeps too), and xdg-open for files without a chosen application. SQLite is named too: the symbols
# alone would accept a version without RETURNING, which adding files needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6multimedia6, libqt6charts6, xdg-utils, libsqlite3-0 (>= 3.35)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
