# What builds for Windows today: the units with no platform code, and their
# tests, from the same sources as the Linux build. A Linux path seen from
# Wine lies under drive Z:.
set(src ${PROJECT_SOURCE_DIR}/src)
set(tests ${PROJECT_SOURCE_DIR}/tests)

add_library(velmora_portable STATIC
  ${src}/math/matrix.cpp
  ${src}/base/log.cpp
  ${src}/engine/asset_path.cpp
  ${src}/assets/text_reader.cpp
  ${src}/assets/skeleton.cpp
  ${src}/graph/types.cpp
  ${src}/demo/animation.cpp
  ${src}/demo/pose_blend.cpp
  ${src}/demo/direction_reader.cpp
  ${src}/demo/timeline.cpp
  ${src}/app/command_line.cpp
  ${src}/app/settings.cpp
)
target_include_directories(velmora_portable PUBLIC ${src})
target_compile_definitions(velmora_portable PRIVATE
  VELMORA_SOURCE_DIR="Z:${PROJECT_SOURCE_DIR}"
  VELMORA_BINARY_DIR="Z:${PROJECT_BINARY_DIR}")
target_link_libraries(velmora_portable PRIVATE velmora_warnings)

# PROCESS: the encoder process and its pipes, files and folders, termination requests.
set(VELMORA_WIN32_PROCESS_SOURCES
  ${src}/platform/win32/process.cpp
  ${src}/platform/win32/files.cpp
  ${src}/platform/win32/termination.cpp)
set(VELMORA_WIN32_PROCESS_LIBRARIES kernel32)
# The asset search asks for the executable's folder.
add_library(velmora_win32_files STATIC ${src}/platform/win32/files.cpp)
target_include_directories(velmora_win32_files PUBLIC ${src})
target_link_libraries(velmora_win32_files PRIVATE velmora_warnings)
target_link_libraries(velmora_portable PUBLIC velmora_win32_files)

add_library(velmora_wine_test_support STATIC ${tests}/support/files.cpp)
target_include_directories(velmora_wine_test_support PUBLIC ${tests})
target_compile_definitions(velmora_wine_test_support PUBLIC
  VELMORA_TEST_DATA="Z:${tests}/data"
  VELMORA_SOURCE_ROOT="Z:${PROJECT_SOURCE_DIR}"
  VELMORA_BINARY_ROOT="Z:${PROJECT_BINARY_DIR}")
target_link_libraries(velmora_wine_test_support PUBLIC velmora_portable GTest::gtest PRIVATE velmora_warnings)

velmora_wine_test(math_test SOURCES ${tests}/math_test.cpp)
velmora_wine_test(log_test SOURCES ${tests}/log_test.cpp)
velmora_wine_test(command_line_test SOURCES ${tests}/command_line_test.cpp)
velmora_wine_test(types_test SOURCES ${tests}/types_test.cpp)
velmora_wine_test(skeleton_test SOURCES ${tests}/skeleton_test.cpp)
velmora_wine_test(animation_test SOURCES ${tests}/animation_test.cpp)
velmora_wine_test(pose_blend_test SOURCES ${tests}/pose_blend_test.cpp)
velmora_wine_test(direction_reader_test SOURCES ${tests}/direction_reader_test.cpp)

# A WGL 4.5 core context on Mesa through Wine, on the session's display.
add_executable(wgl_probe ${PROJECT_SOURCE_DIR}/tools/wgl_probe/wgl_probe.cpp)
target_link_libraries(wgl_probe PRIVATE opengl32 gdi32 velmora_warnings)
add_test(NAME wgl_probe COMMAND wgl_probe)
set_tests_properties(wgl_probe PROPERTIES FIXTURES_REQUIRED wine_session LABELS "wine;gl"
  PASS_REGULAR_EXPRESSION "GL_VERSION 4\\.5 \\(Core Profile\\)")

# The encoder process and its pipes, files and termination requests on
# Windows; a real Linux ffmpeg encodes, reached through encoder_relay
# placed as ffmpeg\ffmpeg.exe.
add_executable(encoder_relay ${tests}/windows/encoder_relay.cpp)
target_link_libraries(encoder_relay PRIVATE ws2_32 velmora_warnings)
velmora_wine_test(process_test TIMEOUT 60
  SOURCES ${tests}/windows/process_test.cpp ${src}/engine/encoder_process.cpp ${src}/engine/capture.cpp
    ${src}/engine/video_folder.cpp ${VELMORA_WIN32_PROCESS_SOURCES}
  LIBRARIES shell32 ${VELMORA_WIN32_PROCESS_LIBRARIES})
target_compile_definitions(process_test PRIVATE VELMORA_ENCODER_RELAY="Z:$<TARGET_FILE:encoder_relay>")
add_dependencies(process_test encoder_relay)

# velmora.exe --render under Wine into the Linux ffmpeg through
# encoder_relay, once velmora.exe is built (it is defined further down).
function(velmora_render_capture_test)
  if(TARGET velmora)
    add_test(NAME velmora_render_capture COMMAND bash ${tests}/windows/render_capture_test.sh
      ${VELMORA_WINE_SESSION} $<TARGET_FILE:velmora> $<TARGET_FILE:encoder_relay>
      ${PROJECT_BINARY_DIR}/tests/work/velmora_render_capture)
    set_tests_properties(velmora_render_capture PROPERTIES FIXTURES_REQUIRED wine_session LABELS "wine;gl" TIMEOUT 150)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL velmora_render_capture_test)
