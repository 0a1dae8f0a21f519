# The portable sources, one list per part, read by both builds
# (src/CMakeLists.txt for Linux, cmake/windows_targets.cmake for Windows), so
# a new file is named once. Paths are relative to src/.

# Engine units with no GL and no system calls (on Windows they make
# velmora_portable with the demo's, for the tests that need no window).
set(VELMORA_ENGINE_PURE_SOURCES
  math/matrix.cpp
  engine/asset_path.cpp
  graph/types.cpp
  assets/text_reader.cpp
  assets/skeleton.cpp
)
# The rest of the engine library, orvane.
set(VELMORA_ENGINE_SOURCES
  engine/message_box.cpp
  engine/gl_loader.cpp
  engine/engine.cpp
  engine/present.cpp
  engine/screen_pass.cpp
  engine/hud.cpp
  graph/texture_binding.cpp
  graph/registry.cpp
  graph/program_build.cpp
  graph/shader_include.cpp
  graph/texture_renewal.cpp
  graph/node.cpp
  graph/node_wiring.cpp
  graph/uniforms.cpp
  graph/node_run.cpp
  graph/texture_check.cpp
  assets/image.cpp
  media/music_player.cpp
  engine/capture.cpp
  engine/encoder_process.cpp
  engine/video_folder.cpp
  engine/render_limit.cpp
)
# Demo and start-up units with no GL and no system calls.
set(VELMORA_DEMO_PURE_SOURCES
  app/command_line.cpp
  app/settings.cpp
  demo/animation.cpp
  demo/pose_blend.cpp
  demo/direction_reader.cpp
  demo/timeline.cpp
)
# The rest of the demo library, velmora_demo.
set(VELMORA_DEMO_SOURCES
  app/run.cpp
  demo/layer.cpp
  demo/direction.cpp
  demo/emission.cpp
  demo/camera.cpp
  demo/twister.cpp
  demo/frame_times.cpp
  demo/particles.cpp
  demo/demo.cpp
  demo/frame.cpp
  demo/render.cpp
  demo/transport.cpp
  demo/author_overlay.cpp
  demo/reload.cpp
  app/dialog_picture.cpp
)
# The noise alpha rounds after the product and again after the sum, as the
# standard library's numbers have always been combined.
set(VELMORA_TWISTER_OPTIONS "-ffp-contract=off;-ftree-vectorize;-fvect-cost-model=dynamic")
