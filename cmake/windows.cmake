# The Windows build (MinGW-w64, cmake/mingw-w64.cmake): what builds for
# Windows, GoogleTest built with the same compiler, and the tests, which run
# under Wine in one session per test run (tests/wine/session.sh).

# GoogleTest from Debian's sources, compiled by the cross compiler.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
if(NOT TARGET GTest::gtest_main)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()

# Every Windows program CTest runs goes through Wine, in the session the
# wine_session fixture starts (its prefix, Xvfb and PulseAudio server).
find_program(VELMORA_WINE wine)
set(VELMORA_WINE_SESSION ${PROJECT_BINARY_DIR}/wine-session)
set(CMAKE_CROSSCOMPILING_EMULATOR bash ${PROJECT_SOURCE_DIR}/tests/wine/run.sh ${VELMORA_WINE_SESSION})

enable_testing()

# A hidden window that keeps the session's desktop alive between tests.
add_executable(wine_session_keepalive ${PROJECT_SOURCE_DIR}/tests/wine/keepalive.cpp)
target_link_libraries(wine_session_keepalive PRIVATE velmora_warnings)
add_test(NAME wine_session_start COMMAND bash ${PROJECT_SOURCE_DIR}/tests/wine/session.sh start ${VELMORA_WINE_SESSION}
  $<TARGET_FILE:wine_session_keepalive>)
add_test(NAME wine_session_stop COMMAND bash ${PROJECT_SOURCE_DIR}/tests/wine/session.sh stop ${VELMORA_WINE_SESSION})
set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine_session TIMEOUT 120 LABELS wine)
set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine_session LABELS wine)

# velmora_wine_test(name [LABELS ...] [TIMEOUT s] SOURCES ... [LIBRARIES ...]):
# one Windows test program, one CTest entry run under Wine in the session,
# in a scratch folder of its own. Any other Windows test needs
#   set_tests_properties(name PROPERTIES FIXTURES_REQUIRED wine_session)
function(velmora_wine_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBRARIES;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} velmora_wine_test_support GTest::gtest_main velmora_warnings)
  set(work ${PROJECT_BINARY_DIR}/tests/work/${name})
  file(MAKE_DIRECTORY ${work})
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${work})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_session LABELS "wine;${ARG_LABELS}")
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/windows_targets.cmake)

# The licence notices of what the static runtime links into velmora.exe,
# copied from the MinGW-w64 packages at build time: libstdc++ and libgcc
# (GPL 3 with the GCC Runtime Library Exception) and winpthreads.
set(VELMORA_WINDOWS_LICENSES
  /usr/share/doc/gcc-mingw-w64-base/copyright gcc-runtime-libraries.txt
  /usr/share/common-licenses/GPL-3 GPL-3.txt
  /usr/share/doc/mingw-w64-x86-64-dev/copyright mingw-w64-and-winpthreads.txt)
foreach(notice ${VELMORA_WINDOWS_LICENSES})
  if(IS_ABSOLUTE ${notice} AND NOT EXISTS ${notice})
    message(FATAL_ERROR "The release zip needs the licence notice ${notice}; ./setup.sh installs the MinGW-w64 "
                        "packages that bring it.")
  endif()
endforeach()

# build-windows/velmora-windows.zip: velmora.exe, velmora_layer.exe,
# assets/, README.txt and LICENSES/, what a Windows user unpacks and double-clicks. Made whenever a
# velmora target exists. The build tree's velmora-source-tree.txt stays out.
function(velmora_windows_zip)
  if(NOT TARGET velmora)
    message(STATUS "No velmora.exe target yet: velmora-windows.zip is not made")
    return()
  endif()
  set(stage ${PROJECT_BINARY_DIR}/windows-zip)
  set(zip ${PROJECT_BINARY_DIR}/velmora-windows.zip)
  set(readme ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt)
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
  set(copy_licenses)
  set(license_sources)
  set(licenses ${VELMORA_WINDOWS_LICENSES})
  while(licenses)
    list(POP_FRONT licenses from to)
    list(APPEND copy_licenses COMMAND ${CMAKE_COMMAND} -E copy ${from} ${stage}/LICENSES/${to})
    list(APPEND license_sources ${from})
  endwhile()
  add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} ${zip}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/LICENSES
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:velmora> ${stage}/velmora.exe
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:velmora_layer> ${stage}/velmora_layer.exe
    # The debugging information stays in build-windows/velmora.exe.
    COMMAND ${CMAKE_STRIP} --strip-debug ${stage}/velmora.exe ${stage}/velmora_layer.exe
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/assets ${stage}/assets
    COMMAND ${CMAKE_COMMAND} -E copy ${readme} ${stage}/README.txt
    ${copy_licenses}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip
      velmora.exe velmora_layer.exe README.txt LICENSES assets
    DEPENDS velmora velmora_layer ${assets} ${readme} ${license_sources}
    COMMENT "Packing velmora-windows.zip")
  add_custom_target(windows_zip ALL DEPENDS ${zip})
  # What the zip holds, the version and icon sizes velmora.exe carries, and
  # no build-machine path in it.
  add_test(NAME windows_zip_test COMMAND bash ${PROJECT_SOURCE_DIR}/tests/windows/zip_test.sh ${zip}
    ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${CMAKE_RC_COMPILER})
  set_tests_properties(windows_zip_test PROPERTIES LABELS windows_zip)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL velmora_windows_zip)
