# Linux packaging: the systemd user unit for the background service, and a .deb through CPack.
# Included once from the top-level CMakeLists.txt, after every target exists.
include(GNUInstallDirs)

if(UNIX AND NOT APPLE)
  set(KORVEL_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/korvel-print")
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
endif()

set(CPACK_PACKAGE_NAME "korvel-print")
set(CPACK_PACKAGE_VENDOR "Korvel")
set(CPACK_PACKAGE_VERSION "${KORVEL_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Receipt print service for a web billing application")
set(CPACK_PACKAGE_DESCRIPTION
    "Korvel Print answers print requests from a browser-based billing application on a local HTTP port, fetches the invoice or order from the billing backend and prints it as a till receipt. It runs with a window or as a systemd user service (korvel-print --background).")
set(CPACK_PACKAGE_CONTACT "Korvel <support@korvel.invalid>")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_RELEASE "${KORVEL_BUILD_NUMBER}")
# The libraries the program links (Qt, QCoro, QtKeychain, libcups, libharu) are found by
# dpkg-shlibdeps; the spooler itself and a Secret Service for the token are run-time
# companions the linker cannot see.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "cups-client")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups, gnome-keyring | kwalletmanager")

include(CPack)
