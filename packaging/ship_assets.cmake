# SPDX-License-Identifier: GPL-3.0-or-later
# What ships with the executable: the tray icon in "assets" of the data folder (beside the
# executable in a build tree and on Windows, <prefix>/share/korvel-print on Linux), and the
# Windows resources.

# korvel_ship_assets(<target>): copies the tray icon next to the built binary and installs it.
function(korvel_ship_assets target)
  set(icon ${PROJECT_SOURCE_DIR}/packaging/assets/tray_icon.ico)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/assets
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${icon} $<TARGET_FILE_DIR:${target}>/assets/tray_icon.ico
    VERBATIM)
  install(FILES ${icon} DESTINATION ${KORVEL_INSTALL_DATA_DIR}/assets)
  if(WIN32)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/packaging/windows/korvel-print.rc)
  endif()
endfunction()
