// Building the demo's graph and running the frame loop.
#include "demo/demo.h"

#include "demo/author_overlay.h"
#include "demo/direction.h"
#include "demo/editor.h"
#include "demo/frame_times.h"
#include "demo/particles.h"
#include "demo/reload.h"
#include "demo/emission.h"
#include "demo/timeline.h"
#include "demo/transport.h"
#include "assets/asset_path.h"
#include "gl/gl_loader.h"
#include "engine/screen_pass.h"
#include "base/log.h"
#include "graph/registry.h"
#include "graph/shader_include.h"
#include "demo/render.h"
#include "media/music_player.h"
#include "platform/platform.h"

namespace {

constexpr LogSite kDemoLogSite{"demo", 0};

// Adds the cross-fade pass, which draws the unit square into "screen" and "bloom" from both camera
// images and their blooms, and the clearer pass that writes both camera images. engine gives only
// the size, and build_demo_graph makes "primary" and "secondary" just before calling this.
void wire_cross_fade(const Engine& engine) {
    // The bloom images, unless a layer that writes bloom made them already.
    for (const char* bloom : {"bloom", "bloom_primary", "bloom_secondary"}) make_image(bloom, engine.width, engine.height);
    Node& fade = make_node("kori_fade", "assets/shaders/kori_fade.glsl");
    fade.output("out_color", image("screen"));
    fade.output("out_bloom", image("bloom"));
    fade.input("position", buffer("unit_square.positions"));
    const Buffer& indices = buffer("unit_square.indices");
    fade.index_buffer = indices.id;
    fade.count = indices.count;
    fade.texture("primary", image("primary"), nearest);
    fade.texture("secondary", image("secondary"), nearest);
    // The basket's picture, read here when no layer has read it.
    fade.texture("kori", load_image("kori.tif", "assets/gfx/alus/kori.tif", true), anisotropic);
    fade.texture("primary_bloom", image("bloom_primary"), nearest);
    fade.texture("secondary_bloom", image("bloom_secondary"), nearest);

    Node& clearer = make_node("clearer", "assets/shaders/clearer.glsl");
    clearer.output("out_color1", image("primary"));
    clearer.output("out_color2", image("secondary"));
}

// All three particle passes share one position buffer and one velocity buffer. Simulate and emit
// bind them as storage, and draw reads positions as its vertex input, drawing kParticleCount
// points into "screen" with depth. numbers is consumed in order, so positions are drawn before
// velocities.
void wire_particles(SignedUnitStream& numbers, const std::vector<Vector<4, float>>& emitters) {
    const Buffer& positions = make_particle_buffer("particle.pos", numbers, kParticleCount, -1.0f);
    const Buffer& velocities = make_particle_buffer("particle.vel", numbers, kParticleCount, 1.0f);
    const Buffer& emitter_buffer = make_buffer("emitters", emitters);

    Node& simulate = make_node("particles.simulate", "assets/shaders/simulate_particles.glsl");
    simulate.storage("position_buffer", positions);
    simulate.storage("velocity_buffer", velocities);
    // One group per 256 particles along x: a count of 65536 would give 256 groups.
    simulate.groups[0] = kParticleCount / 256;
    simulate.groups[1] = 1;
    simulate.groups[2] = 1;
    simulate.uniform("noise", std::int32_t{0});

    Node& emit = make_node("particles.emit", "assets/shaders/emit_particles.glsl");
    emit.storage("position_buffer", positions);
    emit.storage("velocity_buffer", velocities);
    emit.storage("emitter_buffer", emitter_buffer);
    emit.uniform("total_particles", kParticleCount);

    Node& draw = make_node("particles.draw", "assets/shaders/draw_particles.glsl");
    draw.input("position", positions);
    draw.output("out_color", image("screen"));
    draw.output("depth", image("depth"));
    draw.set_primitive(primitive_points);
    draw.count = kParticleCount;
}

}  // namespace

void set_up_camera_records(DemoScene& scene) {
    // Height over width: 1920 by 1080 gives 0.5625 for the secondary camera, while the emitter
    // records use a square aspect.
    const float aspect = static_cast<float>(scene.engine.height) / static_cast<float>(scene.engine.width);
    scene.animations[4].setup_camera(aspect);
    for (std::size_t k = 5; k <= 8; ++k) scene.animations[k].setup_camera(1.0f);
}

bool build_demo_graph(DemoScene& scene) {
    Engine& engine = scene.engine;
    // Made before the direction file loads, because the layers built and drawn during loading draw
    // with it.
    make_image("depth", engine.width, engine.height, kFormatDepth32);
    load_direction("assets/direction", scene.animations, scene.layers, engine, &scene.entries);
    // A termination request returns false with no log line, and demo_main then exits with 1.
    if (platform::termination_requested()) return false;
    // This check comes before set_up_camera_records, which indexes records up to 8.
    if (scene.animations.size() < kRequiredRecords) {
        log_error(kDemoLogSite, "'assets/direction' has " + std::to_string(scene.animations.size()) +
                                    " records; the demo needs at least " + std::to_string(kRequiredRecords) +
                                    " (two cameras, grading and four emitters).");
        return false;
    }
    set_up_camera_records(scene);
    make_image("primary", engine.width, engine.height, kFormatRgba32f);
    make_image("secondary", engine.width, engine.height, kFormatRgba32f);
    wire_cross_fade(engine);
    if (platform::termination_requested()) return false;

    // Noise, then positions, then velocities, drawn straight into GL memory.
    SignedUnitStream numbers = open_signed_units(scene.rng);
    // The rng has its default seed, so every run draws the same noise and particle starts.
    scene.noise = upload_noise_texture(numbers);
    if (platform::termination_requested()) return false;
    wire_particles(numbers, scene.emitters);
    close_signed_units(numbers, scene.rng);

    // Checked before each layer, so a quit during rebinding stops before the graph is finished.
    for (Layer& layer : scene.layers) {
        if (platform::termination_requested()) return false;
        layer.rebind(engine);
    }
    node("final").texture("bloom", image("bloom"), anisotropic);
    return true;
}

// Each pass of the loop reads the beat, draws if needed, lays out the band and overlay, and
// presents. It then acts on that present's input: edits, ruler seeks, reloads and time keys, which
// show from the next frame.
void play_in_real_time(DemoScene& scene, const DemoOptions& options, MusicPlayer& music, const FrameObserver& observe) {
    Engine& engine = scene.engine;
    Transport transport = start_transport(music, options.from_beat, options.loop_from, options.loop_to);
    engine.hud.shown = options.hud;
    OverlayClock overlay;
    // If the first present reports the window closed, the run ends before the watch and frame
    // timing start, so nothing needs stopping.
    if (!engine.present()) return;
    AssetWatch watch;
    if (options.watch) start_asset_watch(watch);
    FrameTimes times = start_frame_times();
    Editor editor = start_editor(options.edit);
    // Edit mode needs the overlay, whose boxes hold the band.
    if (editor.on) engine.hud.shown = true;
    engine.music_file = asset_path(kMusicFile);  // for recordings (Enter)
    // Compared each frame so a recording learns of any transport jump.
    long jumps = transport.jumps;
    for (long frames = 0; options.frames < 0 || frames < options.frames; ++frames) {
        const float t = transport_beat(transport, music);
        if (t > kLastBeat) break;
        if (observe) observe(t);
        // Node times are taken when frame timing is on or when the overlay can show the costliest
        // nodes.
        set_node_timing(times.enabled || engine.hud.shown);
        begin_timed_frame();
        begin_frame(times);
        begin_overlay_frame(overlay, engine.hud.shown);
        if (frame_needs_drawing(transport)) {
            if (engine.hold_screen) clear_screen(engine.scene_clear);  // a held picture is drawn anew
            compose_frame(scene, t);
        }
        engine.hold_screen = transport.paused;
        // A recording paces its frames by the picture's beat.
        engine.present_time = {seconds_at(t), transport.paused, transport.jumps != jumps};
        jumps = transport.jumps;
        // Outside a loop both ends are 0, which the band reads as no loop because loop_to is not
        // above loop_from.
        lay_out_band(editor, scene, t, transport.sections, transport.looping ? transport.loop_from : 0.0f,
                     transport.looping ? transport.loop_to : 0.0f, engine.hud);
        if (engine.hud.shown) {
            // The edit lines before the node costs: the panel drops what does not fit.
            std::vector<std::string> lines =
                overlay_lines(t, transport.sections, &transport, scene.camera_mode, overlay, last_shader_error());
            for (std::string& line : editor_lines(editor, scene, t)) lines.push_back(std::move(line));
            engine.hud.lines = with_node_costs(std::move(lines), costliest_nodes(5));
        }
        // The frame's timers end even when the window has closed, so the break comes after them.
        const bool go_on = engine.present();
        end_timed_frame();
        end_frame(times);
        end_overlay_frame(overlay);
        if (!go_on) break;
        // An edit's keys are the scene's at once; a paused picture shows them.
        if (edit_with_input(editor, scene, t)) transport.redraw = true;
        // seek_to is a one-frame request: it is acted on and then reset to -1, the value for none,
        // every frame.
        if (editor.band.seek_to >= 0.0f) seek_transport(transport, music, editor.band.seek_to);
        editor.band.seek_to = -1.0f;
        if (reload_changed_assets(watch, scene)) transport.redraw = true;  // a paused picture shows the change
        // The editor follows the records a reload moved before the list is emptied, so each move
        // is seen once.
        follow_entry_moves(editor, scene.entry_moves);
        scene.entry_moves.clear();
        // Whatever a time key reports goes both to the log and to an overlay notice.
        if (const std::string said = apply_time_keys(transport, engine.key_pressed, music); !said.empty()) {
            log_line("ORVANE: " + said);
            show_notice(engine.hud, said);
        }
    }
    stop_asset_watch(watch);
    if (const std::string summary = frame_time_summary(times); !summary.empty()) log_line(summary);
    if (times.enabled)
        for (const std::string& line : node_time_lines()) log_line(line);
    set_node_timing(false);
}

int demo_main(const DemoOptions& options) {
    Engine engine(options.width, options.height, options.display_mode, "Velmora", 32, 24);
    if (!engine.ready()) return 1;
    DemoScene scene(engine);
    // On failure the noise texture is deleted whether or not it was made, since GL ignores a
    // delete of name 0.
    if (!build_demo_graph(scene)) {
        glDeleteTextures(1, &scene.noise);  // made unless loading ended before it
        return 1;
    }
    int exit_code = 0;
    // With no render path the run is real time, paced by the music; otherwise the offline render
    // gives the exit code.
    if (options.render_path.empty()) {
        MusicPlayer music(kMusicFile);  // decoded as it plays
        play_in_real_time(scene, options, music);
    } else {
        exit_code = render_offline(scene, options);
    }
    glDeleteTextures(1, &scene.noise);
    return exit_code;
}
