# Installed layout: the programs in bin; product data, pictures, manuals and
# instrument definitions in share/oxel-connect, where the programs look for
# them ("../share/oxel-connect" from their own folder); the desktop entry,
# icons, AppStream metainfo, the .mes MIME type and the man pages in their
# standard places. CPack builds a Debian package from the same rules.
include(GNUInstallDirs)

set(OXEL_DESKTOP_ID de.harvik.OxelConnect)
set(OXEL_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/oxel-connect)
set(OXEL_LINUX_DIR ${CMAKE_SOURCE_DIR}/packaging/linux)

if(TARGET oxel-connect)
  install(TARGETS oxel-connect RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS oxel-connect-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Product data and pictures; the manuals and the instrument definitions
# without their sources (data/src, data/manual/src, the manual script).
install(FILES ${CMAKE_SOURCE_DIR}/data/products.json DESTINATION ${OXEL_SHARE_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${OXEL_SHARE_DIR}
  FILES_MATCHING PATTERN "*.png" PATTERN "*.gif" PATTERN "*.jpg" PATTERN "*.ico"
  PATTERN "src" EXCLUDE PATTERN "manual" EXCLUDE PATTERN "sim" EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/manual/ DESTINATION ${OXEL_SHARE_DIR}/manual
  FILES_MATCHING PATTERN "*.pdf" PATTERN "src" EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/sim/ DESTINATION ${OXEL_SHARE_DIR}/sim
  FILES_MATCHING PATTERN "*.json")

# Desktop integration.
install(FILES ${OXEL_LINUX_DIR}/${OXEL_DESKTOP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${OXEL_LINUX_DIR}/${OXEL_DESKTOP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${OXEL_LINUX_DIR}/${OXEL_DESKTOP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
  RENAME ${OXEL_DESKTOP_ID}.xml)
install(DIRECTORY ${OXEL_LINUX_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# Package documentation as Debian expects it (a compressed changelog, the copyright).
set(OXEL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/oxel-connect)
execute_process(COMMAND gzip -9nc ${OXEL_LINUX_DIR}/changelog
  OUTPUT_FILE ${CMAKE_BINARY_DIR}/changelog.gz)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${OXEL_LINUX_DIR}/changelog)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz ${OXEL_LINUX_DIR}/copyright DESTINATION ${OXEL_DOC_DIR})

# Man pages from the programs' own --help and --version.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(man_targets oxel-connect-cli)
  if(TARGET oxel-connect)
    list(APPEND man_targets oxel-connect)
  endif()
  set(man_pages)
  foreach(prog ${man_targets})
    if(prog STREQUAL "oxel-connect")
      set(what "read and evaluate magnetic measuring instruments over Bluetooth LE")
    else()
      set(what "read magnetic measuring instruments and measurement files from the command line")
    endif()
    set(page ${CMAKE_BINARY_DIR}/man/${prog}.1.gz)
    # No display is needed: both programs answer --help and --version without one.
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${what}
              --source=Harvik --output=${CMAKE_BINARY_DIR}/man/${prog}.1 $<TARGET_FILE:${prog}>
      COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/${prog}.1
      DEPENDS ${prog}
      COMMENT "Man page ${prog}(1)"
      VERBATIM)
    list(APPEND man_pages ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_target(oxel_man_pages ALL DEPENDS ${man_pages})
else()
  message(WARNING "help2man not found: no man pages (scripts/install-deps.sh installs it)")
endif()

# Debian package: cpack -G DEB (in the build folder).
set(CPACK_PACKAGE_NAME oxel-connect)
set(CPACK_PACKAGE_VENDOR "Harvik GmbH")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Harvik GmbH <support@harvik.de>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read and evaluate magnetic measuring instruments over Bluetooth LE")
set(CPACK_PACKAGE_DESCRIPTION
  "Oxel Connect transfers the readings of hand-held magnetic measuring instruments\n"
  "(coating thickness, thick layers, magnetic field, flux, permeability, ferrite\n"
  "content) over Bluetooth Low Energy, shows them with statistics, limits and the\n"
  "ISO 19840 80/20 rule, and saves and exports them (measurement files, CSV,\n"
  "Excel, Word, PDF). oxel-connect is the window program, oxel-connect-cli the\n"
  "command-line front end.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME_DEFAULT ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own dialogs in German: a catalogue, not a library, so no shlibdeps finds it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
# The radio stack, and the window on a Wayland desktop (X11 comes with Qt's GUI library).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bluez, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The desktop, MIME and icon caches are refreshed by dpkg triggers: no maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
