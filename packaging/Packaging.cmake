# SPDX-License-Identifier: GPL-3.0-or-later
# Linux packaging: the desktop integration, the systemd user unit for the background service,
# the manual page and the Debian package's documents, and a .deb through CPack.
# Included once from the top-level CMakeLists.txt, after every target exists.
include(GNUInstallDirs)

if(UNIX AND NOT APPLE)
  # Debian's hardening: the dynamic relocations resolved at start and then made read-only.
  target_link_options(korvel-print PRIVATE -Wl,-z,relro -Wl,-z,now)
  set(KORVEL_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/korvel-print")
  set(linux ${CMAKE_CURRENT_LIST_DIR}/linux)
  # The unit names the installed program, so it is made when installing, for the prefix in
  # effect then (a package installs under /usr whatever the build's prefix was).
  install(CODE "
    set(KORVEL_SERVICE_BINARY \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/korvel-print\")
    set(KORVEL_SERVICE_DOC \"\${CMAKE_INSTALL_PREFIX}/${KORVEL_DOC_DIR}/service.md\")
    configure_file(\"${CMAKE_CURRENT_LIST_DIR}/systemd/korvel-print.service.in\"
                   \"${CMAKE_BINARY_DIR}/packaging/korvel-print.service\" @ONLY)")
  # Where systemd looks for user units shipped by packages (/usr/lib/systemd/user).
  install(FILES ${CMAKE_BINARY_DIR}/packaging/korvel-print.service DESTINATION lib/systemd/user)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/service.md DESTINATION ${KORVEL_DOC_DIR})

  # Menus, software centres and icon themes.
  install(FILES ${linux}/korvel-print.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${linux}/app.korvel.print.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${linux}/icons/${size}x${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME korvel-print.png)
  endforeach()
  install(FILES ${linux}/icons/scalable.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME korvel-print.svg)

  # Debian wants the manual page and its own changelog compressed, reproducibly (-n: no name
  # or time stamp in the header).
  find_program(KORVEL_GZIP gzip REQUIRED)
  set(gzipped)
  foreach(pair "korvel-print.1=korvel-print.1.gz" "changelog=changelog.Debian.gz")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${to}
      COMMAND ${KORVEL_GZIP} -9n -c ${linux}/${from} > ${CMAKE_BINARY_DIR}/packaging/${to}
      DEPENDS ${linux}/${from}
      VERBATIM)
    list(APPEND gzipped ${CMAKE_BINARY_DIR}/packaging/${to})
  endforeach()
  add_custom_target(korvel_package_docs ALL DEPENDS ${gzipped})
  install(FILES ${CMAKE_BINARY_DIR}/packaging/korvel-print.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz ${linux}/copyright DESTINATION ${KORVEL_DOC_DIR})
  install(FILES ${linux}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME korvel-print)
endif()

if(WIN32)
  # The licence, the third-party notice and the licence texts go beside the executable.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY.md DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/licenses DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(CPACK_PACKAGE_NAME "korvel-print")
set(CPACK_PACKAGE_VENDOR "Korvel")
set(CPACK_PACKAGE_VERSION "${KORVEL_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "receipt print service for a web billing application")
# Debian's limit is 80 columns per line of the long description; CPack indents each line.
set(CPACK_PACKAGE_DESCRIPTION
    "Korvel Print answers print requests from a browser-based billing application
on a local HTTP port, fetches the invoice or order from the billing backend and
prints it as a till receipt on a receipt printer, through the printer's driver
or as ESC/POS raster commands.

It runs as a small window that hides to the system tray and may start at login,
or without a window as a systemd user service (korvel-print --background).")
set(CPACK_PACKAGE_CONTACT "Korvel <support@korvel.invalid>")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://korvel.invalid/print")
set(CPACK_DEBIAN_PACKAGE_RELEASE "${KORVEL_BUILD_NUMBER}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the program links (Qt, QCoro, QtKeychain, libcups, libharu) are found by
# dpkg-shlibdeps. A build that updates itself unpacks the new version with unzip; the Debian
# package is built without (its updates come through apt). A local spooler and a Secret Service
# for the token are run-time companions the linker cannot see; without a keyring the token is
# kept in a file only the user can read.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(KORVEL_SELF_UPDATE)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "unzip")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups, gnome-keyring | libkf5wallet-bin")

include(CPack)
