# What builds for Windows: the Win32 back end (its files in groups), the
# same unit libraries as the Linux build over it (src/CMakeLists.txt),
# velmora.exe and the tests run under Wine. A Linux path seen from Wine lies
# under Z:.
set(src ${PROJECT_SOURCE_DIR}/src)
set(tests ${PROJECT_SOURCE_DIR}/tests)

# PROCESS: the encoder process and its pipes, files and folders, termination requests.
set(VELMORA_WIN32_PROCESS_SOURCES
  ${src}/platform/win32/process.cpp
  ${src}/platform/win32/files.cpp
  ${src}/platform/win32/termination.cpp)
# shell32 and ole32: the wide command line and the user's Videos folder.
set(VELMORA_WIN32_PROCESS_LIBRARIES kernel32 shell32 ole32 uuid)
# The settings dialog and the program's resources (dialog 128, bitmap 1004,
# icon 101, the manifest, the project's version). The picture and the icon
# are drawn by our own code, compiled for the build machine and run there. The resource object
# library must be linked straight into each executable that shows the dialog.
enable_language(RC)
find_program(VELMORA_HOST_CXX NAMES g++ c++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(dialog_resources ${PROJECT_BINARY_DIR}/dialog_resources)
set(dialog_resources_tool ${PROJECT_SOURCE_DIR}/tools/dialog_resources)
set(dialog_resources_sources ${dialog_resources_tool}/main.cpp ${dialog_resources_tool}/resource_images.cpp
  ${src}/app/dialog_picture.cpp ${src}/app/program_icon.cpp)
add_custom_command(OUTPUT ${dialog_resources}/velmora_dialog_resources
  COMMAND ${CMAKE_COMMAND} -E make_directory ${dialog_resources}
  COMMAND ${VELMORA_HOST_CXX} -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -I${src}
    ${dialog_resources_sources} -o ${dialog_resources}/velmora_dialog_resources
  DEPENDS ${dialog_resources_sources} ${dialog_resources_tool}/resource_images.h
    ${src}/app/dialog_picture.h ${src}/app/program_icon.h
  COMMENT "Building velmora_dialog_resources for the build machine")
add_custom_command(OUTPUT ${dialog_resources}/dialog_picture.bmp ${dialog_resources}/velmora.ico
  COMMAND ${dialog_resources}/velmora_dialog_resources dialog_picture.bmp velmora.ico
  WORKING_DIRECTORY ${dialog_resources}
  DEPENDS ${dialog_resources}/velmora_dialog_resources
  COMMENT "Drawing the dialog picture and the icon")
configure_file(${src}/platform/win32/resources/version.h.in ${dialog_resources}/version.h @ONLY)
add_library(velmora_win32_resources OBJECT ${src}/platform/win32/resources/velmora.rc
  ${dialog_resources}/dialog_picture.bmp ${dialog_resources}/velmora.ico)
target_include_directories(velmora_win32_resources PRIVATE ${src}/platform/win32/resources ${dialog_resources})
set_source_files_properties(${src}/platform/win32/resources/velmora.rc PROPERTIES OBJECT_DEPENDS
  "${dialog_resources}/dialog_picture.bmp;${dialog_resources}/velmora.ico;${dialog_resources}/version.h;${src}/platform/win32/resources/velmora.manifest;${src}/platform/win32/resources/resource_ids.h")
set(VELMORA_WIN32_DIALOG_SOURCES ${src}/platform/win32/settings_dialog.cpp)
set(VELMORA_WIN32_DIALOG_LIBRARIES velmora_win32_resources comctl32 user32 gdi32)
# MEDIA: pictures through GDI+, music played by DirectShow and decoded by ACM.
set(VELMORA_WIN32_MEDIA_SOURCES
  ${src}/platform/win32/picture.cpp
  ${src}/platform/picture_claim.cpp
  ${src}/platform/win32/track.cpp
  ${src}/platform/win32/music_decode.cpp
  ${src}/platform/win32/music_stream.cpp
  ${src}/platform/win32/audio.cpp)
set(VELMORA_WIN32_MEDIA_LIBRARIES gdiplus ole32 strmiids msacm32)
# WATCH: file-change notices for reload on save (ReadDirectoryChangesW)
set(VELMORA_WIN32_WATCH_SOURCES ${src}/platform/win32/watch.cpp ${src}/platform/watch_common.cpp)
set(VELMORA_WIN32_WATCH_LIBRARIES)
# The window, its WGL context and display modes, the message pump, message
# boxes and the console.
set(VELMORA_WIN32_CORE_SOURCES ${src}/platform/win32/window.cpp ${src}/platform/win32/input.cpp
  ${src}/platform/input_common.cpp ${src}/platform/win32/console.cpp)
set(VELMORA_WIN32_CORE_LIBRARIES opengl32 gdi32 user32)

# The unit libraries over the whole Win32 back end (velmora_platform), the
# same as the Linux build's (src/CMakeLists.txt). Resources carry no symbols
# a library member would be linked for: they go into the program itself.
set(VELMORA_PLATFORM_SOURCES ${VELMORA_WIN32_CORE_SOURCES} ${VELMORA_WIN32_DIALOG_SOURCES}
  ${VELMORA_WIN32_MEDIA_SOURCES} ${VELMORA_WIN32_PROCESS_SOURCES} ${VELMORA_WIN32_WATCH_SOURCES})
set(VELMORA_PLATFORM_LIBRARIES ${VELMORA_WIN32_CORE_LIBRARIES} ${VELMORA_WIN32_DIALOG_LIBRARIES}
  ${VELMORA_WIN32_MEDIA_LIBRARIES} ${VELMORA_WIN32_PROCESS_LIBRARIES} ${VELMORA_WIN32_WATCH_LIBRARIES})
list(REMOVE_DUPLICATES VELMORA_PLATFORM_SOURCES)
add_subdirectory(${src} ${PROJECT_BINARY_DIR}/src)

add_library(velmora_wine_test_support STATIC ${tests}/support/files.cpp ${tests}/support/log_capture.cpp)
target_include_directories(velmora_wine_test_support PUBLIC ${tests})
target_compile_definitions(velmora_wine_test_support PUBLIC
  VELMORA_TEST_DATA="Z:${tests}/data"
  VELMORA_SOURCE_ROOT="Z:${PROJECT_SOURCE_DIR}"
  VELMORA_BINARY_ROOT="Z:${PROJECT_BINARY_DIR}")
target_link_libraries(velmora_wine_test_support PUBLIC velmora_base GTest::gtest PRIVATE velmora_warnings)

# Each test links the unit it tests.
velmora_wine_test(math_test SOURCES ${tests}/math_test.cpp LIBRARIES velmora_math)
velmora_wine_test(log_test SOURCES ${tests}/log_test.cpp LIBRARIES velmora_base)
velmora_wine_test(command_line_test SOURCES ${tests}/command_line_test.cpp LIBRARIES velmora_app)
velmora_wine_test(types_test SOURCES ${tests}/types_test.cpp LIBRARIES velmora_graph)
velmora_wine_test(skeleton_test SOURCES ${tests}/skeleton_test.cpp LIBRARIES velmora_assets)
velmora_wine_test(animation_test SOURCES ${tests}/animation_test.cpp LIBRARIES velmora_demo_readers)
velmora_wine_test(pose_blend_test SOURCES ${tests}/pose_blend_test.cpp LIBRARIES velmora_demo_readers)
velmora_wine_test(direction_reader_test SOURCES ${tests}/direction_reader_test.cpp LIBRARIES velmora_demo_readers)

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
velmora_wine_test(process_test TIMEOUT 60 SOURCES ${tests}/windows/process_test.cpp LIBRARIES velmora_engine shell32)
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
    # A render into a folder named in letters beyond the ANSI code page, given on the command line.
    add_test(NAME velmora_render_unicode_path COMMAND bash ${tests}/windows/render_capture_test.sh
      ${VELMORA_WINE_SESSION} $<TARGET_FILE:velmora> $<TARGET_FILE:encoder_relay>
      ${PROJECT_BINARY_DIR}/tests/work/velmora_render_unicode_path unicode)
    set_tests_properties(velmora_render_unicode_path PROPERTIES FIXTURES_REQUIRED wine_session LABELS "wine;gl"
      TIMEOUT 150)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL velmora_render_capture_test)
# The settings dialog under Wine on the session's display.
# It asks with the program's own size rules (app/settings).
velmora_wine_test(settings_dialog_test TIMEOUT 60 SOURCES ${tests}/windows/settings_dialog_test.cpp
  LIBRARIES velmora_app ${VELMORA_WIN32_DIALOG_LIBRARIES})
# Tests that type into a window of the shared display take turns.
set_tests_properties(settings_dialog_test PROPERTIES RESOURCE_LOCK wine_keyboard_focus)
# Once velmora.exe builds, the dialog test also reads its resources.
function(velmora_dialog_program_check)
  if(TARGET velmora AND TARGET settings_dialog_test)
    set_property(TEST settings_dialog_test APPEND PROPERTY ENVIRONMENT "VELMORA_EXECUTABLE=Z:$<TARGET_FILE:velmora>")
    add_dependencies(settings_dialog_test velmora)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL velmora_dialog_program_check)
velmora_wine_test(picture_decode_test SOURCES ${tests}/picture_decode_test.cpp ${tests}/support/picture_files.cpp
  LIBRARIES velmora_platform)
# The music files the Windows music tests read, made by Linux's lame and
# ffmpeg before those tests run.
set(VELMORA_MUSIC_FILES ${PROJECT_BINARY_DIR}/tests/work/music_files)
add_test(NAME music_files COMMAND bash ${tests}/windows/music_files.sh ${VELMORA_MUSIC_FILES} ${PROJECT_SOURCE_DIR})
set_tests_properties(music_files PROPERTIES FIXTURES_SETUP music_files LABELS wine)
velmora_wine_test(music_decode_test SOURCES ${tests}/windows/music_decode_test.cpp LIBRARIES velmora_media)
set_tests_properties(music_decode_test PROPERTIES FIXTURES_REQUIRED "wine_session;music_files" WORKING_DIRECTORY ${VELMORA_MUSIC_FILES})
# The DirectShow clock on the session's sound server, and once more with
# no server at all (the graph cannot be built then).
velmora_wine_test(track_test SOURCES ${tests}/windows/track_test.cpp LIBRARIES velmora_media)
set_tests_properties(track_test PROPERTIES ENVIRONMENT "GTEST_FILTER=-NoSoundServer.*")
add_test(NAME track_no_sound_server_test
  COMMAND bash -c "source \"$1/env\" && PULSE_SERVER=unix:/nonexistent GTEST_FILTER='NoSoundServer.*' exec wine \"$2\""
          run ${VELMORA_WINE_SESSION} $<TARGET_FILE:track_test>
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/tests/work/track_test)
set_tests_properties(track_no_sound_server_test PROPERTIES FIXTURES_REQUIRED wine_session LABELS wine)
velmora_wine_test(folder_watch_test SOURCES ${tests}/folder_watch_test.cpp LIBRARIES velmora_platform)
# The window back end alone: styles, display modes, pump, console. It
# carries the program's resources, and with them its manifest's DPI awareness.
velmora_wine_test(window_test LABELS gl TIMEOUT 60 SOURCES ${tests}/windows/window_test.cpp
  LIBRARIES velmora_platform velmora_win32_resources)
set_tests_properties(window_test PROPERTIES RESOURCE_LOCK wine_keyboard_focus)

# The window and the settings dialog again at 150% and 200% (LogPixels 144
# and 192, set in the session's prefix for these runs alone).
foreach(dpi 144 192)
  add_test(NAME dpi_${dpi}_test COMMAND bash ${tests}/wine/at_dpi.sh ${VELMORA_WINE_SESSION} ${dpi}
    $<TARGET_FILE:window_test> --gtest_filter=Win32Dpi.*
    --- $<TARGET_FILE:settings_dialog_test> --gtest_filter=SettingsDialogDpi.*
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/tests/work/settings_dialog_test)
  set_tests_properties(dpi_${dpi}_test PROPERTIES FIXTURES_REQUIRED wine_session LABELS "wine;gl" TIMEOUT 120
    RUN_SERIAL TRUE)
endforeach()

# The demo's random numbers against this compiler's own standard library:
# the whole noise texture and particle data, on each twister path.
velmora_wine_test(twister_test TIMEOUT 300 SOURCES ${tests}/twister_test.cpp LIBRARIES velmora_demo)

# velmora.exe: a console program, so a terminal, a pipe or a test reads the
# log as it is written; started from the desktop it gets a console window
# of its own.
add_executable(velmora ${src}/app/main.cpp)
# The dialog's resources are an object library in its libraries: linked here directly.
target_link_libraries(velmora PRIVATE velmora_app ${VELMORA_WIN32_DIALOG_LIBRARIES} velmora_warnings)
set_target_properties(velmora PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# velmora_layer.exe, shipped beside it; run once under Wine on a picture of
# its own: the layer's files and entry written.
add_subdirectory(${PROJECT_SOURCE_DIR}/tools/layer ${PROJECT_BINARY_DIR}/tools/layer)
add_test(NAME velmora_layer_tool COMMAND bash ${tests}/windows/layer_tool_test.sh ${VELMORA_WINE_SESSION}
  $<TARGET_FILE:velmora_layer> ${PROJECT_SOURCE_DIR})
set_tests_properties(velmora_layer_tool PROPERTIES FIXTURES_REQUIRED wine_session LABELS wine TIMEOUT 60)

# velmora.exe under Wine: the banner of a short windowed run, the loader's
# box (answered with Enter) when there is no 4.5 context, the box that names
# the folders searched when there are no assets, and a click and a drag in
# edit mode.
foreach(mode banner no-gl45 no-assets edit)
  add_test(NAME velmora_${mode} COMMAND bash ${tests}/windows/program_test.sh ${VELMORA_WINE_SESSION}
    $<TARGET_FILE:velmora> ${mode})
  set_tests_properties(velmora_${mode} PROPERTIES FIXTURES_REQUIRED wine_session LABELS "wine;gl" TIMEOUT 120
    RESOURCE_LOCK wine_keyboard_focus)
endforeach()

# The GL tests of the engine and the graph from the same test sources, on
# a real WGL 4.5 context (Mesa through Wine). Not here: engine_test,
# screen_pass_test and gl_loader_test (they look at SDL's events and
# contexts), hud_test and transport_test (their keys are SDL events).
add_library(velmora_wine_gl_support STATIC ${tests}/support/gl_fixture.cpp ${tests}/support/shaders.cpp)
target_link_libraries(velmora_wine_gl_support PUBLIC velmora_wine_test_support velmora_demo PRIVATE velmora_warnings)
foreach(name registry_test node_wiring_test uniforms_test node_run_test program_build_test)
  velmora_wine_test(${name} LABELS gl TIMEOUT 120 SOURCES ${tests}/${name}.cpp LIBRARIES velmora_wine_gl_support)
endforeach()
# The picture, layer and scene tests: their PNG and TIFF files are written
# by the tests' own writer, the environment set through the wide functions.
add_library(velmora_wine_scene_support STATIC ${tests}/support/picture_files.cpp ${tests}/support/scene.cpp
  ${tests}/support/environment_win32.cpp)
target_link_libraries(velmora_wine_scene_support PUBLIC velmora_wine_gl_support PRIVATE velmora_warnings)
foreach(name image_test layer_test picture_prefetch_test texture_check_test demo_test)
  velmora_wine_test(${name} LABELS gl TIMEOUT 120 SOURCES ${tests}/${name}.cpp LIBRARIES velmora_wine_scene_support)
endforeach()

# One frame at beats 0, 64, 176 and 288 at 320x180 by frame_shot.exe,
# compared with the Linux build's (its frame_shot test; ./setup.sh test
# runs the Linux suite first).
set(VELMORA_LINUX_BUILD ${PROJECT_SOURCE_DIR}/build CACHE PATH "The Linux build whose frames the Windows ones are compared with")
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/frames)
add_executable(frame_shot ${tests}/frame_shot.cpp)
target_link_libraries(frame_shot PRIVATE velmora_demo velmora_warnings)
add_test(NAME frame_shot COMMAND frame_shot 320 180 Z:${PROJECT_BINARY_DIR}/frames/windows_ 0 64 176 288
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(frame_shot PROPERTIES FIXTURES_REQUIRED wine_session FIXTURES_SETUP windows_frames
  LABELS "wine;gl" TIMEOUT 120)
velmora_wine_test(frame_compare_test LABELS gl SOURCES ${tests}/windows/frame_compare_test.cpp)
target_compile_definitions(frame_compare_test PRIVATE VELMORA_LINUX_FRAMES="Z:${VELMORA_LINUX_BUILD}/frames/linux_"
  VELMORA_WINDOWS_FRAMES="Z:${PROJECT_BINARY_DIR}/frames/windows_")
set_tests_properties(frame_compare_test PROPERTIES FIXTURES_REQUIRED "wine_session;windows_frames")
