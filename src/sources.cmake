# The portable sources of each unit, read by both builds (src/CMakeLists.txt
# makes one library of each), so a new file is named once. Paths are
# relative to src/. The platform back ends list their own files.
set(VELMORA_BASE_SOURCES base/log.cpp base/whole_file.cpp)
set(VELMORA_GL_SOURCES gl/gl_loader.cpp gl/render_limit.cpp)
set(VELMORA_MATH_SOURCES math/matrix.cpp)
set(VELMORA_ASSETS_SOURCES
  assets/asset_path.cpp
  assets/text_reader.cpp
  assets/skeleton.cpp
  assets/picture.cpp
)
set(VELMORA_GRAPH_SOURCES
  graph/types.cpp
  graph/texture_binding.cpp
  graph/image.cpp
  graph/registry.cpp
  graph/program_build.cpp
  graph/shader_include.cpp
  graph/texture_renewal.cpp
  graph/program_interface.cpp
  graph/node.cpp
  graph/node_wiring.cpp
  graph/uniforms.cpp
  graph/node_run.cpp
  graph/node_times.cpp
  graph/buffer_writes.cpp
  graph/texture_check.cpp
)
set(VELMORA_MEDIA_SOURCES media/mp3_decode.cpp media/music_player.cpp)
set(VELMORA_ENGINE_SOURCES
  engine/message_box.cpp
  engine/engine.cpp
  engine/present.cpp
  engine/screen_pass.cpp
  engine/letterbox.cpp
  engine/hud.cpp
  engine/capture.cpp
  engine/encoder_process.cpp
  engine/encoder_search.cpp
  engine/encoder_watch.cpp
  engine/recording_clock.cpp
  engine/video_folder.cpp
)
# The demo's file readers and key tracks (no GL): a library of their own
# inside the demo unit, so the readers' fuzz test links them alone.
set(VELMORA_DEMO_READER_SOURCES
  demo/animation.cpp
  demo/pose_blend.cpp
  demo/direction_reader.cpp
  demo/direction_writer.cpp
  demo/layer_description.cpp
)
set(VELMORA_DEMO_SOURCES
  demo/timeline.cpp
  demo/editor.cpp
  demo/timeline_band.cpp
  demo/band_edit.cpp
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
  demo/entry_changes.cpp
)
set(VELMORA_APP_SOURCES
  app/command_line.cpp
  app/settings.cpp
  app/dialog_picture.cpp
  app/run.cpp
  app/error_box.cpp
)
# The noise alpha rounds after the product and again after the sum, as the
# standard library's numbers have always been combined.
set(VELMORA_TWISTER_OPTIONS "-ffp-contract=off;-ftree-vectorize;-fvect-cost-model=dynamic")
