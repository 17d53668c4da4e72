# What ships beside the executable: the tray icon in "assets" (the program looks for it
# there), the desktop entry and the application icon on Linux, resources on Windows.

# korvel_ship_assets(<target>): copies the tray icon next to the built binary and installs it.
function(korvel_ship_assets target)
  set(icon ${PROJECT_SOURCE_DIR}/packaging/assets/tray_icon.ico)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/assets
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${icon} $<TARGET_FILE_DIR:${target}>/assets/tray_icon.ico
    VERBATIM)
  install(FILES ${icon} DESTINATION bin/assets)
  if(WIN32)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/packaging/windows/korvel-print.rc)
  else()
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/korvel-print.desktop DESTINATION share/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/korvel-print.png DESTINATION share/icons/hicolor/64x64/apps)
  endif()
endfunction()
