# SPDX-License-Identifier: GPL-3.0-or-later
include(GoogleTest)

# korvel_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [RESOURCE_LOCK name])
# One executable per area; every gtest case becomes its own CTest test. Cases that hold the same
# RESOURCE_LOCK never run at the same time, whatever ctest's -j.
function(korvel_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # gtest_discover_tests cannot carry a list of labels through to the discovered tests, so
  # they become one label, "unit:http"; `ctest -L` takes a regular expression, so
  # `ctest -L http` and `ctest -L unit` both still select these tests.
  list(JOIN ARG_LABELS ":" labels)
  set(lock)
  if(ARG_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE korvel_test_support ${ARG_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${lock})
endfunction()

# korvel_add_wine_probe(<target> <out_var> SOURCES ... [DEPENDS ...] [LIBS ...] COMMENT text)
# Cross-compiles a small Windows program with mingw-w64, to be run under wine by a test, and
# sets <out_var> to its path; empty when mingw-w64 is not installed (the test then skips).
# std::thread needs the posix thread model of mingw-w64; -static keeps wine from looking for
# the toolchain's DLLs.
function(korvel_add_wine_probe target out_var)
  cmake_parse_arguments(ARG "" "COMMENT" "SOURCES;DEPENDS;LIBS" ${ARGN})
  find_program(KORVEL_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix)
  if(NOT KORVEL_MINGW_CXX OR WIN32)
    set(${out_var} "" PARENT_SCOPE)
    return()
  endif()
  set(exe ${CMAKE_CURRENT_BINARY_DIR}/${target}.exe)
  set(werror "")
  if(KORVEL_WERROR)
    set(werror -Werror)
  endif()
  add_custom_command(OUTPUT ${exe}
    COMMAND ${KORVEL_MINGW_CXX} -std=c++20 -O1 -municode -static -DUNICODE -D_UNICODE
            -Wall -Wextra -Wpedantic ${werror} -I${PROJECT_SOURCE_DIR}
            ${ARG_SOURCES} -o ${exe} ${ARG_LIBS}
    DEPENDS ${ARG_SOURCES} ${ARG_DEPENDS}
    COMMENT "${ARG_COMMENT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${exe})
  set(${out_var} ${exe} PARENT_SCOPE)
endfunction()

# korvel_add_wine_test(<name> SOURCES ... [LIBS ...] [PROBES target...] [LABELS ...] [PREFIX dir]
#                      [TIMEOUT s])
# A test that runs Windows programs under wine through tests/support/run_wine.sh, which it
# finds as KORVEL_WINE_RUNNER, in the prefix KORVEL_WINE_PREFIX (by default the one the wine
# tests share); PROBES are the korvel_add_wine_probe targets it runs. Labelled "wine" unless
# LABELS says otherwise.
function(korvel_add_wine_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;PREFIX" "SOURCES;LIBS;LABELS;PROBES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS wine)
  endif()
  if(NOT ARG_PREFIX)
    set(ARG_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  endif()
  # One wine prefix is one Windows user: two cases installing, starting or removing programs in
  # it at once see each other's processes and files (an uninstaller cannot remove the folder a
  # program of the other case runs from).
  korvel_add_test(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS} TIMEOUT ${ARG_TIMEOUT}
    RESOURCE_LOCK ${ARG_PREFIX})
  target_compile_definitions(${name} PRIVATE
    KORVEL_WINE_RUNNER="${PROJECT_SOURCE_DIR}/tests/support/run_wine.sh"
    KORVEL_WINE_PREFIX="${ARG_PREFIX}")
  foreach(probe IN LISTS ARG_PROBES)
    if(TARGET ${probe})
      add_dependencies(${name} ${probe})
    endif()
  endforeach()
endfunction()
