# SPDX-License-Identifier: GPL-3.0-or-later
include(GoogleTest)

# korvel_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s])
# One executable per area; every gtest case becomes its own CTest test.
function(korvel_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # gtest_discover_tests cannot carry a list of labels through to the discovered tests, so
  # they become one label, "unit:http"; `ctest -L` takes a regular expression, so
  # `ctest -L http` and `ctest -L unit` both still select these tests.
  list(JOIN ARG_LABELS ":" labels)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE korvel_test_support ${ARG_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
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
