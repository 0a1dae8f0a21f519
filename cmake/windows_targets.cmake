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

# WATCH: file-change notices for reload on save (ReadDirectoryChangesW)
set(VELMORA_WIN32_WATCH_SOURCES ${src}/platform/win32/watch.cpp)
set(VELMORA_WIN32_WATCH_LIBRARIES)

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

velmora_wine_test(folder_watch_test SOURCES ${tests}/folder_watch_test.cpp ${VELMORA_WIN32_WATCH_SOURCES}
  LIBRARIES ${VELMORA_WIN32_WATCH_LIBRARIES})
