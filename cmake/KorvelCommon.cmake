# SPDX-License-Identifier: GPL-3.0-or-later
# Build rules every target of the project shares.
add_library(korvel_common INTERFACE)
target_compile_features(korvel_common INTERFACE cxx_std_20)
target_compile_options(korvel_common INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic>
  $<$<AND:$<CXX_COMPILER_ID:GNU,Clang>,$<BOOL:${KORVEL_WERROR}>>:-Werror>
  $<$<CXX_COMPILER_ID:MSVC>:/W4 /utf-8>
  $<$<AND:$<CXX_COMPILER_ID:MSVC>,$<BOOL:${KORVEL_WERROR}>>:/WX>)
# Qt safety: no silent Latin-1 conversions, no keyword macros that clash with other libraries.
target_compile_definitions(korvel_common INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)

# Where the program's data files (the tray icon) are installed: <prefix>/share/korvel-print on
# Linux, as the filesystem standard asks; beside the executable on Windows. The program finds
# them from its own folder through the relative path, so the installation prefix is free.
include(GNUInstallDirs)
if(WIN32)
  set(KORVEL_INSTALL_DATA_DIR ${CMAKE_INSTALL_BINDIR})
else()
  set(KORVEL_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/korvel-print)
endif()
file(RELATIVE_PATH KORVEL_DATA_DIR_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${KORVEL_INSTALL_DATA_DIR})
# Installed folders are 0755 whatever the umask of the machine that builds the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
